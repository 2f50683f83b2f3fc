// A "#" in the bold text face closes up into a blot at the sizes the editor draws it, so
// "F#2" read as "F2" with a smudge. Rendered at the smallest, the default and the largest
// editor width, the sign in a dial label and in the SOUND # caption must keep a hole
// between its strokes.

#include "Snapshot.h"
#include "support/EditorProbe.h"
#include "support/TrackerFeed.h"

#include "core/PluginProcessor.h"
#include "emulation/VirtualMidiService.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Look.h"
#include "ui/RowPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kiv;

namespace
{
/** Brightness of text over its ground: 0 is the ground, higher is more ink. */
using Level = std::function<int (juce::Colour)>;

/** Whether `region` holds a clear pixel with ink close by on all four sides, as the
    middle of a readable "#" has. A "#" run into a blot has none: its middle is as
    bright as its strokes. */
bool hasEnclosedHole (const juce::Image& img, juce::Rectangle<int> region, int reach, const Level& level)
{
    const auto at = [&] (int x, int y) { return level (img.getPixelAt (x, y)); };
    const auto brightest = [&] (int x, int y, int dx, int dy) {
        int b = 0;
        for (int k = 1; k <= reach; ++k)
            b = juce::jmax (b, at (x + k * dx, y + k * dy));
        return b;
    };

    region = region.getIntersection (img.getBounds().reduced (reach));
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const int here = at (x, y);
            const int around = juce::jmin (juce::jmin (brightest (x, y, -1, 0), brightest (x, y, 1, 0)),
                                           juce::jmin (brightest (x, y, 0, -1), brightest (x, y, 0, 1)));
            if (around - here >= 40)
                return true;
        }
    return false;
}

/** Whether the ink in `region` has clear corners, as a "#" has where its strokes run
    past each other; a "#" drawn too small or off the pixel grid is a filled box, or a
    ring, with ink in its corners. */
bool cornersClear (const juce::Image& img, juce::Rectangle<int> region, const Level& level)
{
    region = region.getIntersection (img.getBounds());
    int most = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            most = juce::jmax (most, level (img.getPixelAt (x, y)));

    juce::Rectangle<int> ink;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (level (img.getPixelAt (x, y)) * 10 >= most * 6)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    if (ink.getWidth() < 3 || ink.getHeight() < 3)
        return false;
    for (auto corner : { ink.getTopLeft(), ink.getTopRight().translated (-1, 0), ink.getBottomLeft().translated (0, -1),
                         ink.getBottomRight().translated (-1, -1) })
        if (level (img.getPixelAt (corner.x, corner.y)) * 10 >= most * 4)
            return false;
    return true;
}

/** The glyph box of the `index`-th character of a line laid out from (x, y), and the
    advance of one character (the face is monospaced). */
juce::Rectangle<float> glyphOf (const juce::Font& font, const juce::String& text, int index, int x, int y)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, (float) x, (float) y);
    return glyphs.getGlyph (index).getBounds();
}

/** Saves the picture and, for looking at single pixels, a copy blown up four times. */
void saveMagnified (const juce::Image& img, const juce::String& name)
{
    saveSnapshot (img, name);
    saveSnapshot (img.rescaled (img.getWidth() * 4, img.getHeight() * 4, juce::Graphics::lowResamplingQuality),
                  name + "-x4");
}

class SharpSign : public ::testing::TestWithParam<int>
{
protected:
    SharpSign()
    {
        panel.setBounds (16, 128, 1568, 252);
        panel.setLookAndFeel (&look);
        // Heard on an open port while the clock runs: the values are the KIV's as it
        // plays, and on show at full strength.
        proc.controller().chooseOutput ("KIV Link Out");
        proc.link().openInput ("KIV Link In");
        kiv::test::clockAt (proc.tracker(), 26);

        // Step 5 last played F#2 (MIDI 54); the row plays notes.
        auto& t = proc.tracker();
        kiv::HeardProbe::stepValue (t.heard, 0, 4).store (0.5f);
        kiv::HeardProbe::stepData1 (t.heard, 0, 4).store (54);
        kiv::HeardProbe::lastKind (t.heard, 0).store (1);
        kiv::HeardProbe::valueSeen (t.heard, 0).store (true);
    }

    ~SharpSign() override { panel.setLookAndFeel (nullptr); }

    float scale() const { return (float) GetParam() / 1600.0f; }
    /** How far from a hole its strokes may lie, in pixels: the sign grows with the window. */
    int reach() const { return juce::jmax (3, juce::roundToInt (3.0f * scale())); }

    ui::Look look;
    kiv::emulation::ScopedVirtualMidi midi;
    int inDevice = midi->plugInput ("KIV Link In");
    int outDevice = midi->plugOutput ("KIV Link Out");
    KIVRemoteProcessor proc;
    ui::RowPanel panel { proc.controller(), 1 };
};

TEST_P (SharpSign, StaysOpenInADialLabel)
{
    panel.refresh();
    ASSERT_EQ (panel.valueLabel (5), "F#2");
    const auto img = panel.createComponentSnapshot (panel.getLocalBounds(), true, scale());
    const float cx = (float) juce::roundToInt (ui::RowPanel::padCentreX (5));
    saveMagnified (
        img.getClippedImage (
            (juce::Rectangle<float> (cx - 40.0f, 120.0f, 80.0f, 40.0f) * scale()).getSmallestIntegerContainer()),
        "sharp-label-" + juce::String (GetParam()));

    // The label is centred and its letters are equally wide, so the sign is the middle
    // of the three, around the dial's centre line. White ink on the lavender plate: the
    // red channel tells them apart.
    const auto cell = glyphOf (ui::mono (13.0f, true), "F#2", 1, 0, 149);
    const auto region =
        juce::Rectangle<float> (cx - cell.getWidth() * 0.5f, cell.getY(), cell.getWidth(), cell.getHeight());
    // The lavender plate is far from black: ink is what the red channel has above it.
    const Level red = [] (juce::Colour c) { return juce::jmax (0, (int) c.getRed() - 0x91); };
    const auto box = (region * scale()).getSmallestIntegerContainer();
    EXPECT_TRUE (hasEnclosedHole (img, box, reach(), red));
    // The sign alone: of the label's three letters, the ink between the clear columns
    // that part it from the F and the 2.
    const auto label = box.expanded (box.getWidth() * 2, 0).getIntersection (img.getBounds());
    std::vector<juce::Range<int>> letters;
    for (int x = label.getX(); x < label.getRight(); ++x)
    {
        int column = 0;
        for (int y = label.getY(); y < label.getBottom(); ++y)
            column = juce::jmax (column, red (img.getPixelAt (x, y)));
        const bool inked = column > 40;
        if (inked && (letters.empty() || letters.back().getEnd() != x))
            letters.push_back ({ x, x + 1 });
        else if (inked)
            letters.back().setEnd (x + 1);
    }
    ASSERT_EQ (letters.size(), 3u) << "F, the sign and 2, apart";
    EXPECT_TRUE (cornersClear (img, label.withLeft (letters[1].getStart()).withRight (letters[1].getEnd()), red))
        << "not a box";
}

TEST_P (SharpSign, StaysOpenInTheSoundCaption)
{
    auto& cell = EditorProbe::soundCell (panel);
    const auto img = cell.createComponentSnapshot (cell.getLocalBounds(), true, scale());
    {
        // For looking at: on the orange ground the cell stands on in the editor.
        juce::Image onGround (juce::Image::ARGB, img.getWidth(), img.getHeight(), true);
        juce::Graphics g (onGround);
        g.fillAll (ui::orange);
        g.drawImageAt (img, 0, 0);
        saveMagnified (onGround, "sharp-caption-" + juce::String (GetParam()));
    }

    // The cell paints no ground (it stands on the front panel's orange): ink is alpha.
    // The sign starts where the font's "#" would and may take up to twice its advance.
    const auto glyph = glyphOf (ui::mono (12.0f, true), "SOUND #", 6, 4, 30);
    const auto region = glyph.withWidth (glyph.getWidth() * 2.0f);
    EXPECT_TRUE (hasEnclosedHole (img, (region * scale()).getSmallestIntegerContainer(), reach(),
                                  [] (juce::Colour c) { return (int) c.getAlpha(); }));
}

INSTANTIATE_TEST_SUITE_P (EditorWidths, SharpSign, ::testing::Values (800, 1200, 1600, 2400, 4800),
                          [] (const auto& p) { return "w" + std::to_string (p.param); });
} // namespace
