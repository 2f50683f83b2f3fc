#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kiv
{
/** The readers for every number that reaches us as text from outside: a settings file,
    a host's project block, a value a host types into a parameter. JUCE's own readers
    (String::getIntValue, getDoubleValue, XmlElement::getDoubleAttribute and the rest)
    wrap or overflow on a long number, which is undefined behaviour on input anyone can
    write, so none of them sees such text. Pure; any thread. */

/** Reads stored text the way C's atoi does (leading blanks, an optional sign, then
    decimal digits; 0 when there are none), but saturates at the int range instead of
    overflowing, so a damaged file or project can't cause undefined behaviour. */
int parseLeadingInt (const juce::String& text) noexcept;

/** Reads text that should hold one real number, as JUCE writes a double: optional
    blanks, an optional sign, decimal digits with an optional point and exponent, optional
    blanks, and nothing more. nullopt for anything else: no digits, other characters
    before or after the number, hexadecimal, infinity or NaN, or a value a double cannot
    hold ("1e400", "1e-400"). The caller limits the result to its own range. */
std::optional<double> parseDouble (const juce::String& text) noexcept;
} // namespace kiv
