#pragma once

#include "device/DeviceFacts.h"

#include <array>
#include <vector>

namespace kiv
{
/** The rows of a chain, leader first: 0 none, 1 rows 1 and 2, 2 rows 2 and 3,
    3 rows 1, 2 and 3. Any other index gives the empty list. */
const std::vector<int>& chainRows (int chain);

/** True when row (1..3) is in the chain's list. */
bool inChain (int chain, int row);

/** The slot the input analysis follows the chain in; slots 0..2 are rows 1..3 on their own. */
constexpr int chainSlot = 3;

/** The slot that follows row (1..3) under the chain: the chain's for a member, the row's
    own (row - 1) for any other. */
int slotOf (int chain, int row);

/** The Euclidean pattern over a row's step window: on[i] is step lo + i.
    Only lo..hi are meaningful; hits <= 0 means no pattern (active false). */
struct EuclidPattern
{
    bool active = false;
    int lo = 1, hi = 16;
    std::array<bool, 16> on {};
};

EuclidPattern euclidPattern (int hits, int rot, int first, int last);

/** What a row had of its own before a chain took it over, to give back when it leaves
    the chain: a follower's channel and sound (`saved`), and any member's direction (the
    chain forces Chain on every member, the leader too). */
struct BeforeChain
{
    static constexpr int noDirection = -1;

    bool saved = false; ///< chan and event hold the follower's own channel and sound
    int chan = 0;
    int event = 0;
    int direction = noDirection; ///< the row's own, or noDirection when none is kept

    bool keepsDirection() const noexcept { return direction != noDirection; }
    bool empty() const noexcept { return ! saved && ! keepsDirection(); }
    bool operator== (const BeforeChain& o) const noexcept
    {
        return saved == o.saved && chan == o.chan && event == o.event && direction == o.direction;
    }
};

/** What the chain reaction decides for the three rows (index 0 = row 1). */
struct ChainRowSettings
{
    int direction = Forward, chan = 0, sound = KeepSound;
};

/** The chain reaction to a new "chain" index: forces Chain on every member and keeps
    its own direction in `before`, gives a row that leaves the chain its direction back
    (Forward when none was kept, as for a row set to Chain by hand), saves or restores
    the followers' own channel and sound, and copies the leader's onto the followers.
    Returns the new settings of the three rows. */
std::array<ChainRowSettings, 3> chainReaction (int chain, const std::array<ChainRowSettings, 3>& current,
                                               std::array<BeforeChain, 3>& before);
} // namespace kiv
