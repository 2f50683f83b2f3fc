// kiv-demo: the plug-in as a host runs it, with an emulated KIV 16/3 on virtual MIDI
// ports instead of the hardware. With a display it shows the plug-in's editor in a
// window; with --headless it runs the same session and prints what the plug-in shows
// beside what the emulated device does.

#include "DemoOptions.h"
#include "DemoSession.h"
#include "DemoWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace kiv;

namespace
{
/** The plug-in keeps its per-user settings under HOME. The demo gets a home of its own
    so that nothing it does can change what the real plug-in opens next time. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        const char* tmp = std::getenv ("TMPDIR");
        const std::string base = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
        juce::File (base).createDirectory();
        std::string pattern = base + "/kiv-demo-home-XXXXXX";
        if (mkdtemp (pattern.data()) != nullptr)
        {
            folder = pattern;
            setenv ("HOME", folder.c_str(), 1);
        }
    }

    ~TemporaryHome()
    {
        if (! folder.empty())
            juce::File (folder).deleteRecursively();
    }

    bool ok() const { return ! folder.empty(); }

private:
    std::string folder;
};

void print (const juce::String& text) { std::cout << text << std::flush; }

bool writeSnapshot (juce::Component& editor, const juce::File& file)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Runs the message loop for ms milliseconds (timers, the plug-in's 10 ms tick, repaints). */
void runFor (double ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) ms); }

int runHeadless (const demo::Options& options)
{
    demo::DemoSession session (options);
    // The editor lives for the whole run, as in a host with the plug-in window open, so
    // its own refresh runs and the snapshot shows the state it has reached. The app's
    // editor sits under its transport bar, and the snapshot shows both.
    std::unique_ptr<kiv::standalone::AppContent> app;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component* shown = nullptr;
    if (auto* own = session.appTransport())
    {
        app = std::make_unique<kiv::standalone::AppContent> (session.processor(), *own);
        session.attachEditor (app->editor());
        shown = app.get();
    }
    else
    {
        editor.reset (session.processor().createEditorIfNeeded());
        session.attachEditor (editor.get());
        shown = editor.get();
    }
    session.start();

    const double endMs = options.headlessSeconds * 1000.0;
    double nextPrint = 1000.0;

    // A view every whole second, then the last one at the end.
    for (double now = session.elapsedMs(); now < endMs; now = session.elapsedMs())
    {
        runFor (juce::jmax (1.0, juce::jmin (nextPrint, endMs) - now));

        if (nextPrint < endMs && session.elapsedMs() >= nextPrint - 1.0)
        {
            print (demo::formatView (session.view()));
            nextPrint += 1000.0;
        }
    }

    const auto last = session.view();
    print (demo::formatView (last));

    int result = 0;

    if (options.snapshotFile.isNotEmpty() && shown != nullptr)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.snapshotFile);
        if (writeSnapshot (*shown, file))
            print ("snapshot " + file.getFullPathName() + "\n");
        else
        {
            print ("could not write the snapshot " + file.getFullPathName() + "\n");
            result = 2;
        }
    }

    if (options.check)
    {
        const auto problems = demo::disagreements (last);
        if (problems.isEmpty())
            print ("CHECK OK: setup all good; playheads and knob values match the KIV\n");
        else
        {
            print ("CHECK FAILED:\n  " + problems.joinIntoString ("\n  ") + "\n");
            result = 1;
        }
    }

    session.attachEditor (nullptr);
    app.reset();
    editor.reset();
    return result;
}

int runWindow (const demo::Options& options)
{
    demo::DemoSession session (options);
    auto* mm = juce::MessageManager::getInstance();
    auto window = std::make_unique<demo::DemoWindow> (session, [mm] { mm->stopDispatchLoop(); });
    session.start();

    std::unique_ptr<juce::Timer> printer;
    if (options.print)
    {
        struct Printer : juce::Timer
        {
            explicit Printer (demo::DemoSession& s) : session (s) { startTimer (1000); }
            void timerCallback() override { print (demo::formatView (session.view())); }
            demo::DemoSession& session;
        };
        printer = std::make_unique<Printer> (session);
    }

    mm->runDispatchLoop();
    printer.reset();
    window.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = demo::parseOptions (args);

    if (options.help)
    {
        print (demo::usage());
        return 0;
    }
    if (options.error.isNotEmpty())
    {
        std::cerr << "kiv-demo: " << options.error << "\n\n" << demo::usage();
        return 64;
    }
    if (! options.headless() && std::getenv ("DISPLAY") == nullptr && std::getenv ("WAYLAND_DISPLAY") == nullptr)
    {
        std::cerr
            << "kiv-demo: no display. Run it headless, for example:  kiv-demo --headless 10 --snapshot demo.png\n";
        return 64;
    }

    // Before JUCE or the processor look at HOME.
    TemporaryHome home;
    if (! home.ok())
    {
        std::cerr << "kiv-demo: can't make a temporary home folder\n";
        return 70;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return options.headless() ? runHeadless (options) : runWindow (options);
}
