#include "ui/EditorSizing.h"

#include <cstdlib>

namespace kiv::ui::sizing
{
namespace
{
double fitScale (juce::Rectangle<int> userArea)
{
    return juce::jmin (juce::jmax (0.0, (double) userArea.getHeight() - fitRoomBelow) / designH,
                       juce::jmax (0.0, (double) userArea.getWidth()) / designW);
}
} // namespace

int heightFor (int w) { return juce::roundToInt ((double) w * designH / designW); }

int openingWidth (int projectWidth, double scale)
{
    const int w = projectWidth > 0 ? projectWidth : juce::roundToInt (scale * designW);
    return juce::jlimit (minW, maxW, w);
}

juce::Rectangle<int> filledSize (juce::Rectangle<int> userArea)
{
    // Both sides truncated: the window must fit, never overhang by a rounding. A screen
    // too small for the smallest editor gets the smallest one (kept on screen by its
    // corner), not a window shrunk to nothing; an 8K screen gets the largest.
    const double s = juce::jlimit ((double) minW / designW, (double) maxW / designW, fitScale (userArea));
    return { 0, 0, (int) (designW * s), (int) (s * designH) };
}

bool fitGoesBack (int width, juce::Rectangle<int> userArea, int widthBeforeFit)
{
    return std::abs (width - filledSize (userArea).getWidth()) <= fitTolerance && widthBeforeFit > 0;
}

juce::Rectangle<int> fitArea (juce::Rectangle<int> userArea, bool windowMovable, juce::Point<int> editorTopLeft,
                              juce::Point<int> around)
{
    if (windowMovable)
        return userArea.withSize (juce::jmax (0, userArea.getWidth() - juce::jmax (0, around.x)),
                                  juce::jmax (0, userArea.getHeight() - juce::jmax (0, around.y)));

    // A corner left of or above the area (a window partly off screen) grows from the
    // area's own edge.
    const auto area = userArea.withLeft (juce::jlimit (userArea.getX(), userArea.getRight(), editorTopLeft.x))
                          .withTop (juce::jlimit (userArea.getY(), userArea.getBottom(), editorTopLeft.y));
    return area;
}

juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    const int x = juce::jmax (area.getX(), juce::jmin (window.getX(), area.getRight() - window.getWidth()));
    const int y = juce::jmax (area.getY(), juce::jmin (window.getY(), area.getBottom() - window.getHeight()));
    return window.withPosition (x, y);
}
} // namespace kiv::ui::sizing
