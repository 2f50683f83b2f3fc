#include "device/RowSettings.h"

#include "device/Chain.h"
#include "device/DeviceFacts.h"

#include <algorithm>

namespace kiv
{
bool TrackerConfig::rowSends (int r) const noexcept { return chan[r] >= 1 && ! soundSteersRowOne (event[r]); }

int TrackerConfig::slotOf (int r) const { return kiv::slotOf (chain, r + 1); }

bool TrackerConfig::rowFollowable (int r) const
{
    return rowSends (r) && (inChain (chain, r + 1) || playheadFollowsClock (mode[r]));
}

bool TrackerConfig::operator== (const TrackerConfig& other) const
{
    for (int r = 0; r < 3; ++r)
        if (first[r] != other.first[r] || last[r] != other.last[r] || mode[r] != other.mode[r]
            || chan[r] != other.chan[r] || event[r] != other.event[r] || on[r] != other.on[r]
            || steps[r] != other.steps[r])
            return false;

    return chain == other.chain;
}

RowSettings::RowSettings()
{
    // Before C++20 a default-constructed atomic holds no value.
    for (int r = 0; r < 3; ++r)
    {
        forgetAsked[r].store (0);
        forgetDone[r].store (0);
    }
}

void RowSettings::push (const TrackerConfig& c, int32_t run, int64_t afterTick)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A row that joins or leaves a chain is walked by another slot from now on; a row
    // the chain leaves alone keeps what it learned.
    for (int r = 1; r <= 3; ++r)
    {
        const int i = r - 1;
        const bool soundChanged = c.chan[i] != settings.chan[i] || c.event[i] != settings.event[i];
        const bool chainChanged = c.chain != settings.chain && (inChain (settings.chain, r) || inChain (c.chain, r));
        if (soundChanged || chainChanged)
            forget (r);
    }
    settings = c;
    pushed.run = run;
    pushed.afterTick = afterTick;
}

void RowSettings::forget (int r)
{
    if (r >= 1 && r <= 3)
        forgetAsked[r - 1].fetch_add (1);
}

void RowSettings::forgetAll()
{
    // Under the lock, as a push: the input thread sees the request no later than the
    // settings it came with.
    const std::lock_guard<std::mutex> lock (mutex);
    for (int r = 1; r <= 3; ++r)
        forget (r);
}

void RowSettings::endEvidence (bool deviceIgnoresSettings)
{
    const std::lock_guard<std::mutex> lock (mutex);
    ++pushed.evidenceEnded;
    pushed.deviceIgnores = deviceIgnoresSettings;
}

bool RowSettings::forgetting (int slot) const noexcept
{
    auto waiting = [this] (int i) { return forgetAsked[i].load() != forgetDone[i].load(); };
    if (slot >= 0 && slot < 3)
        return waiting (slot);
    return slot == chainSlot && (waiting (0) || waiting (1) || waiting (2));
}

int RowSettings::forgetRequests (int row) const noexcept { return row >= 0 && row < 3 ? forgetAsked[row].load() : 0; }
} // namespace kiv
