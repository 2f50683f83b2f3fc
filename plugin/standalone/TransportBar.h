#pragma once

#include "standalone/OwnTransport.h"

#include "ui/Cell.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::standalone
{
/** The Standalone's transport, above the plug-in's front panel: PLAY / STOP, TAP, the
    tempo, and Ableton Link (LINK, START/STOP SYNC) with what the session is doing.

    Drawn on a 1600 x 80 design canvas like the front panel's, and scaled with it by
    the window. Message thread only; refreshes what it shows from the transport every
    50 ms and repaints only what changed.
*/
class TransportBar : public juce::Component, private juce::Timer
{
public:
    static constexpr int designW = 1600, designH = 80;

    explicit TransportBar (OwnTransport& transport);
    ~TransportBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Brings the controls up to date with the transport at once. */
    void refresh();

    /** The line beside the controls: what the transport and the Link session are doing. */
    juce::String statusText() const { return shownStatus; }

    juce::TextButton playButton { "PLAY" }, tapButton { "TAP" }, linkButton { "LINK" },
        syncButton { "START/STOP SYNC" };
    ui::Cell tempoCell { "TEMPO BPM", (int) TransportPlanner::minBpm, (int) TransportPlanner::maxBpm };

    /** Called after the user changed the tempo or a Link switch, so the window can remember them. */
    std::function<void()> onSettingsChanged;

private:
    void timerCallback() override { refresh(); }

    OwnTransport& transport;
    double shownTempo = -1.0;
    juce::String shownStatus;
};

/** The status line for a transport in `mode` with Link on or off and `peers` other apps. */
juce::String transportStatus (TransportPlanner::Mode mode, bool linkOn, int peers);
} // namespace kiv::standalone
