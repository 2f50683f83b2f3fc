#pragma once

#include "ui/Face.h"
#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kiv
{
class Controller;
class KIVRemoteProcessor;
struct EditorProbe;

/** The plug-in window (message thread): installs the look, shows the front panel scaled from its
    1600 x 952 design to the window's width, keeps the window proportional within
    800..4800 units wide, remembers the width in the project and per user, fills the
    screen on FIT, and drives every display refresh from one 33 ms timer. */
class KIVRemoteEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    KIVRemoteEditor (juce::AudioProcessor& processorToShow, Controller& controller);
    explicit KIVRemoteEditor (KIVRemoteProcessor& processorToShow);
    ~KIVRemoteEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** FIT: fills the display that shows most of the window, or goes back. */
    void fillScreen();
    /** The same with the display's user area given. The window stays inside it: a
        window of the editor's own is moved there, a host's window is filled only as far
        as the area reaches from where the host put it. */
    void fillScreen (juce::Rectangle<int> userArea);

private:
    friend struct EditorProbe; // tests: the front panel and the tooltip window

    void timerCallback() override;
    /** The desktop window holding the editor when it is one the editor may move, else null. */
    juce::ResizableWindow* movableWindow() const;

    ui::Look look;
    ui::Face face;
    juce::TooltipWindow tooltips;
    Controller& remote;
    bool constructing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KIVRemoteEditor)
};
} // namespace kiv
