// Draws the editor's three pictures: the wordmark strip, the turning ball sheet and the
// brand mark. Each is white on transparent: the front panel tints them through their
// alpha channel, so only alpha carries the drawing.
//
// Usage: kiv_artwork [output folder]   (default: the source tree's resources/)

#include "ui/Colours.h"
#include "ui/Fonts.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

using namespace kiv;

namespace
{
// The front panel cuts the sheet on this grid and places the ball in the strip's gap.
constexpr int stripW = 1260, stripH = 212;
constexpr int gapLeft = 246, gapRight = 500;
constexpr int frameW = 202, frameH = 212, frameCols = 11, frameRows = 10, frameCount = 107;
constexpr int markW = 555, markH = 582;

constexpr double pi = 3.14159265358979323846;

/** A line of text as an outline, so it can be scaled freely and cut out of shapes. */
juce::Path textPath (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

juce::Image wordmark()
{
    juce::Image img (juce::Image::ARGB, stripW, stripH, true);
    juce::Graphics g (img);
    g.setColour (juce::Colours::white);

    const auto font = ui::michroma (100.0f);
    auto left = textPath ("KIV", font);
    auto right = textPath ("REMOTE", font);

    // One scale for both words, as large as lets each fit its side of the gap.
    constexpr float margin = 14.0f, capHeight = 120.0f;
    const auto lb = left.getBounds(), rb = right.getBounds();
    const float scale = juce::jmin (capHeight / juce::jmax (lb.getHeight(), rb.getHeight()),
                                    ((float) gapLeft - 2.0f * margin) / lb.getWidth(),
                                    ((float) (stripW - gapRight) - 2.0f * margin) / rb.getWidth());
    const float baseline = (float) stripH * 0.5f + capHeight * 0.5f;

    // "KIV" ends against the gap, "REMOTE" starts after it, so the ball sits between them.
    left.applyTransform (juce::AffineTransform::translation (-lb.getRight(), 0.0f)
                             .scaled (scale)
                             .translated ((float) gapLeft - margin, baseline));
    right.applyTransform (juce::AffineTransform::translation (-rb.getX(), 0.0f)
                              .scaled (scale)
                              .translated ((float) gapRight + margin, baseline));

    // Michroma's strokes are hairlines at the 62-unit height the panel shows the strip at;
    // an outline stroke gives them weight. The margins above leave room for it.
    const juce::PathStrokeType weight (6.0f, juce::PathStrokeType::mitered);
    for (auto* word : { &left, &right })
    {
        g.fillPath (*word);
        g.strokePath (*word, weight);
    }
    return img;
}

/** Coverage (0..1) of the striped ball at a point given in ball radii from its centre,
    turned by `turn` (0..1 of a revolution). */
float ballCoverage (double x, double y, double turn)
{
    const double r2 = x * x + y * y;
    if (r2 > 1.0)
        return 0.0f;

    // The rim is drawn solid so the ball keeps its outline where light stripes meet the edge.
    if (r2 > 0.95 * 0.95)
        return 1.0f;

    // Point on the sphere facing the viewer, tilted forward so the top pole shows.
    const double z = std::sqrt (1.0 - r2);
    constexpr double tilt = 36.0 * pi / 180.0;
    const double tz = y * std::sin (tilt) + z * std::cos (tilt);

    constexpr int stripes = 12;
    const double longitude = std::atan2 (tz, x) + turn * 2.0 * pi;
    const double band = longitude / (2.0 * pi) * stripes;
    const bool dark = ((long) std::floor (band)) % 2 == 0;

    // Light stripes stay faintly visible, so the turning reads even on a pale ground.
    return dark ? 1.0f : 0.22f;
}

juce::Image ballSheet()
{
    juce::Image img (juce::Image::ARGB, frameW * frameCols, frameH * frameRows, true);
    const double radius = 94.0, cx = frameW * 0.5, cy = frameH * 0.5;
    constexpr int ss = 4; // supersampling per axis, for smooth edges

    for (int f = 0; f < frameCount; ++f)
    {
        const int ox = (f % frameCols) * frameW, oy = (f / frameCols) * frameH;
        const double turn = (double) f / frameCount; // one revolution over the sheet, so it loops

        for (int py = 0; py < frameH; ++py)
            for (int px = 0; px < frameW; ++px)
            {
                float sum = 0.0f;
                for (int sy = 0; sy < ss; ++sy)
                    for (int sx = 0; sx < ss; ++sx)
                        sum += ballCoverage ((px + (sx + 0.5) / ss - cx) / radius, (py + (sy + 0.5) / ss - cy) / radius,
                                             turn);
                const float a = sum / (ss * ss);
                if (a > 0.0f)
                    img.setPixelAt (ox + px, oy + py, juce::Colours::white.withAlpha (a));
            }
    }
    return img;
}

juce::Image brandMark()
{
    juce::Image img (juce::Image::ARGB, markW, markH, true);
    juce::Graphics g (img);
    g.setColour (juce::Colours::white);

    // A plate with the look's cut-off corner, a "K" cut out of it, and three bars below
    // for the three rows.
    constexpr float w = (float) markW, plateH = 430.0f, cut = 110.0f;
    juce::Path mark;
    mark.startNewSubPath (cut, 0.0f);
    mark.lineTo (w, 0.0f);
    mark.lineTo (w, plateH);
    mark.lineTo (0.0f, plateH);
    mark.lineTo (0.0f, cut);
    mark.closeSubPath();

    auto k = textPath ("K", ui::michroma (100.0f));
    const auto kb = k.getBounds();
    const float scale = 300.0f / kb.getHeight();
    k.applyTransform (juce::AffineTransform::translation (-kb.getCentreX(), -kb.getCentreY())
                          .scaled (scale)
                          .translated (w * 0.5f + 20.0f, plateH * 0.5f + 10.0f));
    mark.addPath (k);
    mark.setUsingNonZeroWinding (false); // the letter's outline punches a hole in the plate
    g.fillPath (mark);

    constexpr float barGap = 24.0f, barTop = plateH + 28.0f;
    const float barW = (w - 2.0f * barGap) / 3.0f;
    for (int i = 0; i < 3; ++i)
        g.fillRect ((float) i * (barW + barGap), barTop, barW, (float) markH - barTop);
    return img;
}

/** The application's icon at one square size, for the desktop's icon theme: the brand
    mark in white on a plate of the look's orange, with rounded corners, so that it reads
    on light and dark panels alike. */
juce::Image appIcon (const juce::Image& mark, int size)
{
    juce::Image img (juce::Image::ARGB, size, size, true);
    juce::Graphics g (img);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto s = (float) size;
    g.setColour (ui::orange);
    g.fillRoundedRectangle (0.0f, 0.0f, s, s, s * 0.18f);

    const float room = s * 0.68f;
    const float scale = room / (float) juce::jmax (mark.getWidth(), mark.getHeight());
    const float w = (float) mark.getWidth() * scale, h = (float) mark.getHeight() * scale;
    g.drawImage (mark, juce::Rectangle<float> ((s - w) * 0.5f, (s - h) * 0.5f, w, h));
    return img;
}

bool writePng (const juce::Image& img, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (img, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << img.getWidth() << " x "
              << img.getHeight() << ")\n";
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dir (argc > 1 ? juce::String (argv[1]) : juce::String (KIV_RESOURCES_DIR));
    dir.getChildFile ("icons").createDirectory();

    bool ok = writePng (wordmark(), dir.getChildFile ("wordmark_strip.png"));
    ok = writePng (ballSheet(), dir.getChildFile ("ball_frames.png")) && ok;
    const auto mark = brandMark();
    ok = writePng (mark, dir.getChildFile ("brand_mark.png")) && ok;
    // The sizes desktops look for under share/icons/hicolor (cmake/Package.cmake).
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        ok = writePng (appIcon (mark, size), dir.getChildFile ("icons/kiv-remote-" + juce::String (size) + ".png")) && ok;
    return ok ? 0 : 1;
}
