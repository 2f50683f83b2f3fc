#include "ui/Painters.h"

#include "ui/Colours.h"

#include <vector>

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

void paintLight (juce::Graphics& g, juce::Rectangle<float> area, kiv::SetupLight light, juce::Colour idle, bool ring)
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

        case kiv::SetupLight::Idle: break;
    }

    // Idle, and any value a newer or corrupted caller might pass.
    g.setColour (idle);
    g.drawRect (area, 1.5f);
}

void paintPanel (juce::Graphics& g, const juce::Path& outline, juce::Point<float> origin)
{
    const auto bounds = outline.getBounds();

    auto base = juce::ColourGradient::vertical (juce::Colour (0xFFA296D8u), bounds.getY(), juce::Colour (0xFF8174BFu),
                                                bounds.getBottom());
    base.addColour (0.5, juce::Colour (0xFF9184CCu));
    g.setGradientFill (base);
    g.fillPath (outline);

    // The sheen is laid out in front-panel coordinates so neighbouring panels share it.
    const auto clear = white.withAlpha ((juce::uint8) 0);
    juce::ColourGradient sheen (clear, -origin.x, -origin.y, clear, 1600.0f - origin.x, 333.2f - origin.y, false);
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

//==============================================================================
namespace
{
/** One device pixel in the caller's units: the editor is drawn scaled as a whole. */
float devicePixel (juce::Graphics& g)
{
    return 1.0f / juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

/** The sign's proportions follow the face's own "#" (its ink box), but its strokes are
    never thinner than a device pixel and never closer than two clear device pixels:
    below that, anti-aliasing runs parallel strokes together. */
struct SharpShape
{
    float stroke, gapX, gapY, overhangX, overhangY;

    SharpShape (juce::Rectangle<float> ink, float px)
        : stroke (juce::jmax (px, ink.getWidth() * 0.24f)),
          gapX (juce::jmax (2.0f * px, ink.getWidth() * 0.34f)),
          gapY (juce::jmax (2.0f * px, ink.getHeight() * 0.34f)),
          overhangX (juce::jmax (0.75f * px, ink.getWidth() * 0.12f)),
          overhangY (juce::jmax (0.5f * px, ink.getHeight() * 0.12f))
    {}

    float width() const { return 2.0f * (stroke + overhangX) + gapX; }
    float height() const { return 2.0f * (stroke + overhangY) + gapY; }
};

void paintSharp (juce::Graphics& g, juce::Point<float> centre, const SharpShape& s)
{
    const float w = s.width(), h = s.height();
    const float left = centre.x - w * 0.5f, top = centre.y - h * 0.5f;
    const float between = (s.gapX + s.stroke) * 0.5f, betweenY = (s.gapY + s.stroke) * 0.5f;

    for (float x : { centre.x - between, centre.x + between })
        g.fillRect (x - s.stroke * 0.5f, top, s.stroke, h);
    for (float y : { centre.y - betweenY, centre.y + betweenY })
        g.fillRect (left, y - s.stroke * 0.5f, w, s.stroke);
}
} // namespace

void textLine (juce::Graphics& g, const juce::String& text, int x, int y, juce::Justification justification)
{
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (g.getCurrentFont(), text, (float) x, (float) y);
    const float px = devicePixel (g);

    // Each sign takes the place of its glyph; where it needs more room than the glyph's
    // advance (only in the smallest windows), the rest of the line moves along.
    struct Sign
    {
        juce::Point<float> centre;
        SharpShape shape;
    };
    std::vector<Sign> signs;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.getCharacter() != '#')
            continue;

        juce::Path outline;
        glyph.createPath (outline);
        const auto ink = outline.getBounds();
        const SharpShape shape (ink, px);
        const float advance = glyph.getRight() - glyph.getLeft();
        const float extra = juce::jmax (0.0f, shape.width() + px - advance);

        signs.push_back ({ ink.getCentre().translated (extra * 0.5f, 0.0f), shape });
        glyphs.moveRangeOfGlyphs (i + 1, -1, extra, 0.0f);
    }

    // Placed as drawSingleLineText places a line, measured with the signs in it.
    float shift = 0.0f;
    const auto flags = justification.getOnlyHorizontalFlags();
    if (flags != juce::Justification::left)
    {
        shift = glyphs.getBoundingBox (0, -1, true).getWidth();
        if ((flags & (juce::Justification::horizontallyCentred | juce::Justification::horizontallyJustified)) != 0)
            shift *= 0.5f;
    }

    for (int i = glyphs.getNumGlyphs(); --i >= 0;)
        if (glyphs.getGlyph (i).getCharacter() == '#')
            glyphs.removeRangeOfGlyphs (i, 1);

    glyphs.draw (g, juce::AffineTransform::translation (-shift, 0.0f));
    for (const auto& sign : signs)
        paintSharp (g, sign.centre.translated (-shift, 0.0f), sign.shape);
}
} // namespace kiv::ui
