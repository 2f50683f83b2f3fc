/*
 * Reads numbers from text in two degrees of strictness. The integer reader takes the digits at the
 * front, ignores what follows and always yields a value; the real-number reader trims both ends
 * and refuses any leftover. They share only the blank test.
 */
#include "core/ParseNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kiv
{
namespace
{
bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
} // namespace

int parseLeadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    // Characters are wider than char: without the 0x80 limit, U+0120 would be cut to 0x20 and
    // skipped as a space.
    while (! p.isEmpty() && *p < 0x80 && isBlank ((char) *p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Accumulate as a negative number: its range reaches INT_MIN, which has no positive twin.
    constexpr long long lowest = std::numeric_limits<int>::min();
    long long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 - static_cast<long long> (*p - '0');
        // Checking after each digit keeps the next product within long long: at worst -2147483648
        // * 10 - 9.
        if (value < lowest)
        {
            value = lowest;
            while (*p >= '0' && *p <= '9')
                ++p;
            break;
        }
        ++p;
    }

    if (negative)
        return static_cast<int> (value);
    // Only INT_MIN has no positive twin, so "2147483648" gives 2147483647.
    return value < -static_cast<long long> (std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int> (-value);
}

std::optional<double> parseDouble (const juce::String& text) noexcept
{
    const char* first = text.toRawUTF8();
    const char* last = first + text.getNumBytesAsUTF8();
    while (first < last && isBlank (*first))
        ++first;
    while (last > first && isBlank (last[-1]))
        --last;

    // from_chars takes a minus sign but no plus; after a plus only the number may follow
    // (so "+-1" and "+inf" stay refused).
    if (first < last && *first == '+')
    {
        ++first;
        if (first == last || ! ((*first >= '0' && *first <= '9') || *first == '.'))
            return std::nullopt;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);
    // "12abc" parses as 12 without an error, so only end != last refuses it; "inf" falls to
    // isfinite.
    if (error != std::errc() || end != last || first == last || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace kiv
