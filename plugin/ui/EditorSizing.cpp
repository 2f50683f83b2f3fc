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
    // Both sides truncated: the window must fit, never overhang by a rounding.
    const double s = fitScale (userArea);
    return { 0, 0, (int) (designW * s), (int) (s * designH) };
}

bool fitGoesBack (int width, juce::Rectangle<int> userArea, int widthBeforeFit)
{
    return std::abs (width - filledSize (userArea).getWidth()) <= fitTolerance && widthBeforeFit > 0;
}
} // namespace kiv::ui::sizing
