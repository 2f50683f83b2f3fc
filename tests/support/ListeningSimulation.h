#pragma once

#include "device/Tracker.h"
#include "emulation/EmulatedKiv.h"
#include "midi/IncomingAnalysis.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kiv::test
{
/** The listening road in simulated time, without a thread: our clock books its pulses in
    the tracker's ring and plays them to an emulated KIV, whose answers reach the input
    analysis a little later, or all at once at the end of a hold of the input thread, as a
    busy machine delivers them. Edits push new row settings to the tracker and reach the
    device a few milliseconds later, as the sender sends them.

    After every pulse it compares what the plug-in shows (each followed row's step length
    and playhead) with what the device does; at the end, each step's knob value on the
    steps that played after their knob was last turned. */
class ListeningSimulation
{
public:
    using Kiv = emulation::EmulatedKiv;

    explicit ListeningSimulation (uint32_t seed);

    std::mt19937 rng;
    Kiv kiv;
    std::unique_ptr<Tracker> tracker = std::make_unique<Tracker>();
    std::unique_ptr<IncomingAnalysis> analysis = std::make_unique<IncomingAnalysis> (*tracker);

    //==============================================================================
    // Before run(): the rows, set alike on the device and in the plug-in's settings.
    double bpm = 120.0;
    double latencyFromMs = 1.2, latencyToMs = 1.7;     ///< how late the device's answers reach us
    double holdEveryFromMs = 0.0, holdEveryToMs = 0.0; ///< the input thread held this often (0: never)
    double holdFromMs = 20.0, holdToMs = 60.0;         ///< for this long
    double knobTurnsPerBar = 0.0;
    bool verbose = false; ///< prints every answer and disagreement
    /** When set, the time each answer took the input analysis, in ns (reserve it first:
        timing must not allocate between answers). */
    std::vector<double>* answerCostsNs = nullptr;
    /** Called with true just before the input analysis takes an answer, false after. */
    std::function<void (bool)> analysing;

    /** Sets row r (1..3) alike on the device and in the plug-in's settings. */
    void setRow (int r, const Kiv::RowSettings& row);
    /** Row 1 plays `row`; rows 2 and 3 are switched off. */
    void onlyRow (const Kiv::RowSettings& row);
    /** Chains rows the way the plug-in's chain rule does (0 separate .. 3 all). */
    void setChain (int chain);
    void setAllKnobsAtRandom();

    /** At bar `bar` (from the Start), the plug-in's settings change as `edit` says and
        the device takes the change a moment later. */
    void editAt (double bar, std::function<void (TrackerConfig&)> plugin, std::function<void (Kiv&)> device);
    /** The input thread is held for `fromMs` to `toMs` every `everyFromMs` to `everyToMs`. */
    void holdInput (double everyFromMs, double everyToMs, double fromMs, double toMs);
    /** The next `pulses` pulses go out without reaching the KIV (a port closed, the clock
        handed to the host), and what the KIV did until then no longer vouches for it. */
    void loseClock (int pulses) { lostPulses = pulses; }
    /** At bar `bar`, something happens to the device or our side (no settings pushed). */
    void at (double bar, std::function<void (ListeningSimulation&, double nowMs)> action);

    //==============================================================================
    struct Outcome
    {
        bool endsWrong = false;
        int learnedAt = -1;        ///< the pulse from which every followed row's step length was learned
        int wrongAfterLearned = 0; ///< pulses after that on which the panel showed another step
        double barsToAgree = 0.0;  ///< from the last edit (or the Start) until the plug-in agreed for good
        std::string problem;       ///< the last disagreement, worded
    };

    /** Plays `bars` bars from a Start and judges what the plug-in showed. */
    Outcome run (double bars);

    TrackerConfig config;

private:
    struct Delivery
    {
        std::vector<uint8_t> bytes;
        double atMs;
    };
    struct Timed
    {
        double atMs;
        std::function<void (double)> action;
    };

    void deliverUntil (double ms);
    void runTimed (double ms);
    void push (double nowMs);
    bool sounds (const std::vector<int>& rows) const;
    std::string disagreement (int64_t pulse);
    std::string knobDisagreement();

    std::vector<Delivery> inbox;
    size_t inboxNext = 0;
    std::vector<Timed> timed;
    double holdStartMs = -1.0, holdEndMs = -1.0, nextHoldMs = 0.0;
    double startMs = 1000.0, lastEventMs = 1000.0, inputAtMs = 0.0;
    int64_t newestPulse = -1;
    int lostPulses = 0;
    int64_t soundedAt[3][16] {};
    int64_t turnedAt[3][16] {};
};
} // namespace kiv::test
