#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::ui
{
/** The square step button of a row: white when the step plays, outlined when it is
    muted, orange while the device's playhead is on it. Square corners, no chamfer:
    it paints itself rather than through the look. */
class Pad : public juce::Button
{
public:
    explicit Pad (const juce::String& name);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Set by the row panel while the device plays this pad's step. */
    bool playhead = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};
} // namespace kiv::ui
