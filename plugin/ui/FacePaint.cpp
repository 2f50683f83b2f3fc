// What the front panel draws itself: ground and glow, header, rules and footer. The
// row panels and the settings page draw their own areas.

#include "ui/Face.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/Version.h"

namespace kiv::ui
{
namespace
{
void fillQuad (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
               juce::Point<float> d)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    p.lineTo (d);
    p.closeSubPath();
    g.fillPath (p);
}

/** Draws a picture through its alpha channel only, in the current colour, stretched into `area`. */
void drawTinted (juce::Graphics& g, const juce::Image& img, juce::Rectangle<float> area)
{
    if (! img.isValid() || area.isEmpty())
        return;

    // The repaint manager hands over the union of what changed (the ball, a dial, the
    // footer) as one clip; drawing through the picture's alpha turns that clip into one
    // block over its whole bounds and resamples the picture across all of it. Narrowed to
    // the picture's own area first, it costs only the pixels the picture covers.
    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    const auto t = juce::AffineTransform::scale (area.getWidth() / (float) img.getWidth(),
                                                 area.getHeight() / (float) img.getHeight())
                       .translated (area.getX(), area.getY());
    g.drawImageTransformed (img, t, true);
}

void text (juce::Graphics& g, const juce::String& s, int x, int y, float room = 0.0f)
{
    textLine (g, s, x, y, juce::Justification::left, room);
}

constexpr float footerRoom (int x) { return (float) (Face::lightsX - 20 - x); }
} // namespace

void Face::paint (juce::Graphics& g)
{
    juce::ColourGradient ground (juce::Colour (0xFFFF461Au), 0.0f, 0.0f, juce::Colour (0xFFFF6A2Cu), 480.0f, 952.0f,
                                 false);
    ground.addColour (0.6, juce::Colour (0xFFFF5523u));
    g.setGradientFill (ground);
    g.fillAll();

    {
        // A soft warm ellipse: a round glow squeezed vertically about y = 571.2.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.595f, 231.336f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x73FF8040u), 480.0f, 571.2f, juce::Colour (0x00FF8040u),
                                                 1520.0f, 571.2f, true));
        g.fillRect (-1600.0f, -952.0f, 4800.0f, 2856.0f);
    }

    paintHeader (g);

    rule (g, 0.0f, 104.0f, 1600.0f, 600.0f, 7.0f, 2.0f);

    if (! settings.isVisible())
    {
        vrule (g, 1174.0f, 116.0f, 380.0f, 5.0f, 2.0f, 188.0f);
        vrule (g, 1174.0f, 378.0f, 642.0f, 5.0f, 2.0f, 450.0f);
        vrule (g, 1174.0f, 640.0f, 904.0f, 5.0f, 2.0f, 712.0f);
    }

    paintFooter (g);
}

void Face::paintHeader (juce::Graphics& g)
{
    g.setColour (white);
    fillQuad (g, { 0.0f, 0.0f }, { 640.0f, 0.0f }, { 600.0f, 92.0f }, { 0.0f, 92.0f });

    g.setColour (orange);
    drawTinted (g, still, wordArea);

    const int col = frame % frameCols, sheetRow = frame / frameCols;
    const auto source =
        juce::Rectangle<int> (col * frameW, sheetRow * frameH, frameW, frameH).getIntersection (frames.getBounds());
    if (! source.isEmpty())
        drawTinted (g, frames.getClippedImage (source), ballArea);

    // The texts are laid out glyph by glyph even where the clip hides them: the ball's
    // 20 frames a second repaint next to them, so they are skipped when out of the clip.
    const float textX = wordArea.getRight() + 26.0f;
    if (g.clipRegionIntersects (juce::Rectangle<float> (textX - 14.0f, 0.0f, 600.0f - textX + 14.0f, 92.0f)
                                    .getSmallestIntegerContainer()))
    {
        g.fillRect (textX - 13.75f, 16.0f, 1.5f, 62.0f);

        const int x = juce::roundToInt (textX);
        const float room = 600.0f - textX; // up to the plate's slanted edge
        g.setFont (mono (12.0f, true));
        text (g, "KIV 16/3", x, 26, room);
        g.setFont (mono (10.0f, false));
        text (g, "SEQUENCER REMOTE", x, 44, room);
        text (g, "DIN MIDI / 24 PPQN", x, 60, room);
        text (g, juce::String ("3 x 16 STEPS / ") + versionText, x, 76, room);
    }

    const char* const names[] = { "CHAIN", "KIV", "VIEW" };
    g.setFont (mono (11.0f, true));
    for (int i = 0; i < 3; ++i)
    {
        if (! g.clipRegionIntersects ({ captions[i].x - 2, captions[i].y - 16, 120, 20 }))
            continue;
        const auto c = captions[i].toFloat();
        g.setColour (white);
        juce::Path up;
        up.addTriangle (c.x, c.y, c.x + 7.0f, c.y, c.x + 3.5f, c.y - 5.95f);
        g.fillPath (up);
        text (g, names[i], juce::roundToInt (c.x + 12.0f), captions[i].y);
    }
}

void Face::paintFooter (juce::Graphics& g)
{
    const auto& [status, alert, notice, toLight, fromLight] = shownFooter;
    const bool alarm = alert.isNotEmpty();

    g.setColour (alarm ? deep : white);
    fillQuad (g, { 0.0f, 918.0f }, { 1600.0f, 918.0f }, { 1600.0f, 952.0f }, { 26.0f, 952.0f });

    g.setFont (mono (11.0f, true));
    if (alarm)
    {
        g.setColour (orange);
        g.fillRect (48, 930, 9, 9);
        g.setColour (white);
        text (g, alert, alertX, 940, footerRoom (alertX));
    }
    else if (notice.isNotEmpty())
    {
        g.setColour (deep);
        text (g, notice, statusX, 940, footerRoom (statusX));
    }
    else
    {
        g.setColour (orange);
        text (g, status, statusX, 940, footerRoom (statusX));
    }

    const auto c = alarm ? white : orange;
    g.setFont (mono (10.0f, true));
    g.setColour (c);
    text (g, "TO KIV", lightsX, 940, 1352.0f - 4.0f - (float) lightsX);
    paintLight (g, { 1352.0f, 929.0f, 11.0f, 11.0f }, footerLight (toLight), c, alarm);
    g.setColour (c);
    text (g, "FROM KIV", 1382, 940, 1462.0f - 4.0f - 1382.0f);
    paintLight (g, { 1462.0f, 929.0f, 11.0f, 11.0f }, footerLight (fromLight), c, alarm);

    if (mark.isValid())
    {
        g.setColour (orange);
        drawTinted (g, mark, { 1558.0f, 922.0f, 24.0f * (float) mark.getWidth() / (float) mark.getHeight(), 24.0f });
    }
}
} // namespace kiv::ui
