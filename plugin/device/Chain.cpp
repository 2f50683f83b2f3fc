#include "device/Chain.h"
#include "device/DeviceFacts.h"
#include "device/StepWindow.h"

#include <algorithm>

namespace kiv
{
const std::vector<int>& chainRows (int chain)
{
    // Built once under the function-local static guard, then only read, so the clock,
    // input and message threads may all call this.
    static const std::array<std::vector<int>, 4> table { std::vector<int> {}, std::vector<int> { 1, 2 },
                                                         std::vector<int> { 2, 3 }, std::vector<int> { 1, 2, 3 } };
    static const std::vector<int> none;

    if (chain < 0 || chain >= static_cast<int> (table.size()))
        return none;

    return table[static_cast<size_t> (chain)];
}

bool inChain (int chain, int row)
{
    const auto& rows = chainRows (chain);
    return std::find (rows.begin(), rows.end(), row) != rows.end();
}

int slotOf (int chain, int row) { return inChain (chain, row) ? chainSlot : row - 1; }

EuclidPattern euclidPattern (int hits, int rot, int first, int last)
{
    EuclidPattern p;
    const auto window = clampedStepWindow (first, last);
    p.lo = window.lo;
    p.hi = window.hi;

    if (hits <= 0)
        return p;

    p.active = true;
    const int n = p.hi - p.lo + 1;
    const int k = std::min (hits, n);
    const int r = ((rot % n) + n) % n;

    // Position j gets a hit when j·k wraps past a multiple of n: the hits land as
    // evenly as integers allow, starting with one at j = 0. Rotating moves the
    // pattern r steps later within the window.
    for (int i = 0; i < n; ++i)
    {
        const int j = ((i - r) % n + n) % n;
        p.on[static_cast<size_t> (i)] = (j * k) % n < k;
    }

    return p;
}

std::array<ChainRowSettings, 3> chainReaction (int chain, const std::array<ChainRowSettings, 3>& current,
                                               std::array<BeforeChain, 3>& before)
{
    const auto& rows = chainRows (chain);
    auto result = current;

    auto positionOf = [&rows] (int row) {
        const auto it = std::find (rows.begin(), rows.end(), row);
        return it == rows.end() ? -1 : static_cast<int> (it - rows.begin());
    };

    for (int r = 1; r <= 3; ++r)
    {
        auto& row = result[static_cast<size_t> (r - 1)];
        auto& saved = before[static_cast<size_t> (r - 1)];
        const int position = positionOf (r);

        // A member keeps its own direction aside the first time the chain takes it; a row
        // that leaves gets it back, unless the user gave it another direction meanwhile.
        if (position >= 0)
        {
            if (row.direction != ChainDirection && ! saved.keepsDirection())
                saved.direction = row.direction;
            row.direction = ChainDirection;
        }
        else
        {
            if (row.direction == ChainDirection)
                row.direction = saved.keepsDirection() ? saved.direction : static_cast<int> (Forward);
            saved.direction = BeforeChain::noDirection;
        }

        // A follower keeps its own channel and sound aside the first time it follows;
        // a row that leads or plays alone gets them back.
        if (position >= 1)
        {
            if (! saved.saved)
            {
                saved.saved = true;
                saved.chan = row.chan;
                saved.event = row.sound;
            }
        }
        else if (saved.saved)
        {
            row.chan = saved.chan;
            row.sound = saved.event;
            saved.saved = false;
            saved.chan = saved.event = 0;
        }
    }

    if (rows.size() >= 2)
    {
        const auto& leader = result[static_cast<size_t> (rows.front() - 1)];

        for (size_t i = 1; i < rows.size(); ++i)
        {
            auto& follower = result[static_cast<size_t> (rows[i] - 1)];

            // A leader that keeps the device's own channel or sound has nothing to pass on.
            if (leader.chan > 0)
                follower.chan = leader.chan;

            if (leader.sound > 0)
                follower.sound = leader.sound;
        }
    }

    return result;
}
} // namespace kiv
