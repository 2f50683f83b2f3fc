#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kiv::ui
{
/** The editor window's size rules, apart from any window so they can be checked alone.
    Sizes are window pixels; the front panel's design is 1600 x 952 and scales with the
    width. */
namespace sizing
{
constexpr int designW = 1600, designH = 952;
constexpr int minW = 800, maxW = 4800;
constexpr int fitRoomBelow = 80;
/** The title bar a window manager that does not say how large its frame is is taken to
    draw above a window of the editor's own. */
constexpr int unknownTitleBar = 32;
/** A window this close to the filled width counts as filled. */
constexpr int fitTolerance = 7;

/** The height that keeps the design's proportions at width w. */
int heightFor (int w);

/** The width a new window opens at: the project's width when it has one, else the
    per-user scale times the design width, within the limits. */
int openingWidth (int projectWidth, double scale);

/** The largest proportional size that fits the display's user area with room below,
    within the window's size limits. */
juce::Rectangle<int> filledSize (juce::Rectangle<int> userArea);

/** What FIT does from `width`: go back to `widthBeforeFit` (true) when the window is
    already filled and a width to go back to is known, or fill (false). */
bool fitGoesBack (int width, juce::Rectangle<int> userArea, int widthBeforeFit);

/** The room FIT may fill with the editor itself, in screen pixels.

    A window the editor can move (its own desktop window, as in the standalone app or
    the demo) may go anywhere in the user area, but its frame and whatever it shows
    besides the editor (`around`: the window's size less the editor's) need room too.
    A host's window stays where the host put it, so the editor may only grow right and
    down from its top-left corner `editorTopLeft`, or it would push its own FIT button
    off the screen. */
juce::Rectangle<int> fitArea (juce::Rectangle<int> userArea, bool windowMovable, juce::Point<int> editorTopLeft,
                              juce::Point<int> around);

/** Where a window with screen bounds `window` goes so that it lies inside `area`: moved
    as little as possible, never resized. One larger than the area keeps its top-left
    corner (with its title bar and the header's buttons) inside it. */
juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area);
} // namespace sizing
} // namespace kiv::ui
