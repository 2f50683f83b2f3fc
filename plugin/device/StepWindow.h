#pragma once

#include <algorithm>

namespace kiv
{
/** The steps a row walks: from the lower of its start and end steps to the higher, the
    device plays the window the same way round whichever of the two is set higher (the
    direction alone says which way it goes).

    Pure value: callable from any thread. */
struct StepWindow
{
    int lo = 1, hi = 16;

    constexpr int length() const noexcept { return hi - lo + 1; }
    constexpr bool contains (int step) const noexcept { return step >= lo && step <= hi; }
};

/** The window of a row with these start and end steps, as they are (see clamped). */
constexpr StepWindow stepWindow (int first, int last) noexcept
{
    return { std::min (first, last), std::max (first, last) };
}

/** The same, with each end brought into 1..16 first: for values nobody checked yet. */
constexpr StepWindow clampedStepWindow (int first, int last) noexcept
{
    return stepWindow (std::clamp (first, 1, 16), std::clamp (last, 1, 16));
}
} // namespace kiv
