#pragma once

#include <array>

namespace kiv::standalone
{
/** Tap tempo: the tempo of the taps the musician has just given.

    The tempo is the mean interval of the current run of taps (up to the last
    `remembered` intervals), from the second tap on. A tap that comes more than
    `forgetAfterMs` after the previous one starts a new run; so does one whose interval
    differs from the run's mean by more than a third, as the musician has changed
    pace, and the run then starts from the previous tap.

    Pure: message thread, "now" passed in.
*/
class TapTempo
{
public:
    static constexpr double forgetAfterMs = 3000.0; ///< 20 BPM
    static constexpr int remembered = 8;

    /** A tap at `nowMs`: the tempo it makes, or 0 when it starts a run. */
    double tap (double nowMs) noexcept;

private:
    double lastMs = -1.0;
    std::array<double, remembered> intervals {};
    int count = 0; ///< intervals in the run, up to `remembered`
    int next = 0;  ///< where the next interval goes
};
} // namespace kiv::standalone
