#include "ui/Painters.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"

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
        {
            g.setColour (juce::Colour (0xFFE62E2Du));
            g.fillRect (area);
            g.setColour (white);
            g.drawRect (area, 1.0f);
            // Its red is close to a Warn light's orange, small and on an orange ground:
            // a cross tells them apart by shape.
            const auto in = area.reduced (juce::jmin (area.getWidth(), area.getHeight()) * 0.25f);
            g.drawLine ({ in.getTopLeft(), in.getBottomRight() }, 1.5f);
            g.drawLine ({ in.getBottomLeft(), in.getTopRight() }, 1.5f);
            return;
        }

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

namespace
{
/** A sign takes the place of its glyph; where it needs more room than the glyph's
    advance (only in the smallest windows), the rest of the line moves along. */
struct Sign
{
    juce::Point<float> centre;
    SharpShape shape;
};

struct Line
{
    juce::GlyphArrangement glyphs; ///< every character, each "#" where its sign goes
    std::vector<Sign> signs;
};

/** The smallest share of its width a line grown for legibility is narrowed to, to stay
    in its room: narrower letters run together again. */
constexpr float narrowestScale = 0.75f;

Line layOut (const juce::Font& font, const juce::String& text, int x, int y, juce::Justification justification,
             float devicePixelsPerUnit, float room = 0.0f)
{
    Line line;
    auto shown = legible (font, devicePixelsPerUnit);
    line.glyphs.addLineOfText (shown, text, (float) x, (float) y);

    // Grown past its room, a line is narrowed rather than run into its neighbours.
    if (room > 0.0f && shown != font && line.glyphs.getNumGlyphs() > 0)
    {
        const float width = line.glyphs.getBoundingBox (0, -1, true).getWidth();
        if (width > room)
        {
            shown.setHorizontalScale (juce::jmax (narrowestScale, room / width));
            line.glyphs.clear();
            line.glyphs.addLineOfText (shown, text, (float) x, (float) y);
        }
    }

    const float px = 1.0f / juce::jmax (0.01f, devicePixelsPerUnit);

    for (int i = 0; i < line.glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = line.glyphs.getGlyph (i);
        if (glyph.getCharacter() != '#')
            continue;

        juce::Path outline;
        glyph.createPath (outline);
        const auto ink = outline.getBounds();
        const SharpShape shape (ink, px);
        const float advance = glyph.getRight() - glyph.getLeft();
        const float extra = juce::jmax (0.0f, shape.width() + px - advance);

        line.signs.push_back ({ ink.getCentre().translated (extra * 0.5f, 0.0f), shape });
        line.glyphs.moveRangeOfGlyphs (i + 1, -1, extra, 0.0f);
    }

    // Placed as drawSingleLineText places a line, measured with the signs in it.
    float shift = 0.0f;
    const auto flags = justification.getOnlyHorizontalFlags();
    if (flags != juce::Justification::left && line.glyphs.getNumGlyphs() > 0)
    {
        shift = line.glyphs.getBoundingBox (0, -1, true).getWidth();
        if ((flags & (juce::Justification::horizontallyCentred | juce::Justification::horizontallyJustified)) != 0)
            shift *= 0.5f;
    }

    line.glyphs.moveRangeOfGlyphs (0, -1, -shift, 0.0f);
    for (auto& sign : line.signs)
        sign.centre.x -= shift;
    return line;
}
} // namespace

juce::GlyphArrangement lineGlyphs (const juce::Font& font, const juce::String& text, int x, int y,
                                   juce::Justification justification, float devicePixelsPerUnit, float room)
{
    return layOut (font, text, x, y, justification, devicePixelsPerUnit, room).glyphs;
}

float lineWidth (const juce::Font& font, const juce::String& text, float devicePixelsPerUnit)
{
    const auto glyphs = lineGlyphs (font, text, 0, 0, juce::Justification::left, devicePixelsPerUnit);
    return glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getRight() : 0.0f;
}

float devicePixelsPerUnit (juce::Graphics& g) { return 1.0f / devicePixel (g); }

void textLine (juce::Graphics& g, const juce::String& text, int x, int y, juce::Justification justification, float room)
{
    if (text.isEmpty())
        return;

    auto line = layOut (g.getCurrentFont(), text, x, y, justification, devicePixelsPerUnit (g), room);

    for (int i = line.glyphs.getNumGlyphs(); --i >= 0;)
        if (line.glyphs.getGlyph (i).getCharacter() == '#')
            line.glyphs.removeRangeOfGlyphs (i, 1);

    line.glyphs.draw (g);
    for (const auto& sign : line.signs)
        paintSharp (g, sign.centre, sign.shape);
}
} // namespace kiv::ui
