/*
 * Decodes the pictures and loads the fonts embedded in the binary, then checks properties the
 * interface relies on: sizes, transparency, grid layout, typeface identity and text height. The
 * picture tests turn embedded bytes into a JUCE image and count its pixels by area through one
 * shared helper. The font tests call the factories in ui and examine the typeface behind the
 * returned font. Checks that suit a whole group run from parameter tables, while a property of a
 * single resource has its own test. Pointers and images are asserted before use, because a failed
 * lookup or decode would make the later pixel checks meaningless.
 */
#include "ui/Fonts.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <ostream>
#include <string>

using namespace kiv;

namespace
{
// JUCE returns a null image when it cannot decode the bytes, so callers assert isValid() before
// looking at pixels.
juce::Image decode (const char* data, int size) { return juce::ImageFileFormat::loadFrom (data, (size_t) size); }

// Within an area, clear plus drawn equals its pixel count, and notWhite counts a subset of drawn.
struct AlphaStats
{
    int clear = 0, drawn = 0, notWhite = 0;
};

// The front panel tints the pictures through their alpha, so every visible pixel must be
// white: any colour drawn into them would be lost, and means the drawing went wrong.
AlphaStats alphaStats (const juce::Image& img, juce::Rectangle<int> area)
{
    AlphaStats s;
    // getBottom() and getRight() are exclusive. Coordinates outside the image read as transparent,
    // so an area past its edge adds to clear instead of failing.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = img.getPixelAt (x, y);
            if (c.getAlpha() == 0)
                ++s.clear;
            else
            {
                // Any alpha above zero counts as drawn, so a single faint stray pixel is enough to
                // fail a check that an area is empty.
                ++s.drawn;
                // Faint edge pixels lose precision when un-premultiplied; judge the solid ones.
                if (c.getAlpha() > 64 && (c.getRed() < 240 || c.getGreen() < 240 || c.getBlue() < 240))
                    ++s.notWhite;
            }
        }
    return s;
}

struct Picture
{
    // The generated identifier, used both for the lookup and as the test's name suffix.
    const char* resource;
    const char* file;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Picture; otherwise failures print the struct's raw bytes.
void PrintTo (const Picture& p, std::ostream* os) { *os << p.resource; }

class EmbeddedPicture : public ::testing::TestWithParam<Picture>
{};

TEST_P (EmbeddedPicture, DecodesAtItsSizeAndIsDrawnOnlyThroughAlpha)
{
    const auto& p = GetParam();
    int size = 0;
    // An unknown name gives null, and size is filled through the reference. The assertion below
    // ends the test before a null pointer reaches the decoder.
    const char* data = BinaryData::getNamedResource (p.resource, size);
    ASSERT_NE (data, nullptr);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (p.resource), p.file);

    const auto img = decode (data, size);
    ASSERT_TRUE (img.isValid());
    EXPECT_EQ (img.getWidth(), p.width);
    EXPECT_EQ (img.getHeight(), p.height);
    EXPECT_TRUE (img.hasAlphaChannel());

    const auto s = alphaStats (img, img.getBounds());
    // Both counts are needed: a fully opaque picture has no clear pixels, and a blank one has no
    // drawn pixels.
    EXPECT_GT (s.clear, 0) << "no transparency";
    EXPECT_GT (s.drawn, 0) << "nothing drawn";
    EXPECT_EQ (s.notWhite, 0);
}

// Test name suffixes may not contain a dot, so the generator uses the identifier, not the file
// name. The ball sheet's 2222 x 2120 is 11 columns of 202 by 10 rows of 212.
INSTANTIATE_TEST_SUITE_P (Resources, EmbeddedPicture,
                          ::testing::Values (Picture { "wordmark_strip_png", "wordmark_strip.png", 1260, 212 },
                                             Picture { "ball_frames_png", "ball_frames.png", 2222, 2120 },
                                             Picture { "brand_mark_png", "brand_mark.png", 555, 582 }),
                          [] (const auto& p) { return std::string (p.param.resource); });

TEST (EmbeddedPicture, WordmarkLeavesTheBallGapEmpty)
{
    const auto img = decode (BinaryData::wordmark_strip_png, BinaryData::wordmark_strip_pngSize);
    ASSERT_TRUE (img.isValid());
    // The rectangle takes a width, not a right edge: 500 - 246 = 254 columns, 246 to 499.
    const auto gap = alphaStats (img, { 246, 0, 500 - 246, img.getHeight() });
    EXPECT_EQ (gap.drawn, 0);
    // Without drawn pixels on both sides, a blank picture would pass the gap check.
    EXPECT_GT (alphaStats (img, { 0, 0, 246, img.getHeight() }).drawn, 0);
    EXPECT_GT (alphaStats (img, { 500, 0, img.getWidth() - 500, img.getHeight() }).drawn, 0);
}

TEST (EmbeddedPicture, BallSheetHolds107DistinctFramesOnItsGrid)
{
    // 107 frames in 11 columns fill nine rows and 8 cells of a tenth, which leaves 110 cells in
    // all.
    constexpr int frameW = 202, frameH = 212, cols = 11, count = 107;
    const auto img = decode (BinaryData::ball_frames_png, BinaryData::ball_frames_pngSize);
    ASSERT_TRUE (img.isValid());

    // Frames run left to right, then down: frame 13 is column 2, row 1, so its cell starts at x
    // 404, y 212.
    auto frame = [&] (int f) {
        return juce::Rectangle<int> ((f % cols) * frameW, (f / cols) * frameH, frameW, frameH);
    };

    for (int f = 0; f < count; ++f)
        EXPECT_GT (alphaStats (img, frame (f)).drawn, 0) << "frame " << f << " is empty";

    // The last row has 8 frames: the three cells after them stay empty.
    for (int f = count; f < 110; ++f)
        EXPECT_EQ (alphaStats (img, frame (f)).drawn, 0) << "cell " << f << " is not empty";

    // Consecutive frames must differ, or the ball would not turn.
    const auto a = img.getClippedImage (frame (0)), b = img.getClippedImage (frame (1));
    // Comparing alpha is enough, since the visible pixels carry no other information.
    int differing = 0;
    for (int y = 0; y < frameH; ++y)
        for (int x = 0; x < frameW; ++x)
            differing += a.getPixelAt (x, y).getAlpha() != b.getPixelAt (x, y).getAlpha() ? 1 : 0;
    // A cell has 42,824 pixels; asking for more than 100 keeps a few stray ones from passing as
    // movement.
    EXPECT_GT (differing, 100);
}

TEST (EmbeddedResources, ListedInOrderWithOriginalNames)
{
    const char* expected[][2] = {
        { "SpaceMonoBold_ttf", "SpaceMono-Bold.ttf" },
        { "SpaceMonoRegular_ttf", "SpaceMono-Regular.ttf" },
        { "ChakraPetchMedium_ttf", "ChakraPetch-Medium.ttf" },
        { "MichromaRegular_ttf", "Michroma-Regular.ttf" },
        { "wordmark_strip_png", "wordmark_strip.png" },
        { "ball_frames_png", "ball_frames.png" },
        { "brand_mark_png", "brand_mark.png" },
    };
    // This must be an assertion: with a shorter list, the loop below would read past its end. A
    // new resource changes the table and both uses of 7.
    ASSERT_EQ (BinaryData::namedResourceListSize, 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i][0]);
        EXPECT_STREQ (BinaryData::originalFilenames[i], expected[i][1]);
    }
}

//==============================================================================
struct Face
{
    const char* name;
    juce::Font (*make)(); // called inside the test: typefaces need JUCE to be initialised
    const char* family;
    const char* style;
};

void PrintTo (const Face& f, std::ostream* os) { *os << f.name; }

class EmbeddedFont : public ::testing::TestWithParam<Face>
{};

TEST_P (EmbeddedFont, LoadsAsItsOwnTypeface)
{
    const auto& f = GetParam();
    const auto font = f.make();
    const auto face = font.getTypefacePtr();
    ASSERT_NE (face, nullptr);
    // A substituted system font would also be non-null, so the family and style are what identify
    // the embedded face.
    EXPECT_EQ (face->getName(), juce::String (f.family));
    EXPECT_EQ (face->getStyle(), juce::String (f.style));

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "KIV REMOTE", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in Face.
INSTANTIATE_TEST_SUITE_P (
    Factories, EmbeddedFont,
    ::testing::Values (Face { "MonoBold", [] { return ui::mono (13.0f, true); }, "Space Mono", "Bold" },
                       Face { "MonoRegular", [] { return ui::mono (13.0f, false); }, "Space Mono", "Regular" },
                       Face { "Chakra", [] { return ui::chakra (21.0f); }, "Chakra Petch", "Medium" },
                       Face { "Michroma", [] { return ui::michroma (30.0f); }, "Michroma", "Regular" }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST (EmbeddedFont, TypefaceIsBuiltOncePerProcess)
{
    // Comparing the pointers shows that both sizes share one typeface object, not merely equal
    // ones.
    EXPECT_EQ (ui::mono (10.0f, true).getTypefacePtr(), ui::mono (40.0f, true).getTypefacePtr());
    EXPECT_EQ (ui::mono (10.0f, false).getTypefacePtr(), ui::mono (40.0f, false).getTypefacePtr());
    EXPECT_EQ (ui::chakra (10.0f).getTypefacePtr(), ui::chakra (19.0f).getTypefacePtr());
    EXPECT_EQ (ui::michroma (10.0f).getTypefacePtr(), ui::michroma (19.0f).getTypefacePtr());
}

TEST (EmbeddedFont, SizeIsAPointHeight)
{
    // The design sizes are point heights; taking them as JUCE heights would change every text.
    for (const auto& font : { ui::mono (10.0f, true), ui::chakra (10.0f), ui::michroma (10.0f) })
    {
        EXPECT_NEAR (font.getHeightInPoints(), 10.0f, 0.01f) << font.getTypefaceName();
        // Had a factory passed 10 as the JUCE height, getHeight() would be 10 and this check would
        // fail.
        EXPECT_GT (std::abs (font.getHeight() - 10.0f), 0.1f) << font.getTypefaceName();
    }
}
} // namespace
