/*
 * Keeps learned grids, step values and channel signatures in separate atomics, stored one field at
 * a time. Writes that touch step data, or that change a channel's signature, also raise a
 * generation counter, which a reader compares with the one it last saw to know when to copy a row
 * again. Grids all go through publishPlacement, which raises no generation. An index out of range
 * is ignored on writing and gives defaults on reading.
 */
#include "device/HeardRows.h"

#include <cstddef>

namespace kiv
{
HeardRows::HeardRows()
{
    // Before C++20 a default-constructed atomic holds no value, so every one is set here.
    for (int s = 0; s < 4; ++s)
    {
        periods[s].store (0);
        anchors[s].store (0);
        shifts[s].store (0);
        changesAt[s].store (0);
        directions[s].store (0);
        for (int k = 0; k < 2; ++k)
        {
            beforeRows[s][k].store (-1);
            beforeSteps[s][k].store (0);
        }
    }

    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 16; ++k)
        {
            // Zero is a real knob value, so -1 has to stand for a step not heard.
            stepValue[r][k].store (-1.0f);
            stepData1[r][k].store (0);
            stepData2[r][k].store (0);
        }

        lastKind[r].store (0);
        lastSteps[r].store (0);
        valueSeen[r].store (false);
        generations[r].store (0);
    }

    for (auto& kind : channelKinds)
        kind.store (0);
    for (auto& count : channelCounts)
        count.store (0);
}

// Goes out as a whole Placement with the other fields at their defaults, so a new grid also wipes
// the last edit: changeAt and direction return to 0 and both before rows to -1.
void HeardRows::publishGrid (int slot, int64_t period, int64_t anchor, int64_t shift) noexcept
{
    if (! validSlot (slot))
        return;
    Placement p;
    p.period = period;
    p.anchor = anchor;
    p.shift = shift;
    publishPlacement (slot, p);
}

void HeardRows::publishPlacement (int slot, const Placement& p) noexcept
{
    if (! validSlot (slot))
        return;
    periods[slot].store (p.period);
    anchors[slot].store (p.anchor);
    shifts[slot].store (p.shift);
    changesAt[slot].store (p.changeAt);
    directions[slot].store (p.direction);
    for (int k = 0; k < 2; ++k)
    {
        beforeRows[slot][k].store (p.beforeRow[k]);
        beforeSteps[slot][k].store (p.beforeStep[k]);
    }
}

Placement HeardRows::placement (int slot) const noexcept
{
    Placement p;
    // The default has period 0, so a bad slot reads like one whose grid is not learned.
    if (! validSlot (slot))
        return p;
    p.period = periods[slot].load();
    p.anchor = anchors[slot].load();
    p.shift = shifts[slot].load();
    p.changeAt = changesAt[slot].load();
    p.direction = directions[slot].load();
    for (int k = 0; k < 2; ++k)
    {
        p.beforeRow[k] = beforeRows[slot][k].load();
        p.beforeStep[k] = beforeSteps[slot][k].load();
    }
    return p;
}

// Marks only the value; the step's two bytes stay behind, so they mean something only while the
// value is not negative. The last step is cleared only when it is this one: forgetting step 5
// after step 7 played leaves 7 standing.
void HeardRows::forgetStep (int row, int step) noexcept
{
    if (! validRow (row) || step < 1 || step > 16)
        return;
    stepValue[row][step - 1].store (-1.0f);
    if (lastSteps[row].load() == step)
        lastSteps[row].store (0);
    generations[row].fetch_add (1);
}

void HeardRows::recordStep (int row, int step, float value, int data1, int data2, int kind) noexcept
{
    if (! validRow (row) || step < 1 || step > 16)
        return;
    const int s = step - 1;
    // The bytes go in before the value, and row() loads the value first, so a reader that sees
    // this value finds its bytes or newer ones. Turning either order round would let a new value
    // appear with old bytes.
    stepData1[row][s].store (data1);
    stepData2[row][s].store (data2);
    stepValue[row][s].store (value);
    lastKind[row].store (kind);
    lastSteps[row].store (step);
    valueSeen[row].store (true);
    // Raised after the stores above: a reader that loads the generation and then copies the row
    // either gets this step or finds the generation changed next time.
    generations[row].fetch_add (1);
}

// Leaves valueSeen and lastKind alone, so the row still counts as having sent something; forgetRow
// is what clears valueSeen.
void HeardRows::forgetSteps (int row) noexcept
{
    if (! validRow (row))
        return;
    for (auto& v : stepValue[row])
        v.store (-1.0f);

    lastSteps[row].store (0);
    generations[row].fetch_add (1);
}

void HeardRows::forgetRow (int row) noexcept
{
    if (! validRow (row))
        return;

    forgetSteps (row);
    valueSeen[row].store (false);

    // The chain's step length is learned from all its rows together, so forgetting any
    // one row forgets the chain's grid as well.
    publishGrid (row, 0, 0);
    publishGrid (3, 0, 0);
}

void HeardRows::noteChannel (int channel, int signature) noexcept
{
    if (channel < 0 || channel >= 16)
        return;
    // The signature goes in before the count rises, or a reader could meet the new count with the
    // old signature. On a fresh channel the signatures 5, 5, 7 raise the generations at the first
    // and third message, while the count reaches 3.
    const bool changed = channelKinds[channel].exchange (signature) != signature;
    channelCounts[channel].fetch_add (1);
    if (changed)
        for (auto& g : generations)
            g.fetch_add (1);
}

int HeardRows::channelKind (int channel) const noexcept
{
    return channel >= 0 && channel < 16 ? channelKinds[channel].load() : 0;
}

uint32_t HeardRows::channelCount (int channel) const noexcept
{
    return channel >= 0 && channel < 16 ? channelCounts[channel].load() : 0u;
}

RowHeard HeardRows::row (int r) const noexcept
{
    RowHeard out;
    if (! validRow (r))
        return out;

    for (std::size_t k = 0; k < 16; ++k)
    {
        out.value[k] = stepValue[r][k].load();
        out.data1[k] = stepData1[r][k].load();
        out.data2[k] = stepData2[r][k].load();
    }
    out.lastKind = lastKind[r].load();
    out.lastStep = lastSteps[r].load();
    out.valueSeen = valueSeen[r].load();
    return out;
}
} // namespace kiv
