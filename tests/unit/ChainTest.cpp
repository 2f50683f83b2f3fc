#include "device/Chain.h"
#include "device/DeviceFacts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

using namespace kiv;

namespace
{
// The chain number comes first and the row second in inChain: chain 2 holds rows 2 and 3, so row 1
// is outside it. Numbers just beyond either end of the table give an empty list.
TEST (ChainRows, ListsLeaderFirstAndNothingOutsideTheTable)
{
    EXPECT_TRUE (kiv::chainRows (0).empty());
    EXPECT_EQ (kiv::chainRows (1), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (kiv::chainRows (2), (std::vector<int> { 2, 3 }));
    EXPECT_EQ (kiv::chainRows (3), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE (kiv::chainRows (-1).empty());
    EXPECT_TRUE (kiv::chainRows (4).empty());

    EXPECT_TRUE (kiv::inChain (2, 3));
    EXPECT_FALSE (kiv::inChain (2, 1));
    EXPECT_FALSE (kiv::inChain (0, 1));
    EXPECT_FALSE (kiv::inChain (7, 1));
}

// The analysis, the playhead, the gap rule and the editor's clash check must agree on
// which slot follows a row, or one learns a step length the other never reads.
TEST (ChainRows, AMemberIsFollowedInTheChainSlotAnyOtherRowInItsOwn)
{
    const int slots[5][3] = {
        { 0, 1, 2 }, // separate
        { 3, 3, 2 }, // 1 > 2
        { 0, 3, 3 }, // 2 > 3
        { 3, 3, 3 }, // all
        { 0, 1, 2 }, // an index outside the table chains nothing
    };
    for (int chain = 0; chain < 5; ++chain)
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ (kiv::slotOf (chain, row), slots[chain][row - 1]) << "chain " << chain << " row " << row;
}

struct EuclidCase
{
    int hits, rot, first, last;
    std::set<int> on; // steps on inside the window
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EuclidCase. Without it a failing case is printed as raw bytes.
void PrintTo (const EuclidCase& c, std::ostream* os)
{
    *os << "hits " << c.hits << " rot " << c.rot << " window " << c.first << ".." << c.last;
}

class Euclid : public ::testing::TestWithParam<EuclidCase>
{};

TEST_P (Euclid, SpreadsHitsOverTheWindow)
{
    const auto& c = GetParam();
    const auto p = kiv::euclidPattern (c.hits, c.rot, c.first, c.last);

    ASSERT_TRUE (p.active);
    EXPECT_EQ (p.lo, std::min (c.first, c.last));
    EXPECT_EQ (p.hi, std::max (c.first, c.last));

    // The pattern is indexed from the window's lower end: in window 5..8, index 2 is step 7.
    std::set<int> on;
    for (int s = p.lo; s <= p.hi; ++s)
        if (p.on[static_cast<size_t> (s - p.lo)])
            on.insert (s);

    EXPECT_EQ (on, c.on);
}

// The sets fit offsets of i * length / hits, rounded up, then rotated within the window. Five hits
// over 8 give 0, 1.6, 3.2, 4.8 and 6.4, so offsets 0, 2, 4, 5 and 7, which are steps 1, 3, 5, 6
// and 8. More hits than steps fill the window.
INSTANTIATE_TEST_SUITE_P (
    Patterns, Euclid,
    ::testing::Values (EuclidCase { 4, 0, 1, 16, { 1, 5, 9, 13 } }, EuclidCase { 4, 1, 1, 16, { 2, 6, 10, 14 } },
                       EuclidCase { 4, -1, 1, 16, { 4, 8, 12, 16 } }, // rotating back wraps round
                       EuclidCase { 4, 17, 1, 16, { 2, 6, 10, 14 } }, // a full turn and one
                       EuclidCase { 3, 0, 1, 8, { 1, 4, 7 } }, EuclidCase { 5, 0, 1, 8, { 1, 3, 5, 6, 8 } },
                       EuclidCase { 5, 0, 1, 16, { 1, 5, 8, 11, 14 } }, EuclidCase { 3, 2, 1, 16, { 3, 9, 14 } },
                       EuclidCase { 2, 0, 8, 5, { 5, 7 } }, // first above last: same window
                       EuclidCase { 2, 1, 5, 8, { 6, 8 } }, EuclidCase { 1, 3, 11, 11, { 11 } },
                       EuclidCase { 20, 0, 1, 16, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
                       EuclidCase { 16, 5, 1, 16, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } }));

TEST (EuclidOff, HitsZeroOrBelowGivesNoPattern)
{
    for (int hits : { 0, -3 })
    {
        const auto p = kiv::euclidPattern (hits, 5, 1, 16);
        EXPECT_FALSE (p.active) << hits;
        for (bool on : p.on)
            EXPECT_FALSE (on);
    }
}

// Each row: {mode, chan, event}.
using Rows = std::array<kiv::ChainRowSettings, 3>;

class ChainReaction : public ::testing::Test
{
protected:
    // Channel and event differ from row to row, so a value restored to the wrong row is noticed.
    Rows rows { { { 1, 1, 1 }, { 2, 2, 17 }, { 3, 3, 20 } } };
    std::array<kiv::BeforeChain, 3> before {};

    // Replaces the rows with the result, while the remembered settings are updated in place and
    // carried into the next call.
    void chainTo (int chain) { rows = kiv::chainReaction (chain, rows, before); }

    void expectRow (int r, int mode, int chan, int event)
    {
        const auto& row = rows[static_cast<size_t> (r - 1)];
        EXPECT_EQ (row.direction, mode) << "row " << r;
        EXPECT_EQ (row.chan, chan) << "row " << r;
        EXPECT_EQ (row.sound, event) << "row " << r;
    }
};

TEST_F (ChainReaction, ChainAllThenSeparateRestoresFollowers)
{
    chainTo (3);
    expectRow (1, 7, 1, 1);
    expectRow (2, 7, 1, 1);
    expectRow (3, 7, 1, 1);
    // The flag stands for a follower's channel and event. The leader gives up neither, so it stays
    // false there even though a direction may be remembered.
    EXPECT_FALSE (before[0].saved);
    EXPECT_TRUE (before[1].saved);
    EXPECT_TRUE (before[2].saved);

    chainTo (0);
    expectRow (1, 1, 1, 1);
    expectRow (2, 2, 2, 17); // each row's own direction comes back too
    expectRow (3, 3, 3, 20);
    for (const auto& b : before)
        EXPECT_TRUE (b.empty());
}

// Row 2 must get back 2 and 17 before it leads; otherwise row 3 would be handed row 1's values at
// second hand.
TEST_F (ChainReaction, FollowerBecomingLeaderGetsItsOwnBack)
{
    chainTo (1);
    expectRow (2, 7, 1, 1);
    expectRow (3, 3, 3, 20); // outside the chain: untouched

    chainTo (2);
    expectRow (1, 1, 1, 1); // left the chain: Chain becomes Forward
    expectRow (2, 7, 2, 17);
    expectRow (3, 7, 2, 17);
    EXPECT_FALSE (before[1].saved);
    ASSERT_TRUE (before[2].saved);
    EXPECT_EQ (before[2].chan, 3);
    EXPECT_EQ (before[2].event, 20);
}

TEST_F (ChainReaction, SavedValuesSurviveRepeatedChaining)
{
    chainTo (1);
    chainTo (3); // row 2 already saved: keeps its own values, not the leader's copy
    chainTo (0);
    expectRow (2, 2, 2, 17);
    expectRow (3, 3, 3, 20);
}

// A leader's 0 in channel or event holds back that one value only; the other is still passed on.
TEST_F (ChainReaction, LeaderKeepingDeviceSettingPassesNothingOn)
{
    rows[0].chan = 0;
    chainTo (1);
    expectRow (2, 7, 2, 1); // own channel kept, leader's event taken

    rows[0] = { 1, 4, 0 };
    // Already in Chain with nothing remembered, so row 2 starts as a member whose earlier settings
    // are unknown.
    rows[1] = { 7, 2, 17 };
    before = {};
    chainTo (1);
    expectRow (2, 7, 4, 17);
}

TEST_F (ChainReaction, OtherModesOfUnchainedRowsStay)
{
    rows[2].direction = 5;
    chainTo (1);
    chainTo (0);
    expectRow (1, 1, 1, 1);
    expectRow (3, 5, 3, 20);
}

TEST_F (ChainReaction, EveryMemberGetsItsOwnDirectionBack)
{
    rows[0].direction = kiv::Backward;
    rows[1].direction = kiv::Bounce;
    rows[2].direction = kiv::KeepDirection;

    chainTo (1);
    chainTo (3); // row 3 joins later; rows 1 and 2 keep what they had before the first chain
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ (rows[(size_t) (r - 1)].direction, kiv::ChainDirection) << "row " << r;

    chainTo (2); // row 1 leaves, rows 2 and 3 stay in
    expectRow (1, kiv::Backward, 1, 1);
    EXPECT_EQ (rows[1].direction, kiv::ChainDirection);

    chainTo (0);
    expectRow (2, kiv::Bounce, 2, 17);
    expectRow (3, kiv::KeepDirection, 3, 20);
    for (const auto& b : before)
        EXPECT_TRUE (b.empty());
}

TEST_F (ChainReaction, ADirectionChosenWhileChainedIsKept)
{
    rows[1].direction = kiv::Bounce;
    chainTo (1);
    rows[1].direction = kiv::PlayOnce; // the user picked another direction for the member
    chainTo (0);
    expectRow (2, kiv::PlayOnce, 2, 17);
    EXPECT_TRUE (before[1].empty());

    rows[0].direction = kiv::ChainDirection; // Chain picked by hand outside any chain
    chainTo (2);
    chainTo (0);
    expectRow (1, kiv::Forward, 1, 1);
}

TEST_F (ChainReaction, UnknownIndexActsAsSeparate)
{
    chainTo (3);
    chainTo (9);
    expectRow (2, 2, 2, 17);
    expectRow (3, 3, 3, 20);
}
} // namespace
