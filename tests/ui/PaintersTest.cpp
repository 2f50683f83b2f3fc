#include "Snapshot.h"

#include "ui/Colours.h"
#include "ui/Painters.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kiv;

namespace
{
using kiv::SetupLight;

const juce::Colour idleColour { 0xFF00A0FFu }; // unlike anything the kit draws by itself
const juce::Colour goodFill { 0xFF1FBF5Bu }, badFill { 0xFFE62E2Du }, unpluggedFill { 0xFF9AA0A6u };

struct LightCase
{
    const char* name;
    int light; // an int, to reach values outside the enumeration as well
    bool ring;
    juce::Colour fill; // transparent: outline only
    juce::Colour edge;
    juce::Point<int> fillAt { 30, 20 }; // clear of any mark drawn on the light
};

void PrintTo (const LightCase& c, std::ostream* os) { *os << c.name; }

class Light : public ::testing::TestWithParam<LightCase>
{};

// Each light is drawn alone on a transparent image at (10, 10, 40, 20): the centre shows
// the fill and the top-left edge pixel shows the ring or outline, if any.
TEST_P (Light, FillsAndOutlinesItsArea)
{
    const auto& c = GetParam();
    juce::Image img (juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g (img);
        ui::paintLight (g, { 10.0f, 10.0f, 40.0f, 20.0f }, (SetupLight) c.light, idleColour, c.ring);
    }
    saveSnapshot (img, juce::String ("light-") + c.name);

    EXPECT_TRUE (near (img.getPixelAt (c.fillAt.x, c.fillAt.y), c.fill))
        << img.getPixelAt (c.fillAt.x, c.fillAt.y).toString();
    EXPECT_TRUE (near (img.getPixelAt (10, 20), c.edge)) << img.getPixelAt (10, 20).toString();
    // Nothing spills outside the area.
    EXPECT_EQ (img.getPixelAt (9, 20).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (50, 20).getAlpha(), 0);
}

const auto none = juce::Colours::transparentBlack;

INSTANTIATE_TEST_SUITE_P (Painters, Light,
                          ::testing::Values (LightCase { "Idle", 0, true, none, idleColour },
                                             LightCase { "Good", 1, true, goodFill, goodFill },
                                             LightCase { "WarnNoRing", 2, false, ui::orange, ui::orange },
                                             LightCase { "WarnRing", 2, true, ui::orange, ui::white },
                                             LightCase { "BadAlwaysRinged", 3, false, badFill, ui::white, { 13, 20 } },
                                             LightCase { "Unplugged", 4, true, unpluggedFill, unpluggedFill },
                                             LightCase { "UnknownValue", 9, true, none, idleColour },
                                             LightCase { "NegativeValue", -1, false, none, idleColour }),
                          [] (const auto& p) { return std::string (p.param.name); });

// Red and orange look alike on the orange footer: the alarm light differs by shape too.
TEST (Light, BadCarriesACrossAWarnLightDoesNot)
{
    const auto centreOf = [] (SetupLight light) {
        juce::Image img (juce::Image::ARGB, 60, 40, true);
        juce::Graphics g (img);
        ui::paintLight (g, { 10.0f, 10.0f, 40.0f, 20.0f }, light, idleColour, true);
        return img.getPixelAt (30, 20);
    };
    EXPECT_TRUE (near (centreOf (SetupLight::Bad), ui::white, 40)) << centreOf (SetupLight::Bad).toString();
    EXPECT_TRUE (near (centreOf (SetupLight::Warn), ui::orange)) << centreOf (SetupLight::Warn).toString();
}

TEST (Panel, GradientSheenAndScanLinesStayInsideTheOutline)
{
    // A panel whose sheen band (30 % of the way along the panel's diagonal) crosses it.
    juce::Image img (juce::Image::ARGB, 400, 120, true);
    juce::Path outline;
    outline.addRectangle (20.0f, 10.0f, 360.0f, 100.0f);
    {
        juce::Graphics g (img);
        ui::paintPanel (g, outline, { 400.0f, 0.0f });
    }
    saveSnapshot (img, "panel");

    EXPECT_EQ (img.getPixelAt (10, 50).getAlpha(), 0) << "painted outside the outline";
    EXPECT_EQ (img.getPixelAt (200, 5).getAlpha(), 0);

    // Scan lines every 3 units from the top (10, 13, 16, ...): a lit row is brighter than
    // the row above it although the base darkens downwards. x = 370 lies past the sheen band.
    const auto lit = img.getPixelAt (370, 13), above = img.getPixelAt (370, 12);
    EXPECT_EQ (lit.getAlpha(), 255);
    EXPECT_GT (lit.getRed(), above.getRed() + 2);

    // The base runs from light to dark lavender, top to bottom.
    EXPECT_TRUE (near (img.getPixelAt (370, 11), juce::Colour (0xFFA296D8u), 4)) << img.getPixelAt (370, 11).toString();
    EXPECT_TRUE (near (img.getPixelAt (370, 108), juce::Colour (0xFF8174BFu), 4))
        << img.getPixelAt (370, 108).toString();

    // With the panel at x = 400 of the front panel, the band's peak (30 % of the way from
    // the front panel's (0, 0) to (1600, 333.2)) crosses the top rows near x = 98.
    const auto inBand = img.getPixelAt (98, 11), offBand = img.getPixelAt (370, 11);
    EXPECT_GT (inBand.getRed(), offBand.getRed() + 10);
}

TEST (Rule, StepsDownFromThickToThin)
{
    juce::Image img (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (img);
        ui::rule (g, 10.0f, 5.0f, 110.0f, 40.0f, 8.0f, 2.0f);
    }
    saveSnapshot (img, "rule");

    EXPECT_EQ (img.getPixelAt (20, 6).getAlpha(), 255);  // thick part, top row
    EXPECT_EQ (img.getPixelAt (80, 6).getAlpha(), 0);    // thin part leaves the top free
    EXPECT_EQ (img.getPixelAt (80, 12).getAlpha(), 255); // ...and is drawn along the bottom
    EXPECT_EQ (img.getPixelAt (80, 14).getAlpha(), 0);   // nothing below the straight bottom edge
}

TEST (Rule, EqualThicknessesGiveAPlainBar)
{
    juce::Image img (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (img);
        ui::rule (g, 10.0f, 5.0f, 110.0f, 40.0f, 4.0f, 4.0f);
    }
    for (int x : { 12, 40, 41, 80, 108 })
    {
        EXPECT_EQ (img.getPixelAt (x, 5).getAlpha(), 255) << x;
        EXPECT_EQ (img.getPixelAt (x, 8).getAlpha(), 255) << x;
        EXPECT_EQ (img.getPixelAt (x, 9).getAlpha(), 0) << x;
    }
}

TEST (Rule, VerticalRuleNarrowsBelowItsStep)
{
    juce::Image img (juce::Image::ARGB, 30, 120, true);
    {
        juce::Graphics g (img);
        ui::vrule (g, 5.0f, 10.0f, 110.0f, 8.0f, 2.0f, 40.0f);
    }
    saveSnapshot (img, "vrule");
    EXPECT_EQ (img.getPixelAt (11, 20).getAlpha(), 255);
    EXPECT_EQ (img.getPixelAt (11, 80).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (5, 80).getAlpha(), 255);
}
} // namespace
