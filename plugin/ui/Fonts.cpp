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

struct MonoFaces
{
    juce::Typeface::Ptr b = load (BinaryData::SpaceMonoBold_ttf, BinaryData::SpaceMonoBold_ttfSize);
    juce::Typeface::Ptr r = load (BinaryData::SpaceMonoRegular_ttf, BinaryData::SpaceMonoRegular_ttfSize);
};

const MonoFaces& monoFaces()
{
    static const MonoFaces faces;
    return faces;
}

juce::Font mono (float pointHeight, bool bold)
{
    const auto& faces = monoFaces();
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

juce::Font legible (const juce::Font& font, float devicePixelsPerUnit)
{
    const float em = font.getHeightInPoints();
    if (devicePixelsPerUnit <= 0.0f || em <= 0.0f)
        return font;

    const float onScreen = em * devicePixelsPerUnit;
    const auto face = font.getTypefacePtr();
    const bool monoFace = face == monoFaces().b || face == monoFaces().r;

    // Space Mono's wide letters keep small counters; drawn small they fill in, and it is
    // they that tell S from 8 and M from N. Chakra Petch keeps them open at a few pixels
    // and runs narrower, so small captions switch to it, a tenth larger for the same
    // cap height, with a little spacing of their own.
    if (monoFace && onScreen < smallestMonoEm)
    {
        auto readable = chakra (juce::jmax (em * 1.1f, smallestLegibleEm / devicePixelsPerUnit));
        readable.setExtraKerningFactor (0.08f);
        return readable;
    }

    if (onScreen < smallestLegibleEm)
        return font.withPointHeight (smallestLegibleEm / devicePixelsPerUnit);

    return font;
}

juce::Font michroma (float pointHeight)
{
    static const juce::Typeface::Ptr t = load (BinaryData::MichromaRegular_ttf, BinaryData::MichromaRegular_ttfSize);
    return withPointHeight (t, pointHeight);
}
} // namespace kiv::ui
