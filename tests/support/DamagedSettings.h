#pragma once

// Damaged stored values and what they must read as, one table for each place settings
// are stored: the per-user settings file and the project block. Each table is checked
// twice, by the plain reader (UserSettingsTest, ProjectBlockTest) and through a
// processor that loads it (UserSettingsFileTest, ProjectStateTest), so a processor that
// read its settings some other way would be caught too.

#include <array>

namespace kiv::test
{
/** A per-user settings file's "clockSource", "clockOffset", "remoteChannel" and
    "cableCheck" as written there, and what they read as. Numbers are read like atoi and
    saturate; only an exact 1 hands the clock to the host. */
struct DamagedFileCase
{
    const char *source, *offset, *channel, *cable;
    int wantSource, wantOffset, wantChannel;
    bool wantCable;
};

inline constexpr std::array<DamagedFileCase, 8> damagedFileCases { {
    { "1", "12", "5", "0", 1, 12, 5, false },
    { "2", "250", "0", "1", 0, 100, 1, true },
    { "-1", "-45", "99", "1", 0, -30, 16, true },
    { "1x", "  -7ms", "+3", "no", 1, -7, 3, false }, // leading digits count
    { "99999999999999999999", "99999999999999999999", "-99999999999999999999", "", 0, 100, 1,
      false },                             // overflow saturates
    { "abc", "", "", "2", 0, 0, 1, true }, // no digits read as 0
    { " 1", "-30", "16", "False", 1, -30, 16, false },
    // JUCE's own reading wraps these round (to 0 for the cable check) or overflows.
    { "-2147483648", "-2147483648", "4294967297", "4294967296", 0, -30, 16, true },
} };

/** A project block's "clockSource" and "clockOffset" attributes, and what they read as:
    the offset is a real number, limited to its range, and one that is not a plain
    number, or too large for a double, reads as missing: 0. */
struct DamagedProjectCase
{
    const char* source;
    const char* offset;
    int wantSource;
    float wantOffset;
};

inline constexpr std::array<DamagedProjectCase, 13> damagedProjectCases { {
    { "1", "1000000000", 1, 100.0f },
    { "2", "-1e9", 0, -30.0f },
    { "-1", "nan", 0, 0.0f },
    { "1abc", "inf", 1, 0.0f },
    { "0", "12.25", 0, 12.25f },
    { " 1", "-inf", 1, 0.0f },
    { "01", "-30.0001", 1, -30.0f },
    { "", "", 0, 0.0f },
    { "1", "33E29999923706055", 1, 0.0f }, // overflowed inside JUCE's own reader
    { "1", "1e400", 1, 0.0f },
    { "1", "12.5ms", 1, 0.0f },
    { "1", " +7.5 ", 1, 7.5f },
    { "4294967297", "1e-05", 0, 1e-05f },
} };
} // namespace kiv::test
