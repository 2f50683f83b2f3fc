#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kiv::ui
{
/** One whole number with a caption above it and two arrows at its right.

    The user changes the number with the arrows (one step each), by dragging up or down
    in the caption and number area (one step per 8 units, measured from where the drag
    began), or with the mouse wheel. Bound to a host parameter with attach(), every
    change reaches the host with proper gestures: a drag is one gesture from mouse-down
    to mouse-up, an arrow click or a wheel step is a complete gesture of its own. Host
    changes are shown, never echoed through onChange.
*/
class Cell : public juce::Component, public juce::SettableTooltipClient
{
public:
    Cell (const juce::String& label, int lo, int hi);
    ~Cell() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** Binds the cell to a parameter, dropping any previous binding, and shows the
        parameter's current value at once. */
    void attach (juce::RangedAudioParameter& parameter);

    /** Called after every change the user makes, with the new value. */
    std::function<void (int)> onChange;
    /** Turns the value into its display text; two-digit decimal when unset. */
    std::function<juce::String (int)> format;
    /** When true for the current value, the value is drawn dark instead of white. */
    std::function<bool (int)> highlight;

    juce::String label;
    int lo, hi;
    int value;
    int dragStart = 0;
    bool dragging = false;
    float wheelAccum = 0.0f;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    /** The text the cell shows for v, by `format` or the two-digit default. */
    juce::String textFor (int v) const;

private:
    void setValue (int v);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cell)
};

/** Decimal text padded on the left with "0" to at least two characters: 5 -> "05";
    16, -3 and 123 stay as they are. */
juce::String twoDigits (int v);
} // namespace kiv::ui
