// What the listening costs the MIDI input thread per answer, in the heaviest playing the
// KIV can make: every row answering every step at 2 pulses a step, 300 BPM, knobs turned
// while it plays, and the input thread held now and then as a busy machine holds it. The
// analysis runs in simulated time (no threads), each answer timed alone: its p50, p99 and
// worst, and the input thread's share of a core over the time the device played.
//
// A machine's speed moves these figures, so a reference measured in the same run stands
// beside them: sorting 64 doubles, a cost of the same order as one answer's.

#include "support/ListeningSimulation.h"

#include "device/Chain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

using namespace kiv;
using Kiv = emulation::EmulatedKiv;

namespace
{
double referenceNs()
{
    std::mt19937 rng (1);
    std::vector<double> data (64), scratch (64);
    for (auto& d : data)
        d = std::uniform_real_distribution<double> (0.0, 1.0) (rng);
    std::vector<double> times;
    for (int i = 0; i < 20000; ++i)
    {
        scratch = data;
        const auto from = std::chrono::steady_clock::now();
        std::sort (scratch.begin(), scratch.end());
        times.push_back (
            (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - from)
                .count());
        benchmark::DoNotOptimize (scratch.data());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void heaviestPlaying (benchmark::State& state)
{
    const int chain = (int) state.range (0);
    for (auto _ : state)
    {
        std::vector<double> costs;
        costs.reserve (1 << 16);
        double playedMs = 0.0;
        for (uint32_t seed = 1; seed <= 4; ++seed)
        {
            test::ListeningSimulation s (seed);
            s.bpm = 300.0;
            s.knobTurnsPerBar = 3.0;
            s.holdInput (1000.0, 2000.0, 20.0, 60.0);
            s.setAllKnobsAtRandom();
            const int sounds[] { 2, 26, 11 };
            const int directions[] { Forward, Bounce, Backward };
            for (int r = 1; r <= 3; ++r)
            {
                Kiv::RowSettings row;
                row.channel = r;
                row.sound = sounds[r - 1];
                row.direction = directions[r - 1];
                row.pulsesPerStep = 2;
                s.setRow (r, row);
            }
            s.setChain (chain);
            s.answerCostsNs = &costs;
            s.run (32.0);
            playedMs += 32.0 * 4.0 * 60000.0 / s.bpm;
        }
        std::sort (costs.begin(), costs.end());
        const auto at = [&] (double q) { return costs[(size_t) ((double) (costs.size() - 1) * q)] / 1000.0; };
        const double total = std::accumulate (costs.begin(), costs.end(), 0.0) / 1.0e6;
        const double reference = referenceNs() / 1000.0;
        std::printf ("\n%s: %zu answers; per answer p50 %.1f us, p99 %.1f us, worst %.1f us; "
                     "the input thread %.3f %% of a core; reference (sorting 64 doubles) %.2f us, "
                     "p99 / reference %.1f\n",
                     chain == 0 ? "three rows" : "a chain of rows 1 and 2 beside row 3", costs.size(), at (0.5),
                     at (0.99), costs.back() / 1000.0, 100.0 * total / playedMs, reference, at (0.99) / reference);
        state.counters["p99_us"] = at (0.99);
        state.counters["core_percent"] = 100.0 * total / playedMs;
    }
}
} // namespace

BENCHMARK (heaviestPlaying)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
