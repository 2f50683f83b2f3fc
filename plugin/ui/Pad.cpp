/*
 * Paints a toggle button in one of four ways, picked by its toggle state and `playhead`, and
 * carries the matching caption colour down to the text drawn last.
 */
#include "ui/Pad.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"

namespace kiv::ui
{
Pad::Pad (const juce::String& name) : juce::Button (name) { setButtonText (name); }

// The unnamed last argument, mouse down, is ignored: a press shows only once the toggle state
// changes.
void Pad::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto area = getLocalBounds().toFloat();
    const bool on = getToggleState();
    // Each branch below must set this; a default colour is transparent, so the caption would
    // vanish.
    juce::Colour caption;

    if (on)
    {
        // The playhead's orange wins over the hover tint.
        if (playhead)
        {
            g.setColour (orange);
            caption = white;
        }
        else
        {
            g.setColour (highlighted ? white.withAlpha ((juce::uint8) 0xD9) : white);
            caption = deep;
        }

        g.fillRect (area);
    }
    else
    {
        if (highlighted)
        {
            g.setColour (white.withAlpha ((juce::uint8) 0x1F));
            g.fillRect (area);
        }

        if (playhead)
        {
            g.setColour (orange);
            g.drawRect (area, 2.0f);
            caption = orange;
        }
        else
        {
            g.setColour (white.withAlpha ((juce::uint8) 0x99));
            g.drawRect (area, 1.0f);
            caption = white.withAlpha ((juce::uint8) 0xBF);
        }
    }

    g.setColour (caption);
    g.setFont (mono (12.0f, true));
    // Text starts 6 units in and keeps 2 free at the right: a width of 40 leaves 32.
    textLine (g, getButtonText(), 6, 17, juce::Justification::left, (float) getWidth() - 8.0f);
}
} // namespace kiv::ui
