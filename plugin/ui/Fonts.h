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
} // namespace kiv::ui
