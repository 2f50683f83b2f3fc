#include "ui/Painters.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"

#include <cmath>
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

/** A length rounded to whole device pixels, at least `least` of them. */
float snapped (float length, float px, float least = 1.0f)
{
    return juce::jmax (least, std::round (length / px)) * px;
}

/** The sign's proportions follow the face's own "#" (its ink box), grown to the height
    of the letters beside it: the face draws its "#" smaller than a capital, and drawn
    that small it reads as a box. Its strokes are whole device pixels and never closer
    than two clear device pixels (below that, anti-aliasing runs parallel strokes
    together), and its strokes run on past where they cross by at least a device pixel,
    so that it never reads as a box either. */
struct SharpShape
{
    float stroke, overhangX, overhangY, gapX = 0.0f, gapY = 0.0f;

    SharpShape (juce::Rectangle<float> ink, float pixel, float capHeight)
        : SharpShape (ink.withSizeKeepingCentre (juce::jmax (ink.getWidth(), capHeight * 0.8f),
                                                 juce::jmax (ink.getHeight(), capHeight)),
                      pixel)
    {}

    SharpShape (juce::Rectangle<float> ink, float pixel)
        : stroke (snapped (ink.getWidth() * 0.18f, pixel)),
          overhangX (snapped (ink.getWidth() * 0.15f, pixel)),
          overhangY (snapped (ink.getHeight() * 0.15f, pixel)),
          px (pixel)
    {
        gapX = juce::jmax (2.0f * px, snapped (ink.getWidth(), px) - 2.0f * (stroke + overhangX));
        gapY = juce::jmax (2.0f * px, snapped (ink.getHeight(), px) - 2.0f * (stroke + overhangY));
    }

    float width() const { return 2.0f * (stroke + overhangX) + gapX; }
    float height() const { return 2.0f * (stroke + overhangY) + gapY; }

    float px; ///< one device pixel, in the caller's units
};

/** Figures and letters that run into a look-alike when drawn small: a 6 that closes
    into an 8, a Q whose tail vanishes into an O. Below this many device pixels of
    capital height they are drawn on the pixel grid instead (paintPixelGlyph). */
constexpr float smallestFontCapPixels = 14.0f;

bool drawnOnThePixelGrid (juce::juce_wchar c) { return c == '6' || c == 'Q'; }

/** A 6 or a Q drawn in whole device pixels into `box` (the glyph's ink box snapped to the
    grid): the 6 with its upper right open as far down as its bowl, the Q with its tail
    running out past the corner of its bowl. */
void paintPixelGlyph (juce::Graphics& g, juce::juce_wchar c, juce::Rectangle<float> box, float px)
{
    const float x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    const float s = snapped (w * 0.2f, px);

    if (c == '6')
    {
        const float bowl = y + snapped (h * 0.42f, px);
        g.fillRect (x, y, snapped (w * 0.7f, px), s);        // the top, short of the right side
        g.fillRect (x, y, s, h);                              // the stem
        g.fillRect (x, bowl, w, s);                           // the bowl's top
        g.fillRect (x + w - s, bowl, s, y + h - bowl);        // its right side
        g.fillRect (x, y + h - s, w, s);                      // the foot
        return;
    }

    g.fillRect (x, y, w, s);
    g.fillRect (x, y + h - s, w, s);
    g.fillRect (x, y, s, h);
    g.fillRect (x + w - s, y, s, h);
    // The tail: from inside the bowl out past its lower right corner.
    const float out = snapped (w * 0.25f, px);
    juce::Path tail;
    tail.addLineSegment ({ x + w * 0.55f, y + h * 0.62f, x + w + out, y + h + out }, s * 1.3f);
    g.fillPath (tail);
}

void paintSharp (juce::Graphics& g, juce::Point<float> centre, const SharpShape& s)
{
    // On the pixel grid: strokes that straddle two pixels blur into a grey box.
    const float w = s.width(), h = s.height();
    const float left = std::round ((centre.x - w * 0.5f) / s.px) * s.px;
    const float top = std::round ((centre.y - h * 0.5f) / s.px) * s.px;

    for (float x : { left + s.overhangX, left + s.overhangX + s.stroke + s.gapX })
        g.fillRect (x, top, s.stroke, h);
    for (float y : { top + s.overhangY, top + s.overhangY + s.stroke + s.gapY })
        g.fillRect (left, y, w, s.stroke);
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

/** A 6 or a Q drawn on the pixel grid in the place of its glyph. */
struct PixelGlyph
{
    juce::juce_wchar character;
    juce::Rectangle<float> box;
};

struct Line
{
    juce::GlyphArrangement glyphs; ///< every character, each "#" where its sign goes
    std::vector<Sign> signs;
    std::vector<PixelGlyph> pixelGlyphs;
    float px = 1.0f; ///< one device pixel, in the caller's units
};

/** Whether a character of the line is drawn by the editor itself, not by the font. */
bool drawnByHand (const Line& line, juce::juce_wchar c)
{
    return c == '#' || (drawnOnThePixelGrid (c) && ! line.pixelGlyphs.empty());
}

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
    line.px = px;
    // The capitals' height, which the hand-drawn signs are measured against.
    const float capHeight = shown.getAscent() * 0.7f;

    for (int i = 0; i < line.glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = line.glyphs.getGlyph (i);
        if (glyph.getCharacter() != '#')
            continue;

        juce::Path outline;
        glyph.createPath (outline);
        const auto ink = outline.getBounds();
        const SharpShape shape (ink, px, capHeight);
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

    // Small, a 6 and a Q go on the pixel grid, where the line has put them.
    if (capHeight / px < smallestFontCapPixels)
        for (int i = 0; i < line.glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = line.glyphs.getGlyph (i);
            if (! drawnOnThePixelGrid (glyph.getCharacter()))
                continue;
            juce::Path outline;
            glyph.createPath (outline);
            const auto ink = outline.getBounds();
            // On the grid, at least four pixels wide and six high, resting on the baseline.
            const float w = snapped (ink.getWidth(), px, 4.0f), h = snapped (ink.getHeight(), px, 6.0f);
            const float left = std::round ((ink.getCentreX() - w * 0.5f) / px) * px;
            const float bottom = std::round (ink.getBottom() / px) * px;
            line.pixelGlyphs.push_back ({ glyph.getCharacter(), { left, bottom - h, w, h } });
        }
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
        if (drawnByHand (line, line.glyphs.getGlyph (i).getCharacter()))
            line.glyphs.removeRangeOfGlyphs (i, 1);

    line.glyphs.draw (g);
    for (const auto& sign : line.signs)
        paintSharp (g, sign.centre, sign.shape);
    for (const auto& glyph : line.pixelGlyphs)
        paintPixelGlyph (g, glyph.character, glyph.box, line.px);
}
} // namespace kiv::ui
