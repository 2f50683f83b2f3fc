#include "ui/Painters.h"

#include "ui/Colours.h"

namespace kiv::ui
{
void rule (juce::Graphics& g, float x, float y, float right, float stepX, float thick, float thin)
{
    const float drop = thick - thin;
    juce::Path p;
    p.startNewSubPath (x, y);
    p.lineTo (stepX, y);
    p.lineTo (stepX + drop, y + drop);
    p.lineTo (right, y + drop);
    p.lineTo (right, y + thick);
    p.lineTo (x, y + thick);
    p.closeSubPath();
    g.setColour (white);
    g.fillPath (p);
}

void vrule (juce::Graphics& g, float x, float top, float bottom, float thick, float thin, float stepY)
{
    juce::Path p;
    p.startNewSubPath (x, top);
    p.lineTo (x + thick, top);
    p.lineTo (x + thick, stepY);
    p.lineTo (x + thin, stepY + thick - thin);
    p.lineTo (x + thin, bottom);
    p.lineTo (x, bottom);
    p.closeSubPath();
    g.setColour (white);
    g.fillPath (p);
}

void paintLight (juce::Graphics& g, juce::Rectangle<float> area, kiv::SetupLight light,
                 juce::Colour idle, bool ring)
{
    switch (light)
    {
        case kiv::SetupLight::Good:
            g.setColour (juce::Colour (0xFF1FBF5Bu));
            g.fillRect (area);
            return;

        case kiv::SetupLight::Warn:
            g.setColour (orange);
            g.fillRect (area);
            if (ring)
            {
                g.setColour (white);
                g.drawRect (area, 1.0f);
            }
            return;

        case kiv::SetupLight::Bad:
            g.setColour (juce::Colour (0xFFE62E2Du));
            g.fillRect (area);
            g.setColour (white);
            g.drawRect (area, 1.0f);
            return;

        case kiv::SetupLight::Unplugged:
            g.setColour (juce::Colour (0xFF9AA0A6u));
            g.fillRect (area);
            return;

        case kiv::SetupLight::Idle:
            break;
    }

    // Idle, and any value a newer or corrupted caller might pass.
    g.setColour (idle);
    g.drawRect (area, 1.5f);
}

void paintPanel (juce::Graphics& g, const juce::Path& outline, juce::Point<float> origin)
{
    const auto bounds = outline.getBounds();

    auto base = juce::ColourGradient::vertical (juce::Colour (0xFFA296D8u), bounds.getY(),
                                                juce::Colour (0xFF8174BFu), bounds.getBottom());
    base.addColour (0.5, juce::Colour (0xFF9184CCu));
    g.setGradientFill (base);
    g.fillPath (outline);

    // The sheen is laid out in front-panel coordinates so neighbouring panels share it.
    const auto clear = white.withAlpha ((juce::uint8) 0);
    juce::ColourGradient sheen (clear, -origin.x, -origin.y,
                                clear, 1600.0f - origin.x, 333.2f - origin.y, false);
    sheen.addColour (0.18, clear);
    sheen.addColour (0.30, white.withAlpha ((juce::uint8) 0x29));
    sheen.addColour (0.42, clear);
    g.setGradientFill (sheen);
    g.fillPath (outline);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (outline);
    g.setColour (white.withAlpha ((juce::uint8) 0x0D));
    for (float y = bounds.getY(); y < bounds.getBottom(); y += 3.0f)
        g.fillRect (bounds.getX(), y, bounds.getWidth(), 1.0f);
}
} // namespace kiv::ui
