// The listening against the emulated KIV in simulated time, scenario by scenario, each over
// many seeds: single rows and chains in every direction, windows of one, two and sixteen
// steps, Euclidean patterns, step lengths of 2 to 24 pulses, every kind of sound, knobs
// turned while it plays, edits while it plays under both ways the device may keep its
// place, and a busy machine that holds the input thread back. No run may end with the
// panel showing anything but what the KIV plays.
//
// The suite runs a few seeds of each; KIV_SCENARIO_RUNS=128 runs that many of each, and
// prints per scenario the runs that ended wrong and the bars until agreement
// (scripts/listening-sweep; docs/measurements.md quotes it).

#include "support/ListeningSimulation.h"

#include "device/Chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kiv;
using kiv::test::ListeningSimulation;
using Kiv = emulation::EmulatedKiv;
using Model = Kiv::WalkModel;

namespace
{
constexpr int stepLengths[] { 2, 3, 4, 6, 8, 12, 16, 24 };
constexpr int directions[] { Forward, Backward, Bounce, BounceNoRepeat };

int pick (std::mt19937& rng, int from, int to) { return from + (int) (rng() % (unsigned) (to - from + 1)); }

template <typename T, size_t n>
T oneOf (std::mt19937& rng, const T (&choices)[n])
{
    return choices[rng() % n];
}

/** Any sound the device plays: notes over one to five octaves, bends, programs, controllers. */
int anySound (std::mt19937& rng)
{
    const int kinds[] { 1, 2, 3, 5, 8, 11, 12, 13, 14, 17, 26, 48 };
    return oneOf (rng, kinds);
}

Kiv::RowSettings anyRow (ListeningSimulation& s, int r)
{
    Kiv::RowSettings row;
    row.channel = r;
    row.sound = anySound (s.rng);
    row.direction = oneOf (s.rng, directions);
    row.first = pick (s.rng, 1, 16);
    row.last = pick (s.rng, 1, 16);
    row.pulsesPerStep = oneOf (s.rng, stepLengths);
    return row;
}

void common (ListeningSimulation& s)
{
    s.bpm = pick (s.rng, 80, 200);
    s.knobTurnsPerBar = 3.0;
    s.setAllKnobsAtRandom();
}

void euclid (Kiv::RowSettings& row, int hits, int rotation)
{
    const auto p = euclidPattern (hits, rotation, row.first, row.last);
    row.steps.fill (false);
    for (int s = p.lo; s <= p.hi; ++s)
        row.steps[(size_t) s - 1] = p.on[(size_t) (s - p.lo)];
}

/** A direction edit of row 1 at `bar`, pushed to the plug-in and sent to the device. */
void directionAt (ListeningSimulation& s, double bar, int direction)
{
    s.editAt (
        bar, [direction] (TrackerConfig& c) { c.mode[0] = direction; },
        [direction] (Kiv& k) {
        auto row = k.row (1);
        row.direction = direction;
        k.setRow (1, row);
        });
}

void windowAt (ListeningSimulation& s, double bar, int first, int last)
{
    s.editAt (
        bar,
        [first, last] (TrackerConfig& c) {
        c.first[0] = first;
        c.last[0] = last;
        },
        [first, last] (Kiv& k) {
        auto row = k.row (1);
        row.first = first;
        row.last = last;
        k.setRow (1, row);
    });
}

/** The chain the plug-in's chain rule makes: members walk as one at the leader's length,
    followers with the leader's channel and sound; leaving, a row walks forward and a
    follower gets its own channel and sound back. */
void chainAt (ListeningSimulation& s, double bar, int chain)
{
    struct Own
    {
        int chan[3] { 1, 2, 3 }, sound[3] {};
    };
    auto own = std::make_shared<Own>();
    for (int r = 0; r < 3; ++r)
        own->sound[r] = s.kiv.row (r + 1).sound;
    auto apply = [chain, own] (int r, int& direction, int& channel, int& sound, int leaderChannel, int leaderSound) {
        const auto& list = chainRows (chain);
        const bool member = std::find (list.begin(), list.end(), r) != list.end();
        if (member)
        {
            direction = ChainDirection;
            channel = leaderChannel;
            sound = leaderSound;
            return;
        }
        if (direction == ChainDirection)
            direction = Forward;
        channel = own->chan[r - 1];
        sound = own->sound[r - 1];
    };
    auto plugin = [chain, apply] (TrackerConfig& c) {
        const int leader = chainRows (chain).empty() ? 1 : chainRows (chain).front();
        const int leaderChannel = c.chan[leader - 1], leaderSound = c.event[leader - 1];
        for (int r = 1; r <= 3; ++r)
            apply (r, c.mode[r - 1], c.chan[r - 1], c.event[r - 1], leaderChannel, leaderSound);
        c.chain = chain;
    };
    auto device = [chain, apply] (Kiv& k) {
        const int leader = chainRows (chain).empty() ? 1 : chainRows (chain).front();
        const auto lead = k.row (leader);
        for (int r = 1; r <= 3; ++r)
        {
            auto row = k.row (r);
            apply (r, row.direction, row.channel, row.sound, lead.channel, lead.sound);
            k.setRow (r, row);
        }
    };
    s.editAt (bar, plugin, device);
}

/** A row whose direction is edited twice while it plays, against a KIV of this model. */
std::function<void (ListeningSimulation&)> directionsEdited (Model model)
{
    return [model] (ListeningSimulation& s) {
        common (s);
        s.kiv.setWalkModel (model);
        s.onlyRow (anyRow (s, 1));
        directionAt (s, 3.3, oneOf (s.rng, directions));
        directionAt (s, 6.6, oneOf (s.rng, directions));
    };
}

struct Scenario
{
    const char* name;
    std::function<void (ListeningSimulation&)> setUp;
    /** Still open: its runs are measured and printed, but do not fail the suite yet. */
    bool open = false;
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all {
        { "a row in any direction",
          [] (ListeningSimulation& s) {
        common (s);
        s.onlyRow (anyRow (s, 1));
         } },
        { "windows of one and two steps",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        row.last = std::min (16, row.first + pick (s.rng, 0, 1));
        s.onlyRow (row);
         } },
        { "sixteen steps of two-octave notes",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        row.first = 1;
        row.last = 16;
        row.sound = 2;
        s.onlyRow (row);
         } },
        { "Euclidean patterns",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        euclid (row, pick (s.rng, 1, 15), pick (s.rng, 0, 15));
        s.onlyRow (row);
         } },
        { "three rows and a chain",
          [] (ListeningSimulation& s) {
        common (s);
        for (int r = 1; r <= 3; ++r)
            s.setRow (r, anyRow (s, r));
        s.setChain (pick (s.rng, 1, 3));
         } },
        { "the input thread held 20-60 ms every 1-2 s",
          [] (ListeningSimulation& s) {
        common (s);
        s.holdInput (1000.0, 2000.0, 20.0, 60.0);
        auto row = anyRow (s, 1);
        if (s.rng() % 2 == 0)
            euclid (row, pick (s.rng, 3, 12), pick (s.rng, 0, 3));
        s.onlyRow (row);
         } },
        { "answers bunched (5-15 ms holds every 0.2-0.5 s)",
          [] (ListeningSimulation& s) {
        common (s);
        s.holdInput (200.0, 500.0, 5.0, 15.0);
        for (int r = 1; r <= 3; ++r)
            s.setRow (r, anyRow (s, r));
         } },
        { "an eighth-note row held 50 ms once a second",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        row.pulsesPerStep = 12;
        s.onlyRow (row);
        s.holdInput (1000.0, 1000.0, 50.0, 50.0);
         } },
        { "Euclid 9 held 45 ms every 2 s",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        row.first = 1;
        row.last = 16;
        euclid (row, 9, 0);
        s.onlyRow (row);
        s.holdInput (2000.0, 2000.0, 45.0, 45.0);
         } },
        { "directions edited, the KIV counting from the Start", directionsEdited (Model::CountsFromStart) },
        { "directions edited, the KIV walking on", directionsEdited (Model::WalksOn) },
        // From a window over every step, so that what the steps play is known: a window
        // widened onto steps never heard, none muted, leaves nothing to tell the ways apart.
        { "windows edited, either way",
          [] (ListeningSimulation& s) {
        common (s);
        if (s.rng() % 2 == 0)
            s.kiv.setWalkModel (Model::WalksOn);
        auto row = anyRow (s, 1);
        row.first = 1;
        row.last = 16;
        s.onlyRow (row);
        // At least four steps: two steps alike would leave the place in doubt.
        const int first = pick (s.rng, 1, 13), second = pick (s.rng, 1, 13);
        windowAt (s, 3.4, first, pick (s.rng, first + 3, 16));
        windowAt (s, 6.7, pick (s.rng, second + 3, 16), second);
         } },
        { "steps muted while it plays",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        s.onlyRow (row);
        const int hits = pick (s.rng, 2, 12);
        s.editAt (
            3.5,
            [row, hits] (TrackerConfig& c) {
            auto r = row;
            euclid (r, hits, 0);
            c.steps[0] = 0;
            for (int k = 0; k < 16; ++k)
                if (r.steps[(size_t) k])
                    c.steps[0] = (uint16_t) (c.steps[0] | 1u << k);
            },
            [hits] (Kiv& k) {
            auto r = k.row (1);
            euclid (r, hits, 0);
            k.setRow (1, r);
        });
         } },
        { "rows chained and separated, either way",
          [] (ListeningSimulation& s) {
        common (s);
        if (s.rng() % 2 == 0)
            s.kiv.setWalkModel (Model::WalksOn);
        for (int r = 1; r <= 3; ++r)
            s.setRow (r, anyRow (s, r));
        chainAt (s, 3.2, pick (s.rng, 1, 3));
        chainAt (s, 6.5, 0);
         } },
        // The send port closed for a while, or the clock handed to the host and back: the
        // KIV missed some of our pulses and goes on from where it was, its steps beginning
        // on other pulses than ours.
        { "the KIV's clock lost for a moment",
          [] (ListeningSimulation& s) {
        common (s);
        for (int r = 1; r <= 3; ++r)
            s.setRow (r, anyRow (s, r));
        const int lost = pick (s.rng, 1, 40);
        s.at (4.3, [lost] (ListeningSimulation& sim, double) {
            sim.loseClock (lost);
            sim.tracker->rows.endEvidence();
        });
         },
          true },
        // Which way a row the plug-in leaves on the KIV's own direction walks shows only in
        // where its muted steps fall, or from what its steps played before.
        { "the direction kept from the KIV, a step muted",
          [] (ListeningSimulation& s) {
        common (s);
        auto row = anyRow (s, 1);
        row.first = pick (s.rng, 1, 8);
        row.last = pick (s.rng, 10, 16);
        // Not the middle step: a window played the other way round mutes it alike.
        int muted = pick (s.rng, row.first, row.last);
        while (2 * muted == row.first + row.last)
            muted = pick (s.rng, row.first, row.last);
        row.steps[(size_t) muted - 1] = false;
        s.onlyRow (row);
        s.config.mode[0] = KeepDirection;
         } },
        { "the direction left to the KIV while it plays",
          [] (ListeningSimulation& s) {
        common (s);
        s.onlyRow (anyRow (s, 1));
        s.editAt (
            4.2, [] (TrackerConfig& c) { c.mode[0] = KeepDirection; }, [] (Kiv&) {});
         } },
        };
    return all;
}

/** KIV_SCENARIO_ONLY="N:SEED" plays only seed SEED of scenario N (from 0), telling every answer. */
bool onlyOne (size_t k, int seed)
{
    const char* named = std::getenv ("KIV_SCENARIO_ONLY");
    if (named == nullptr)
        return true;
    int n = -1, s = -1;
    std::sscanf (named, "%d:%d", &n, &s);
    return (int) k == n && seed == s;
}

int runsPerScenario()
{
    if (const char* named = std::getenv ("KIV_SCENARIO_RUNS"))
        return std::clamp (std::atoi (named), 1, 100000);
    return 24;
}
} // namespace

TEST (ListeningScenarios, NoRunEndsWithThePanelShowingAnotherStepThanTheKiv)
{
    const int runs = runsPerScenario();
    std::printf ("\nscenario | runs | ended wrong | bars until agreement: median / worst\n");
    int wrongRuns = 0;
    for (size_t k = 0; k < scenarios().size(); ++k)
    {
        const auto& scenario = scenarios()[k];
        std::vector<double> bars;
        int wrong = 0;
        std::string firstProblem;
        for (int seed = 1; seed <= runs; ++seed)
        {
            if (! onlyOne (k, seed))
                continue;
            ListeningSimulation sim ((uint32_t) (seed * 7919 + (int) k * 104729));
            scenario.setUp (sim);
            sim.verbose = std::getenv ("KIV_SCENARIO_ONLY") != nullptr;
            if (sim.verbose)
            {
                for (int r = 1; r <= 3; ++r)
                {
                    const auto row = sim.kiv.row (r);
                    std::printf ("row %d: %d..%d direction %d sound %d channel %d pulses %d%s, %.0f BPM\n", r,
                                 row.first, row.last, row.direction, row.sound, row.channel, row.pulsesPerStep,
                                 row.on ? "" : " off", sim.bpm);
                }
            }
            const auto outcome = sim.run (12.0);
            if (sim.verbose)
                for (int r = 1; r <= 3; ++r)
                {
                    const auto heard = sim.tracker->heardRow (r - 1);
                    std::printf ("row %d shows:", r);
                    for (int st = 1; st <= 16; ++st)
                        std::printf (" %d/%d", (int) std::lround (heard.value[(size_t) st - 1] * 127.0f),
                                     sim.kiv.knob (r, st));
                    std::printf ("\n");
                }
            if (sim.verbose)
                for (int slot = 0; slot < 4; ++slot)
                    if (const auto* w = sim.analysis->listening().slot (slot).shown())
                    {
                        std::printf ("slot %d shown walk knows:", slot);
                        for (int r = 0; r < 3; ++r)
                            for (int st = 0; st < 16; ++st)
                                if (w->bytes[(size_t) r][(size_t) st] >= 0)
                                    std::printf (" r%ds%d=%d", r + 1, st + 1, w->bytes[(size_t) r][(size_t) st] & 0x7F);
                        std::printf ("\n");
                    }
            bars.push_back (outcome.barsToAgree);
            if (outcome.endsWrong)
            {
                ++wrong;
                if (firstProblem.empty())
                    firstProblem = "seed " + std::to_string (seed) + ": " + outcome.problem;
            }
        }
        if (bars.empty())
            continue;
        std::sort (bars.begin(), bars.end());
        std::printf ("%s%s | %d | %d | %.2f / %.2f%s%s\n", scenario.name, scenario.open ? " (open)" : "", runs, wrong,
                     bars[bars.size() / 2], bars.back(),
                     firstProblem.empty() ? "" : " | first: ", firstProblem.c_str());
        if (! scenario.open)
        {
            EXPECT_EQ (wrong, 0) << scenario.name << ": " << firstProblem;
        }
        wrongRuns += wrong;
    }
    std::printf ("runs that ended wrong: %d of %d\n", wrongRuns, runs * (int) scenarios().size());
}
