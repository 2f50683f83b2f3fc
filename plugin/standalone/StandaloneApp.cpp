/*
 * Owns the app's parts and their order of life: open() builds the processor, restores its state,
 * starts the transport on it and puts a window over both, and close() takes them down in reverse.
 * The settings file carries state, tempo, Link switches and window position from one run to the
 * next. Resetting is a close() and open() with the stored state removed between them, while saving
 * and loading files work on the live processor.
 */
#include "standalone/StandaloneApp.h"

#include "core/PluginProcessor.h"
#include "core/ParseNumber.h"
#include "core/SettingsLocation.h"

// The plug-in's factory, defined with the processor, as every format wrapper finds it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

namespace kiv::standalone
{
namespace
{
// The keys JUCE's own Standalone wrapper wrote, kept so a musician's state survives.
const char* const stateKey = "filterState";
const char* const windowXKey = "windowX";
const char* const windowYKey = "windowY";
const char* const lastFileKey = "lastStateFile";
// The transport's own.
const char* const tempoKey = "tempo";
const char* const linkKey = "link";
const char* const startStopKey = "linkStartStop";
} // namespace

StandaloneApp::StandaloneApp()
{
    // Done before the properties learn where their file is, because getUserSettings() reads the
    // file on first use and works from memory afterwards.
    kiv::moveStandaloneSettingsFromOldPlace();
    appProperties.setStorageParameters (settingsOptions());
}

juce::PropertiesFile::Options StandaloneApp::settingsOptions() { return kiv::standaloneSettingsFileOptions(); }

const juce::String StandaloneApp::getApplicationName() { return JucePlugin_Name; }
const juce::String StandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }

// open() stands apart from start-up because choose() runs it again for a reset.
void StandaloneApp::initialise (const juce::String&) { open(); }

void StandaloneApp::open()
{
    auto* settings = appProperties.getUserSettings();

    processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
    if (settings != nullptr)
    {
        juce::MemoryBlock data;
        // Restored before the transport thread and the editor exist, so neither meets a
        // half-restored processor. Text that does not decode, or decodes to nothing, leaves the
        // defaults in place.
        if (data.fromBase64Encoding (settings->getValue (stateKey)) && data.getSize() > 0)
            processor->setStateInformation (data.getData(), (int) data.getSize());
    }

    auto* kivProcessor = dynamic_cast<KIVRemoteProcessor*> (processor.get());
    jassert (kivProcessor != nullptr);
    // The file is the user's to damage: its numbers are read by our own parsers.
    const auto storedTempo = settings != nullptr ? kiv::parseDouble (settings->getValue (tempoKey)) : std::nullopt;
    const double tempo = storedTempo.value_or (120.0);
    transport = std::make_unique<OwnTransport> (*kivProcessor, tempo);
    if (settings != nullptr)
    {
        // rememberTransport() stores these switches as bools, which the settings file holds as 1
        // or 0, so they are read back as numbers.
        transport->setLinkEnabled (kiv::parseLeadingInt (settings->getValue (linkKey)) != 0);
        transport->setStartStopSync (kiv::parseLeadingInt (settings->getValue (startStopKey)) != 0);
    }

    // The content keeps references to the processor and the transport, so both must outlive the
    // window that takes it over.
    auto content = std::make_unique<AppContent> (*processor, *transport);
    content->bar().onSettingsChanged = [this] { rememberTransport(); };
    window = std::make_unique<AppWindow> (getApplicationName(), std::move (content));
    window->onChoice = [this] (AppWindow::Choice c) { choose (c); };

    // Where it was last time, kept on the screen; else in the middle of the main display.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    auto bounds = window->getBounds();
    const auto stored = [&] (const char* key)
    {
        // -100 stands for "nothing stored". If either coordinate is missing, the window is centred
        // instead.
        return settings != nullptr && settings->containsKey (key) ? kiv::parseLeadingInt (settings->getValue (key)) : -100;
    };
    const int x = stored (windowXKey), y = stored (windowYKey);
    if (x != -100 && y != -100)
    {
        const auto area = displays.getDisplayForRect (bounds.withPosition (x, y))->userArea;
        // On a display spanning 0 to 1920, a window 800 wide stored at x 1500 is pulled back to
        // 1120. The jmax keeps the upper limit from falling below the lower one when the window is
        // larger than the display; it then sits at the left or top edge.
        bounds.setPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), x),
                            juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), y));
    }
    else if (const auto* main = displays.getPrimaryDisplay())
    {
        bounds.setCentre (main->userArea.getCentre());
    }
    window->setBounds (bounds);
    window->setVisible (true);
    // Comes after setVisible() because a component that is not showing cannot take the focus, and
    // without focus in the content the space bar and T would not reach it.
    window->content().grabKeyboardFocus();
}

void StandaloneApp::close()
{
    if (window != nullptr)
    {
        // The position has to be read while the window still exists; a reset passes through here
        // too, so the new window opens where the old one was.
        if (auto* settings = appProperties.getUserSettings())
        {
            settings->setValue (windowXKey, window->getX());
            settings->setValue (windowYKey, window->getY());
        }
    }
    // The editor first, then the thread that drives the processor, then the processor.
    window = nullptr;
    transport = nullptr;
    processor = nullptr;
}

void StandaloneApp::saveState()
{
    if (auto* settings = appProperties.getUserSettings(); settings != nullptr && processor != nullptr)
    {
        juce::MemoryBlock data;
        processor->getStateInformation (data);
        settings->setValue (stateKey, data.toBase64Encoding());
        rememberTransport();
    }
}

void StandaloneApp::rememberTransport()
{
    if (auto* settings = appProperties.getUserSettings(); settings != nullptr && transport != nullptr)
    {
        // tempo() prefers a value asked for but not yet applied, so a change made a moment ago is
        // stored rather than the tempo before it.
        settings->setValue (tempoKey, transport->tempo());
        settings->setValue (linkKey, transport->linkEnabled());
        settings->setValue (startStopKey, transport->startStopSync());
    }
}

void StandaloneApp::shutdown()
{
    // The state must be read before close() destroys the processor, and the file is written last
    // so that it includes the window position close() adds.
    saveState();
    close();
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    saveState();
    // When dialogs were open, they are only told to close here; the quit is tried again 100 ms
    // later, after they have had time to finish, and repeats until none is left.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        juce::Timer::callAfterDelay (100, [] {
            // Looked up afresh instead of capturing `this`, since the app may have ended during
            // the delay.
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    else
        quit();
}

void StandaloneApp::choose (AppWindow::Choice choice)
{
    // Still valid after the close() and open() below, which leave appProperties alone.
    auto* settings = appProperties.getUserSettings();
    const auto last = [settings] {
        const juce::File f = settings != nullptr ? juce::File (settings->getValue (lastFileKey)) : juce::File();
        return f == juce::File() ? juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) : f;
    };
    const auto remember = [settings] (const juce::File& f) {
        if (settings != nullptr)
            settings->setValue (lastFileKey, f.getFullPathName());
    };

    if (choice == AppWindow::Choice::ResetState)
    {
        // A new processor at its defaults; the transport's tempo and Link stay as they are.
        rememberTransport();
        close();
        // Must fall between close() and open(): open() would otherwise restore the very state
        // being reset.
        if (settings != nullptr)
            settings->removeValue (stateKey);
        open();
        return;
    }

    const bool saving = choice == AppWindow::Choice::SaveState;
    // Held as a member because launchAsync() returns at once and the chooser has to live until its
    // callback has run.
    chooser = std::make_unique<juce::FileChooser> (saving ? "Save current state" : "Load a saved state", last());
    const int flags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting
                             : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [this, saving, remember] (const juce::FileChooser& fc) {
        const auto file = fc.getResult();
        // An empty file means the dialog was cancelled. The processor is looked up now, not when
        // the dialog opened, as a reset may have replaced it meanwhile.
        if (file == juce::File() || processor == nullptr)
            return;
        remember (file);

        juce::MemoryBlock data;
        if (saving)
        {
            processor->getStateInformation (data);
            // JUCE writes to a temporary file and then swaps it in, so a failed write leaves an
            // existing file as it was. The bytes are the raw state, without the Base64 used in the
            // settings.
            if (! file.replaceWithData (data.getData(), data.getSize()))
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error whilst saving",
                                                        "Couldn't write to the specified file!");
        }
        else if (file.loadFileAsData (data))
        {
            processor->setStateInformation (data.getData(), (int) data.getSize());
        }
        else
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error whilst loading",
                                                    "Couldn't read from the specified file!");
        }
    });
}
} // namespace kiv::standalone

// JUCE's start-up code calls this and takes ownership of the object.
juce::JUCEApplicationBase* juce_CreateApplication() { return new kiv::standalone::StandaloneApp(); }
