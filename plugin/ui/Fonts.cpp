#include "ui/Fonts.h"

#include <BinaryData.h>

namespace kiv::ui
{
namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// The one place that turns a typeface and a point height into a font, so that moving
// to JUCE 8's FontOptions changes only this function.
juce::Font withPointHeight (const juce::Typeface::Ptr& face, float pointHeight)
{
    return juce::Font (face).withPointHeight (pointHeight);
}
} // namespace

juce::Font mono (float pointHeight, bool bold)
{
    struct Faces
    {
        juce::Typeface::Ptr b = load (BinaryData::SpaceMonoBold_ttf, BinaryData::SpaceMonoBold_ttfSize);
        juce::Typeface::Ptr r = load (BinaryData::SpaceMonoRegular_ttf, BinaryData::SpaceMonoRegular_ttfSize);
    };
    static const Faces faces;

    auto font = withPointHeight (bold ? faces.b : faces.r, pointHeight);

    // About 1.6 design units of letter spacing whatever the size; the factor is a
    // proportion of the height, so it shrinks as the font grows.
    if (pointHeight > 0.0f)
        font.setExtraKerningFactor (1.6f / (pointHeight * 1.3f));

    return font;
}

juce::Font chakra (float pointHeight)
{
    static const juce::Typeface::Ptr t =
        load (BinaryData::ChakraPetchMedium_ttf, BinaryData::ChakraPetchMedium_ttfSize);
    return withPointHeight (t, pointHeight);
}

juce::Font michroma (float pointHeight)
{
    static const juce::Typeface::Ptr t = load (BinaryData::MichromaRegular_ttf, BinaryData::MichromaRegular_ttfSize);
    return withPointHeight (t, pointHeight);
}
} // namespace kiv::ui
