// The editor is drawn on a fixed design and scaled as a whole, so at its default width
// (1200 px) and its smallest (800 px) the small captions came out a few pixels high:
// "S" read as "8" or "6" ("8END"), "M" as "N" ("NIDI"), "16" as "18", "PPQN" as
// "PPON", and the value cells' arrows shrank to a few pixels. Rendered at the widths a
// musician uses, an S must differ from an 8 and a 6 drawn in its place, and an M from
// an N, over a fair share of the letter; a 6 and an 8, a Q and an O, must each show
// clear ink where the other shows clear ground; the arrows must be large enough to
// see and to hit; and the editor's own small texts must be drawn that way.

#include "EditorFixture.h"
#include "Snapshot.h"
#include "support/EditorProbe.h"

#include "ui/Cell.h"
#include "ui/EditorSizing.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiv;

namespace
{
/** How far apart the brightest and darkest pixels of `box` are, over the channels. */
int contrastIn (const juce::Image& img, juce::Rectangle<int> box)
{
    int lo = 3 * 255, hi = 0;
    box = box.getIntersection (img.getBounds());
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto c = img.getPixelAt (x, y);
            const int v = c.getRed() + c.getGreen() + c.getBlue();
            lo = juce::jmin (lo, v);
            hi = juce::jmax (hi, v);
        }
    return hi - lo;
}

/** The cap height, in device pixels, below which letters run together (a 9 px em). */
constexpr int smallestCapHeight = 6;

/** One text on the editor and a capital or figure in it to look at. */
struct OnScreen
{
    const char* name;
    std::function<juce::Component&(KIVRemoteEditor&)> component;
    juce::String text;
    juce::Font font;
    std::function<juce::Point<int> (const juce::Component&)> origin; ///< where the line starts (or centres)
    juce::Justification justification;
    std::function<float (const juce::Component&)> room;
    int index;
};

juce::Point<int> at (int x, int y, const juce::Component&) { return { x, y }; }

/** The button caption's anchor and room, as the look places it. */
juce::Point<int> captionOf (const juce::Component& b, float size)
{
    return { juce::roundToInt ((float) b.getWidth() * 0.5f),
             juce::roundToInt ((float) b.getHeight() * 0.5f + size * 0.36f) };
}

std::vector<OnScreen> texts()
{
    using namespace std::placeholders;
    const auto none = [] (const juce::Component&) { return 0.0f; };
    const auto row1 = [] (KIVRemoteEditor& e) -> juce::Component& {
        return EditorProbe::row (EditorProbe::face (e), 1);
    };
    const auto header = [] (const juce::Component&) { return 144.0f - 4.0f - 20.0f; }; // up to the divider
    const auto sendAll = [] (KIVRemoteEditor& e) -> juce::Component& {
        return EditorProbe::sendAllButton (EditorProbe::face (e));
    };
    const auto buttonRoom = [] (const juce::Component& b) { return (float) b.getWidth() - 12.0f; };
    const auto chanCell = [] (KIVRemoteEditor& e) -> juce::Component& {
        return EditorProbe::channelCell (EditorProbe::row (EditorProbe::face (e), 1));
    };
    const auto face = [] (KIVRemoteEditor& e) -> juce::Component& { return EditorProbe::face (e); };
    const auto kivAt = [] (const juce::Component& c) {
        const auto& f = static_cast<const ui::Face&> (c);
        return juce::Point<int> (juce::roundToInt (EditorProbe::wordArea (f).getRight() + 26.0f), 26);
    };
    const auto kivRoom = [] (const juce::Component& c) {
        return 600.0f - (EditorProbe::wordArea (static_cast<const ui::Face&> (c)).getRight() + 26.0f);
    };

    return {
        { "row_channel_line_6", row1, "CH 01 / 16 ST", ui::mono (11.0f, true), std::bind (at, 20, 96, _1),
          juce::Justification::left, header, 9 },
        { "row_channel_line_S", row1, "CH 01 / 16 ST", ui::mono (11.0f, true), std::bind (at, 20, 96, _1),
          juce::Justification::left, header, 11 },
        { "sound_caption_S", row1, "SOUND", ui::mono (11.0f, true), std::bind (at, 582, 26, _1),
          juce::Justification::left, none, 0 },
        { "send_all_S", sendAll, "SEND ALL", ui::mono (13.0f, true), std::bind (captionOf, _1, 13.0f),
          juce::Justification::horizontallyCentred, buttonRoom, 0 },
        { "send_all_N", sendAll, "SEND ALL", ui::mono (13.0f, true), std::bind (captionOf, _1, 13.0f),
          juce::Justification::horizontallyCentred, buttonRoom, 2 },
        { "midi_ch_M", chanCell, "MIDI CH", ui::mono (12.0f, true), std::bind (at, 4, 30, _1),
          juce::Justification::left, [] (const juce::Component& c) { return (float) c.getWidth() - 8.0f; }, 0 },
        { "header_kiv_16_6", face, "KIV 16/3", ui::mono (12.0f, true), kivAt, juce::Justification::left, kivRoom, 5 },
    };
}

class LegibleText : public ::testing::TestWithParam<int>, protected EditorFixtureBase
{
protected:
    LegibleText()
    {
        proc.engine().portWatch().chooseOutput ("KIV Link Out");
        proc.engine().portWatch().chooseInput ("KIV Link In");
        editor = std::make_unique<KIVRemoteEditor> (proc);
        editor->setSize (GetParam(), ui::sizing::heightFor (GetParam()));
        EditorProbe::face (*editor).refresh (juce::Time::getMillisecondCounterHiRes());
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        saveSnapshot (image, "legible-editor-" + juce::String (GetParam()));
    }

    float scale() const { return (float) GetParam() / 1600.0f; }

    /** The device-pixel ink box of a glyph of a text drawn by `c`. */
    juce::Rectangle<int> inkBox (const OnScreen& t, const juce::Component& c) const
    {
        const auto o = t.origin (c);
        auto glyphs = ui::lineGlyphs (t.font, t.text, o.x, o.y, t.justification, scale(), t.room (c));
        juce::Path outline;
        glyphs.getGlyph (t.index).createPath (outline);
        const auto inFace = outline.getBounds() + EditorProbe::face (*editor).getLocalPoint (&c, juce::Point<float>());
        return (inFace * scale()).getSmallestIntegerContainer();
    }

    KIVRemoteProcessor proc;
    std::unique_ptr<KIVRemoteEditor> editor;
    juce::Image image;
};

// The editor's own small texts go through the rule that keeps them legible: where the
// editor's layout puts a letter, a letter at least a legible cap height tall is drawn.
TEST_P (LegibleText, SmallTextsOnTheEditorAreDrawnLegiblyLarge)
{
    for (const auto& t : texts())
    {
        SCOPED_TRACE (t.name);
        const auto& c = t.component (*editor);
        const auto box = inkBox (t, c);
        ASSERT_FALSE (box.isEmpty());
        saveSnapshot (
            image.getClippedImage (box.expanded (3))
                .rescaled ((box.getWidth() + 6) * 8, (box.getHeight() + 6) * 8, juce::Graphics::lowResamplingQuality),
            "legible-" + juce::String (GetParam()) + "-" + t.name);

        EXPECT_GE (box.getHeight(), smallestCapHeight) << box.toString();
        EXPECT_GE (contrastIn (image, box), 150) << "no letter drawn at " << box.toString();
    }
}

//==============================================================================
// Letter against letter: drawn in the same place at the same size, an "S" and an "8"
// must differ over a fair share of the letter's box, or the eye cannot tell them apart
// either. The text face drawn directly at these sizes fails this, which shows the
// check can fail.

/** A line of white text on the rows' lavender, drawn where a design unit spans `scale`
    device pixels: as the editor draws it, or directly in `font`. */
juce::Image drawn (const juce::String& text, const juce::Font& font, float scale, bool asTheEditorDraws)
{
    juce::Image img (juce::Image::ARGB, juce::roundToInt (120 * scale), juce::roundToInt (40 * scale), true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xFF9184CCu));
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (juce::Colours::white);
    g.setFont (font);
    if (asTheEditorDraws)
        ui::textLine (g, text, 10, 28);
    else
        g.drawSingleLineText (text, 10, 28);
    return img;
}

/** How much two pictures of the same size differ over `box`: the sum over its pixels of
    the differences of their channels. */
int difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> box)
{
    box = box.getIntersection (a.getBounds());
    int sum = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                + std::abs (p.getBlue() - q.getBlue());
        }
    return sum;
}

/** How much two letters differ, as a share of the ink of the first. */
float differingShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> box)
{
    juce::Image ground (juce::Image::ARGB, a.getWidth(), a.getHeight(), true);
    juce::Graphics (ground).fillAll (juce::Colour (0xFF9184CCu));
    const int ink = difference (a, ground, box);
    return ink == 0 ? 0.0f : (float) difference (a, b, box) / (float) ink;
}

struct Rivals
{
    juce::juce_wchar letter, rival;
    float readablyApart; ///< how much two readable letters of the pair differ, at least
};

/** How far apart `r.letter` and `r.rival` are drawn, in the middle of "X?X". */
float apart (const Rivals& r, const juce::Font& font, float scale, bool asTheEditorDraws)
{
    const auto line = [] (juce::juce_wchar c) { return "X" + juce::String::charToString (c) + "X"; };
    const auto a = drawn (line (r.letter), font, scale, asTheEditorDraws);
    const auto b = drawn (line (r.rival), font, scale, asTheEditorDraws);

    // The middle glyph's advance cell, as drawn: the box both letters lie in.
    auto glyphs = asTheEditorDraws ? ui::lineGlyphs (font, line (r.letter), 10, 28, juce::Justification::left, scale)
                                   : [&] {
        juce::GlyphArrangement ga;
        ga.addLineOfText (font, line (r.letter), 10.0f, 28.0f);
        return ga;
    }();
    const auto cell = glyphs.getBoundingBox (1, 1, false);
    return differingShare (a, b, (cell * scale).getSmallestIntegerContainer());
}

// An S differs from an 8 only where its two openings are, an M from an N over most of
// its middle. Each share lies between what readable letters of the pair differ by at
// these sizes and what the run-together ones drawn directly in the text face did.
const Rivals rivals[] = { { 'S', '8', 0.125f }, { 'S', '6', 0.125f }, { '6', '8', 0.12f }, { 'M', 'N', 0.5f } };

TEST_P (LegibleText, LettersDifferFromTheirLookAlikesAsTheEditorDrawsThem)
{
    // The small captions' sizes: header lines (10), labels and the footer (11), cell
    // captions and pads (12), button captions and dial labels (13).
    for (const auto& font :
         { ui::mono (10.0f, false), ui::mono (11.0f, true), ui::mono (12.0f, true), ui::mono (13.0f, true) })
        for (const auto& r : rivals)
        {
            SCOPED_TRACE (juce::String::charToString (r.letter) + " against " + juce::String::charToString (r.rival)
                          + " at " + juce::String (font.getHeightInPoints()));
            EXPECT_GE (apart (r, font, scale(), true), r.readablyApart);
        }

    saveSnapshot (drawn ("S8 6 M N", ui::mono (11.0f, true), scale(), true)
                      .rescaled (juce::roundToInt (120 * scale()) * 6, juce::roundToInt (40 * scale()) * 6,
                                 juce::Graphics::lowResamplingQuality),
                  "legible-letters-" + juce::String (GetParam()));
}

TEST_P (LegibleText, TheTextFaceDrawnDirectlyRunsTheLettersTogether)
{
    // What the editor drew before, "8END" and "NIDI": the check above fails for it.
    for (const auto& r : { rivals[0], rivals[3] })
        EXPECT_LT (apart (r, ui::mono (11.0f, true), scale(), false), r.readablyApart)
            << juce::String::charToString (r.letter) << " against " << juce::String::charToString (r.rival);

    saveSnapshot (drawn ("S8 6 M N", ui::mono (11.0f, true), scale(), false)
                      .rescaled (juce::roundToInt (120 * scale()) * 6, juce::roundToInt (40 * scale()) * 6,
                                 juce::Graphics::lowResamplingQuality),
                  "legible-letters-before-" + juce::String (GetParam()));
}

//==============================================================================
// A 6 that closes into an 8 ("16" read as "18") and a Q whose tail vanishes into an O
// ("PPQN" read as "PPON"): drawn small they differ only by a pixel or two of grey. As
// the editor draws them, somewhere in the letter's box one of the two must show clear
// ink where the other shows clear ground, at every size the editor is drawn at.

/** How clearly two pictures differ over `box`: the best pixel at which one is ink and
    the other ground, each as a share of full ink (1 is white on the lavender ground, 0
    the ground). */
float clearestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> box)
{
    const float ground = (float) juce::Colour (0xFF9184CCu).getRed();
    const auto ink = [ground] (juce::Colour c) { return ((float) c.getRed() - ground) / (255.0f - ground); };
    box = box.getIntersection (a.getBounds());
    float best = 0.0f;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const float p = ink (a.getPixelAt (x, y)), q = ink (b.getPixelAt (x, y));
            best = juce::jmax (best, juce::jmin (p, 1.0f - q), juce::jmin (q, 1.0f - p));
        }
    return best;
}

float clearlyApart (juce::juce_wchar letter, juce::juce_wchar rival, const juce::Font& font, float scale,
                    bool asTheEditorDraws)
{
    const auto line = [] (juce::juce_wchar c) { return "X" + juce::String::charToString (c) + "X"; };
    const auto a = drawn (line (letter), font, scale, asTheEditorDraws);
    const auto b = drawn (line (rival), font, scale, asTheEditorDraws);
    // The middle glyph's cell, a little wider and taller: a hand-drawn glyph may reach past it.
    const auto cell = ui::lineGlyphs (font, line (letter), 10, 28, juce::Justification::left, scale)
                          .getBoundingBox (1, 1, false)
                          .expanded (2.0f / scale);
    return clearestDifference (a, b, (cell * scale).getSmallestIntegerContainer());
}

/** Clear ink against clear ground, nearly: a pixel of grey between two strokes is not. */
constexpr float clearlyDifferent = 0.9f;

class LegibleGlyphs : public ::testing::TestWithParam<int>
{
protected:
    float scale() const { return (float) GetParam() / 1600.0f; }
};

TEST_P (LegibleGlyphs, SixAndEightQAndOAreToldApartAsTheEditorDrawsThem)
{
    // The header's lines (10), labels and the footer (11), cell captions (12), button
    // captions and dial labels (13), and the value cells' figures (22).
    for (const auto& font : { ui::mono (10.0f, false), ui::mono (11.0f, true), ui::mono (12.0f, true),
                              ui::mono (13.0f, true), ui::chakra (22.0f) })
        for (const auto& pair : { std::pair<juce::juce_wchar, juce::juce_wchar> { '6', '8' }, { 'Q', 'O' } })
        {
            SCOPED_TRACE (juce::String::charToString (pair.first) + " against " + juce::String::charToString (pair.second)
                          + " in " + font.getTypefaceName() + " " + juce::String (font.getHeightInPoints()));
            EXPECT_GE (clearlyApart (pair.first, pair.second, font, scale(), true), clearlyDifferent);
        }

    // The whole editor at this width, to look at.
    KIVRemoteProcessor proc;
    KIVRemoteEditor editor (proc);
    editor.setSize (GetParam(), ui::sizing::heightFor (GetParam()));
    EditorProbe::face (editor).refresh (juce::Time::getMillisecondCounterHiRes());
    saveSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f),
                  "legible-glyphs-editor-" + juce::String (GetParam()));

    saveSnapshot (drawn ("16 18 PPQN PPON", ui::chakra (22.0f), scale(), true)
                      .rescaled (juce::roundToInt (120 * scale()) * 6, juce::roundToInt (40 * scale()) * 6,
                                 juce::Graphics::lowResamplingQuality),
                  "legible-six-q-" + juce::String (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (EditorWidths, LegibleGlyphs, ::testing::Values (800, 1200, 1600, 2400),
                          [] (const auto& p) { return "w" + std::to_string (p.param); });

TEST_P (LegibleGlyphs, ACellsArrowsAreLargeEnoughToSeeAndToHit)
{
    // A click in the cell's last 24 units steps up, in the 24 before them down; the
    // arrows are drawn in the middle of those.
    ui::Cell cell ("END", 1, 16);
    cell.setBounds (0, 0, 186, 70);
    const auto img = cell.createComponentSnapshot (cell.getLocalBounds(), true, scale());
    saveSnapshot (img.rescaled (img.getWidth() * 4, img.getHeight() * 4, juce::Graphics::lowResamplingQuality),
                  "legible-cell-arrows-" + juce::String (GetParam()));

    for (const float zoneLeft : { 186.0f - 48.0f, 186.0f - 24.0f })
    {
        const auto zone = (juce::Rectangle<float> (zoneLeft, 0.0f, 24.0f, 70.0f) * scale()).toNearestInt();
        EXPECT_GE (zone.getWidth(), 12) << "room to click";

        juce::Rectangle<int> ink;
        for (int y = zone.getY(); y < zone.getBottom(); ++y)
            for (int x = zone.getX(); x < zone.getRight(); ++x)
                if (img.getPixelAt (x, y).getAlpha() > 128)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        EXPECT_GE (ink.getWidth(), 8) << ink.toString();
        EXPECT_GE (ink.getHeight(), 12) << ink.toString();
    }
}

TEST (LegibleGlyphsBefore, TheFontsOwnSixRunsIntoAnEightInASmallWindow)
{
    // The value cells' figures at the smallest width, drawn by the font alone: "16"
    // read as "18". The check above fails for them, which shows it can.
    EXPECT_LT (clearlyApart ('6', '8', ui::chakra (22.0f), 0.5f, false), clearlyDifferent);
}

INSTANTIATE_TEST_SUITE_P (EditorWidths, LegibleText, ::testing::Values (800, 1200),
                          [] (const auto& p) { return "w" + std::to_string (p.param); });
} // namespace
