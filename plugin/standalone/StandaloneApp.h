#pragma once

#include "standalone/AppWindow.h"
#include "standalone/OwnTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kiv::standalone
{
/** The Standalone app: the plug-in's processor and editor in a window of their own, with
    the app's own transport in place of a host's. It opens no audio device: it makes no
    sound, and the plug-in opens its MIDI ports itself.

    Kept in the app's settings file (the one JUCE's own Standalone wrapper used, with its
    keys, so nothing remembered there is lost): the plug-in's state, the window's place,
    the last state file, and the transport's tempo and Link switches.
*/
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** Where the app keeps its settings: Standalone.settings beside the plug-in's own file
        (the keys JUCE's Standalone wrapper wrote, and the app's transport). */
    static juce::PropertiesFile::Options settingsOptions();

private:
    void open();
    void close();
    void saveState();
    void rememberTransport();
    void choose (AppWindow::Choice choice);

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<OwnTransport> transport;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace kiv::standalone
