#pragma once

#include "DemoSession.h"

#include "standalone/AppWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace demo
{
/** The plug-in's own editor with a strip underneath that says what the simulated host
    and the emulated KIV are doing and which keys change that. With --standalone the
    editor is shown as the Standalone app shows it, under the app's transport bar.

    The editor decides its size (its corner grip, FIT, the width it opened at) and the
    window follows it; a window resized from outside (its frame, the window manager)
    makes the editor take the window's width, as a host window resized by the user
    does. */
class DemoComponent : public juce::Component, public juce::KeyListener, private juce::Timer
{
public:
    explicit DemoComponent (DemoSession& session);
    ~DemoComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** A clicked button keeps the keyboard focus and would take the space bar for
        itself; the demo's keys come back here after every click on a button. */
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onQuit;

    /** The status line and two lines of keys. */
    static constexpr int stripHeight = 72;

private:
    void timerCallback() override;
    /** The window takes the editor's size, with the strip beneath. */
    void fitToEditor();

    DemoSession& session;
    std::unique_ptr<kiv::standalone::AppContent> app; ///< with --standalone: bar and editor
    std::unique_ptr<juce::AudioProcessorEditor> ownEditor;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::Component* shown = nullptr; ///< what sits above the strip: the app's content or the editor
    juce::String shownStatus;
    bool fitting = false; ///< the window is being set to the editor's size
};

/** The desktop window that holds the demo. Closing it ends the demo. */
class DemoWindow : public juce::DocumentWindow
{
public:
    DemoWindow (DemoSession& session, std::function<void()> onClose);

    void closeButtonPressed() override;

private:
    std::function<void()> closed;
};
} // namespace demo
