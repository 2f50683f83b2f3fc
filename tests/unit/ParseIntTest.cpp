/*
 * Pins how parseLeadingInt reads the start of a text: white space and one sign may come first,
 * reading stops at the first character that isn't a digit, and no digits give 0.
 */
#include "core/ParseInt.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kiv;

TEST (ParseLeadingInt, ReadsLikeAtoiWithoutOverflow)
{
    // Results stick at these limits instead of wrapping: "2147483648" gives 2147483647.
    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();
    const std::pair<const char*, int> cases[] = {
        { "", 0 },
        { "abc", 0 },
        { "42", 42 },
        { "  42", 42 },
        { "\t-7", -7 },
        { "+3", 3 },
        { "12ab", 12 },
        { "- 3", 0 },
        { "3.9", 3 },
        { "2147483647", maxInt },
        { "-2147483648", minInt },
        { "2147483648", maxInt },
        { "-2147483649", minInt },
        { "999999999999999999999999", maxInt },
        { "-999999999999999999999999", minInt },
        { "0007", 7 },
    };
    for (auto& [text, want] : cases)
        EXPECT_EQ (kiv::parseLeadingInt (text), want) << '"' << text << '"';
}
