#pragma once

#include "standalone/OwnTransport.h"
#include "standalone/TransportBar.h"

#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kiv::standalone
{
/** What the Standalone's window holds: its transport bar above the plug-in's own editor,
    both scaled to the editor's width. The editor sizes itself (the user drags its
    corner, FIT fills the screen) and the bar and the window follow it.

    The space bar starts and stops the transport and T taps the tempo: in the app there
    is no host for the keys to belong to. Message thread only.
*/
class AppContent : public juce::Component, private juce::KeyListener
{
public:
    AppContent (juce::AudioProcessor& processor, OwnTransport& transport);
    ~AppContent() override;

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    TransportBar& bar() noexcept { return transportBar; }
    juce::AudioProcessorEditor* editor() noexcept { return pluginEditor.get(); }

private:
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void fitToEditor();
    int barHeight() const;

    juce::AudioProcessor& processor;
    OwnTransport& transport;
    ui::Look look;
    TransportBar transportBar;
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor;
};

/** The Standalone's desktop window: the content above in a window titled with the app's
    name, and an Options button in its title bar for the state files. Closing it quits. */
class AppWindow : public juce::DocumentWindow
{
public:
    /** Menu choices the app carries out. */
    enum class Choice
    {
        SaveState = 1,
        LoadState,
        ResetState
    };

    AppWindow (const juce::String& title, std::unique_ptr<AppContent> content);

    void closeButtonPressed() override;
    void resized() override;

    std::function<void (Choice)> onChoice;

    AppContent& content() noexcept { return *static_cast<AppContent*> (getContentComponent()); }

private:
    juce::TextButton optionsButton { "Options" };
};
} // namespace kiv::standalone
