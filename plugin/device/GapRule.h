#pragma once

#include "device/DeviceFacts.h"
#include "device/RowSettings.h"

#include <array>
#include <cstdint>

namespace kiv
{
/** One row's settings as far as its silences go. */
struct GapRow
{
    bool on = true;
    std::array<bool, 16> steps {}; ///< which steps play
    int direction = Forward, sound = FirstNoteSound, first = 1, last = 16;

    bool operator== (const GapRow& o) const
    {
        return on == o.on && steps == o.steps && direction == o.direction && sound == o.sound && first == o.first
            && last == o.last;
    }
    bool operator!= (const GapRow& o) const { return ! (*this == o); }
};

/** The rows as far as their silences go: a view of the row settings. */
std::array<GapRow, 3> gapRowsOf (const TrackerConfig& settings);

/** The longest the device may stay silent while the host plays: the shortest, over the
    rows that can be followed, of the longest gap between two sounding steps, in ms.
    `periods` are the learned pulses per step of rows 1..3 and the chain (slot 3), 0 when
    not learned (then a quarter note is assumed); `chainForPeriods` is the chain the
    periods were learned under. Negative when no row sounds. Pure. */
double expectedGapMs (const std::array<GapRow, 3>& rows, int chain, const std::array<int64_t, 4>& periods,
                      int chainForPeriods, double bpm);

/** The longest row `row` (1..3) may leave its own messages out while the host plays, in
    ms, on the same assumptions: from one of its sounding steps to its next, in a chain
    round the whole chain. Negative when the row sounds no step or may fall silent for
    good (it plays once, moves on notes, or keeps the device's own direction). Pure. */
double rowSilenceMs (const std::array<GapRow, 3>& rows, int chain, const std::array<int64_t, 4>& periods,
                     int chainForPeriods, double bpm, int row);
} // namespace kiv
