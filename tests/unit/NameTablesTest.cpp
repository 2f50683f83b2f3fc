/*
 * Pins the texts for events, controllers, directions and mode help to their positions in the
 * tables. One group of checks samples fixed indexes, another compares neighbouring tables with
 * each other: the controller part of the event list against the controller numbers, and the
 * note-step help against the direction names. An entry inserted or moved in one table alone
 * therefore shows up here.
 */
#include "device/NameTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace kiv;

namespace
{
TEST (NameTables, EventListHasEveryEntryInOrder)
{
    const auto names = kiv::eventNames();
    ASSERT_EQ (names.size(), 49u);

    // The samples sit on both sides of each change of kind, such as 5 and 6, 10 and 11, 16 and 17,
    // 36 and 37, so a shift by one is caught at the block where it starts.
    const struct
    {
        size_t index;
        const char* text;
    } cases[] = {
        { 0, "Keep KIV setting" },
        { 1, "Notes, 1 oct" },
        { 5, "Notes, 5 oct" },
        { 6, "Notes, 1 oct, transposable" },
        { 10, "Notes, 5 oct, transposable" },
        { 11, "Pitch bend, up + down" },
        { 13, "Pitch bend, down only" },
        { 14, "Program change" },
        { 15, "Picks row 1's MIDI channel" },
        { 16, "Transposes row 1" },
        { 17, "CC 0  Bank select" },
        { 18, "CC 1  Mod wheel" },
        { 20, "CC 3" },
        { 36, "CC 19  General 4" },
        { 37, "CC 64  Sustain" },
        { 47, "CC 74  Filter cutoff" },
        { 48, "CC 84  Portamento ctrl" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (names[c.index], c.text) << "index " << c.index;

    EXPECT_EQ (std::set<std::string> (names.begin(), names.end()).size(), names.size()) << "duplicate text";
}

TEST (NameTables, ControllerEventsFollowTheControllerTable)
{
    const auto names = kiv::eventNames();
    const auto& ccs = kiv::ccList();

    for (size_t i = 0; i < ccs.size(); ++i)
    {
        // Compared as a prefix, because a named controller carries its name after the number: i =
        // 20 gives controller 64, and names[37] is "CC 64  Sustain".
        const std::string expected = "CC " + std::to_string (ccs[i]);
        EXPECT_EQ (names[17 + i].compare (0, expected.size(), expected), 0) << names[17 + i];
    }

    EXPECT_EQ (ccs.front(), 0);
    EXPECT_EQ (ccs[19], 19);
    EXPECT_EQ (ccs[20], 64);
    EXPECT_EQ (ccs.back(), 84);
}

TEST (NameTables, UnnamedControllersGiveEmptyText)
{
    for (int cc : { 3, 9, 14, 15, 20, 63, 75, 83, 85, 127, -1 })
    {
        ASSERT_NE (kiv::ccName (cc), nullptr);
        EXPECT_STREQ (kiv::ccName (cc), "") << cc;
    }

    EXPECT_STREQ (kiv::ccName (10), "Pan");
    EXPECT_STREQ (kiv::ccName (65), "Portamento on/off");
}

TEST (NameTables, DirectionsAndHelpLineUp)
{
    const auto& names = kiv::directionNames();
    const auto& help = kiv::modeHelp();

    EXPECT_STREQ (names[0], "Keep KIV setting");
    EXPECT_STREQ (names[4], "Random");
    EXPECT_STREQ (names[7], "Chain");
    EXPECT_STREQ (names[13], "Note-step: Bounce (no repeat)");
    EXPECT_STREQ (help[0], "Leaves the row's direction as set on the KIV.");
    EXPECT_STREQ (help[7], "Plays once, then hands over to the next chained row. Set by CHAIN at the top.");
    EXPECT_STREQ (help[13], "Like Bounce (no repeat), but moves one step per incoming note.");

    // Each note-step help text refers back to the direction it is based on.
    for (size_t i = 10; i < 14; ++i)
    {
        // Skips the 11 characters of the prefix, so names[13] leaves "Bounce (no repeat)". Entries
        // 10 to 13 must all start with that prefix.
        const std::string base = names[i] + std::strlen ("Note-step: ");
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means "starts with".
        EXPECT_EQ (std::string (help[i]).rfind ("Like " + base + ",", 0), 0u) << help[i];
    }
}
} // namespace
