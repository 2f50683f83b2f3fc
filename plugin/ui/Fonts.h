#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kiv::ui
{
/** The editor's faces, built from the embedded font files.

    Sizes are point heights, not JUCE pixel heights. Each typeface is parsed once per
    process on first use; the fonts themselves are cheap values made per call, so
    paint code may ask for them freely.
*/

/** Space Mono, the text face: labels, captions, status lines. Tracked a little wider. */
juce::Font mono (float pointHeight, bool bold);

/** Chakra Petch Medium: values, menus, combo boxes, tooltips. */
juce::Font chakra (float pointHeight);

/** Michroma: the large headings. */
juce::Font michroma (float pointHeight);

/** The smallest em, in device pixels, at which the faces' letters stay apart: below it
    "S" runs into "8" and "6", "M" into "N", and a "#" into a blot. */
constexpr float smallestLegibleEm = 9.0f;
/** Space Mono needs more: below this em it is drawn in Chakra Petch (see legible). */
constexpr float smallestMonoEm = 13.0f;

/** `font` as it must be drawn where one design unit spans `devicePixelsPerUnit` device
    pixels: unchanged when it is large enough there; else, for the text face, Chakra
    Petch, which stays readable smaller, and for any face at least the smallest legible
    em. The editor is drawn on a fixed design scaled as a whole, so in small windows the
    small captions would otherwise shrink below what anyone can read. */
juce::Font legible (const juce::Font& font, float devicePixelsPerUnit);
} // namespace kiv::ui
