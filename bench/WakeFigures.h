#pragma once

// Figures of a timing run: how late a thread met each due time, where it ran, and how
// much time the virtual machine's host took from each CPU meanwhile. Used by the clock
// benchmark for the clock bytes and for the reference sleepers alike; plain data.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kiv::bench
{
/** One due time met: when it was due, when it happened (both CLOCK_MONOTONIC ms) and
    the CPU it happened on. */
struct Wake
{
    double dueMs = 0.0;
    double atMs = 0.0;
    int cpu = -1;

    double lateUs() const noexcept { return (atMs - dueMs) * 1000.0; }
};

struct Percentiles
{
    size_t n = 0;
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
};

Percentiles percentiles (const std::vector<Wake>& wakes);

/** How many wakes were later than each threshold: a rate of stalls can be compared
    between two threads where two single worst cases can't. */
constexpr std::array<double, 5> stallThresholdsUs { 250.0, 500.0, 1000.0, 2000.0, 5000.0 };
std::array<int, stallThresholdsUs.size()> countLaterThan (const std::vector<Wake>& wakes);

/** Time the virtual machine's host ran something else on each of the machine's CPUs
    so far ("steal" in /proc/stat), in ms; counted in steps of 10 ms. */
std::vector<double> stealMsPerCpu();

/** A stall: a run of consecutive wakes later than a threshold, each late because of the
    same hold-up. */
struct Stall
{
    double fromMs = 0.0; // the first one's due time
    double worstUs = 0.0;
    int wakes = 0;
    int cpu = -1;
};

/** The stalls of a run, worst first. */
std::vector<Stall> stallsOf (const std::vector<Wake>& wakes, double thresholdUs);

/** "4.10 ms late (2 in a row) on CPU 1, 12.345 s in, 162 ms into the system clock's
    second", the time in the run counted from `runStartMs`: stalls that recur at one
    point of the second show up as such. */
std::string describe (const Stall& stall, double runStartMs);
} // namespace kiv::bench
