/*
 * Turns text into an int in one pass, gathering the digits below zero and settling the sign only
 * at the end.
 */
#include "core/ParseInt.h"

#include <limits>

namespace kiv
{
int parseLeadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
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
        // Tested after each digit, so value is never more than one digit past the int range and
        // long long can't overflow.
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
    // After the clamp only -2147483648 is below -2147483647, so "2147483648" and anything larger
    // return 2147483647.
    return value < -static_cast<long long> (std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int> (-value);
}
} // namespace kiv
