// The editor window's size rules: where a window opens and what FIT does.

#include "ui/EditorSizing.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace
{
using namespace ui::sizing;

struct OpeningCase
{
    int projectWidth;
    double scale;
    int width, height;
};

class OpeningWidth : public ::testing::TestWithParam<OpeningCase>
{};

TEST_P (OpeningWidth, ProjectFirstThenScaleWithinLimits)
{
    const auto& c = GetParam();
    const int w = openingWidth (c.projectWidth, c.scale);
    EXPECT_EQ (w, c.width);
    EXPECT_EQ (heightFor (w), c.height);
}

INSTANTIATE_TEST_SUITE_P (Editor, OpeningWidth,
                          ::testing::Values (OpeningCase { 0, 0.75, 1200, 714 }, // new project, no stored scale
                                             OpeningCase { 1000, 2.0, 1000,
                                                           595 }, // the project's width wins over the user's
                                             OpeningCase { 0, 0.9, 1440, 857 }, OpeningCase { 500, 0.75, 800, 476 },
                                             OpeningCase { 9000, 0.75, 4800, 2856 }, OpeningCase { 0, 0.1, 800, 476 }));

TEST (Fit, FillsTheUserAreaWithRoomBelowBothSidesTruncated)
{
    EXPECT_EQ (filledSize ({ 0, 25, 1920, 1055 }), juce::Rectangle<int> (0, 0, 1638, 974));
    // A wide but short area: the height limits.
    EXPECT_EQ (filledSize ({ 0, 0, 3000, 556 }), juce::Rectangle<int> (0, 0, 800, 476));
    // A narrow area: the width limits.
    EXPECT_EQ (filledSize ({ 0, 0, 800, 2000 }), juce::Rectangle<int> (0, 0, 800, 476));
    // A screen smaller than the smallest editor, or larger than the largest: the limits.
    EXPECT_EQ (filledSize ({ 0, 0, 1600, 60 }), juce::Rectangle<int> (0, 0, 800, 476));
    EXPECT_EQ (filledSize ({ 0, 0, 640, 400 }), juce::Rectangle<int> (0, 0, 800, 476));
    EXPECT_EQ (filledSize ({ 0, 0, 7680, 4320 }), juce::Rectangle<int> (0, 0, 4800, 2856));
}

TEST (Fit, AMovableWindowFillsTheWholeAreaLessItsFrameAHostsOnlyFromItsCorner)
{
    const juce::Rectangle<int> screen { 0, 25, 1920, 1055 };
    // The demo's window: a 25 px title bar and a 52 px strip under the editor.
    EXPECT_EQ (fitArea (screen, true, { 700, 600 }, { 0, 77 }), juce::Rectangle<int> (0, 25, 1920, 978));
    // A host's window whose editor starts at (700, 600) on the screen.
    EXPECT_EQ (fitArea (screen, false, { 700, 600 }, { 0, 77 }), juce::Rectangle<int> (700, 600, 1220, 480));
    // Partly off the screen to the left and above: grows from the screen's edges.
    EXPECT_EQ (fitArea (screen, false, { -50, 0 }, {}), screen);
}

struct InsideCase
{
    const char* name;
    juce::Rectangle<int> window, expected;
};

class KeptInside : public ::testing::TestWithParam<InsideCase>
{};

TEST_P (KeptInside, MovesTheLeastNeverResizes)
{
    const juce::Rectangle<int> screen { 0, 25, 1600, 875 };
    EXPECT_EQ (keptInside (GetParam().window, screen), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Fit, KeptInside,
    ::testing::Values (InsideCase { "inside", { 100, 100, 800, 500 }, { 100, 100, 800, 500 } },
                       InsideCase { "overhangs_right_and_below", { 300, 300, 1546, 700 }, { 54, 200, 1546, 700 } },
                       InsideCase { "overhangs_below", { 100, 600, 800, 500 }, { 100, 400, 800, 500 } },
                       InsideCase { "above_and_left", { -40, 0, 800, 500 }, { 0, 25, 800, 500 } },
                       InsideCase { "larger_than_the_screen", { 500, 300, 1700, 1000 }, { 0, 25, 1700, 1000 } }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST (Fit, GoesBackOnlyWhenFilledAndAWidthIsRemembered)
{
    const juce::Rectangle<int> screen { 0, 0, 1920, 1055 };
    EXPECT_TRUE (fitGoesBack (1638, screen, 1200));
    EXPECT_TRUE (fitGoesBack (1631, screen, 1200));
    EXPECT_TRUE (fitGoesBack (1645, screen, 1200));
    EXPECT_FALSE (fitGoesBack (1630, screen, 1200));
    EXPECT_FALSE (fitGoesBack (1638, screen, 0)) << "nothing remembered: fills again";
    EXPECT_FALSE (fitGoesBack (1200, screen, 1000));
}
} // namespace
