#pragma once

#include <juce_core/juce_core.h>

namespace kiv
{
/** Reads stored text the way C's atoi does (leading blanks, an optional sign, then
    decimal digits; 0 when there are none), but saturates at the int range instead of
    overflowing, so a damaged file or project can't cause undefined behaviour. */
int parseLeadingInt (const juce::String& text) noexcept;
} // namespace kiv
