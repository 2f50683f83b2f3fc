// What a studio and a musician do to the listening road, one after another: the KIV
// switched off and on, on its own clock and back, unplugged and plugged in, the tempo
// moved, the host stopped, restarted and sent elsewhere in the song, a thread of ours held
// back at a random moment; and while it plays, a row's direction, window, Euclidean hits,
// a muted step, the chain and the row's switch changed. After each, what the plug-in shows
// of the KIV (each row's step length, its playhead and the knob values it plays) must
// agree with the KIV again within two bars, and keep agreeing for a bar in which a thread
// is held back once more. A knob turned on a step that does not play again within those
// two bars (a long chain, a slow bounce over a long window) must show within a bar after
// it has.
//
// The faults come in an order and with lengths drawn from a seed, several seeds, with a KIV
// that counts its steps from the Start and with one that walks on from its step. Seed 3
// changes row 1's Euclidean pattern from every step sounding to every other one while it
// plays; seed 4 chains rows 1 and 2 after the musician has turned knobs, against a KIV
// that starts the chain afresh. At the end the recovery times are printed per kind of
// fault (docs/measurements.md quotes them).
//
// KIV_SOAK_SEEDS=5-24 runs other seeds. In a build configured with -DKIV_LISTENING_TRACE=ON
// a failure prints what the input analysis made of each answer before it, beside what the
// emulated KIV played.

#include "device/Chain.h"
#include "midi/ListeningTrace.h"
#include "support/LiveRig.h"
#include "support/PanelAgreement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

using namespace kiv;
using namespace kiv::test;

namespace kiv::emulation
{
// Names the device model in the test's parameter, as ctest lists it.
void PrintTo (EmulatedKiv::WalkModel m, std::ostream* os)
{
    *os << (m == EmulatedKiv::WalkModel::WalksOn ? "walks on" : "counts from the Start");
}
} // namespace kiv::emulation

namespace
{
enum class Fault
{
    PowerCycle,
    OwnClockAndBack,
    Replug,
    TempoUp,
    TempoDown,
    HostRestart,
    Jump,
    HoldInputThread,
    HoldClockThread,
    HoldMessageThread,
    Direction,
    Window,
    Euclid,
    StepMuted,
    ChainAndSeparate,
    RowOffAndOn
};

const char* nameOf (Fault f)
{
    switch (f)
    {
        case Fault::PowerCycle: return "KIV off and on";
        case Fault::OwnClockAndBack: return "KIV on its own clock and back";
        case Fault::Replug: return "MIDI interface unplugged and plugged in";
        case Fault::TempoUp: return "tempo up";
        case Fault::TempoDown: return "tempo down";
        case Fault::HostRestart: return "host stopped and restarted";
        case Fault::Jump: return "host jumps in the song";
        case Fault::HoldInputThread: return "input thread held 20-50 ms";
        case Fault::HoldClockThread: return "clock thread held 20-50 ms";
        case Fault::HoldMessageThread: return "message thread held 20-50 ms";
        case Fault::Direction: return "a row's direction changed";
        case Fault::Window: return "a row's window changed";
        case Fault::Euclid: return "row 1's Euclidean hits and rotation changed";
        case Fault::StepMuted: return "a step muted or unmuted";
        case Fault::ChainAndSeparate: return "rows 1 and 2 chained, then separate";
        case Fault::RowOffAndOn: return "a row switched off and on";
    }
    return "?";
}

const std::vector<Fault> allFaults { Fault::PowerCycle,      Fault::OwnClockAndBack, Fault::Replug,
                                     Fault::TempoUp,         Fault::TempoDown,       Fault::HostRestart,
                                     Fault::Jump,            Fault::HoldInputThread, Fault::HoldClockThread,
                                     Fault::HoldMessageThread, Fault::Direction,     Fault::Window,
                                     Fault::Euclid,          Fault::StepMuted,       Fault::ChainAndSeparate,
                                     Fault::RowOffAndOn };

using Model = EmulatedKiv::WalkModel;
const char* nameOf (Model m) { return m == Model::WalksOn ? "walks on" : "counts from the Start"; }

/** Recovery times in bars, per kind of fault and device, over every seed run in this
    process: until the step lengths and playheads agree, and until the knob values turned
    at the fault show as well. */
struct Recoveries
{
    using Key = std::pair<Fault, Model>;
    std::mutex lock;
    std::map<Key, std::vector<double>> heads, knobs;

    void add (Key k, double headBars, double knobBars)
    {
        std::lock_guard<std::mutex> l (lock);
        heads[k].push_back (headBars);
        knobs[k].push_back (knobBars);
    }
};

Recoveries& recoveries()
{
    static Recoveries r;
    return r;
}

class ListeningSoak : public LiveRig, public ::testing::WithParamInterface<std::tuple<uint32_t, Model>>
{
public:
    static void TearDownTestSuite()
    {
        auto& r = recoveries();
        std::lock_guard<std::mutex> l (r.lock);
        auto medianAndWorst = [] (std::vector<double> v) {
            std::sort (v.begin(), v.end());
            char text[32];
            std::snprintf (text, sizeof (text), "%.2f / %.2f", v[v.size() / 2], v.back());
            return std::string (text);
        };
        std::cout << "\nrecovery after each kind of fault, in bars, median / worst:\n"
                  << "  fault | KIV | faults | lengths and playheads | and the knobs turned at the fault\n";
        for (auto f : allFaults)
            for (auto m : { Model::CountsFromStart, Model::WalksOn })
                if (! r.heads[{ f, m }].empty())
                    std::cout << "  " << nameOf (f) << " | " << nameOf (m) << " | " << r.heads[{ f, m }].size()
                              << " | " << medianAndWorst (r.heads[{ f, m }]) << " | "
                              << medianAndWorst (r.knobs[{ f, m }]) << "\n";
    }

protected:
    // The demo's rows: notes over two octaves with step 12 silent, a filter cutoff
    // bouncing, a pitch bend walking backward over 5..12 with step 8 silent.
    void setUpRows (std::mt19937& rng)
    {
        auto& rows = processor->parameters().rows;
        kiv::setPlain (rows[0].event, 2);
        kiv::setPlain (rows[0].steps[11], 0);
        kiv::setPlain (rows[1].event, 17 + 9); // CC 74
        kiv::setPlain (rows[1].mode, 3);
        kiv::setPlain (rows[2].event, 11);
        kiv::setPlain (rows[2].mode, 2);
        kiv::setPlain (rows[2].first, 5);
        kiv::setPlain (rows[2].last, 12);
        kiv::setPlain (rows[2].steps[7], 0);

        const int pulses[] { 6, 3, 12 };
        for (int r = 1; r <= 3; ++r)
        {
            kiv.setPulsesPerStep (r, pulses[r - 1]);
            for (int s = 1; s <= 16; ++s)
                kiv.setKnob (r, s, (int) (rng() % 128));
        }
    }

    double barMs() const { return 4.0 * 60000.0 / bpm; }

    std::string rowDisagreement (int r, bool knobs) { return kiv::test::rowDisagreement (processor->tracker(), kiv, r, knobs); }
    std::string disagreement (bool knobs = true) { return panelDisagreement (processor->tracker(), kiv, knobs); }

    /** Ticks as the message thread would for `ms`, sleeping between ticks. */
    void playFor (double ms)
    {
        const double end = now() + ms;
        while (now() < end)
        {
            tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    /** A musician who finds the KIV waiting for a Start presses play again. */
    void restart() { ASSERT_NO_FATAL_FAILURE (restartHost (bpm)); }

    void turnKnobs (std::mt19937& rng)
    {
        for (int r = 1; r <= 3; ++r)
            for (int i = 0; i < 3; ++i)
                kiv.setKnob (r, 1 + (int) (rng() % 16), (int) (rng() % 128));
    }

    double heldMs (std::mt19937& rng) { return 20.0 + (double) (rng() % 31); }

    void apply (Fault f, std::mt19937& rng)
    {
        switch (f)
        {
            case Fault::PowerCycle:
                kiv.setPowered (false);
                playFor (300.0 + rng() % 500);
                kiv.setPowered (true);
                restart();
                break;
            case Fault::OwnClockAndBack:
                ports.runOwnClock (bpm * 1.13);
                playFor (1500.0 + rng() % 1000);
                ports.followIncomingClock();
                restart();
                break;
            case Fault::Replug:
                ports.unplug();
                playFor (300.0 + rng() % 500);
                ports.plug();
                // The next port scan opens the ports again; then the KIV wants a Start.
                ASSERT_TRUE (pumpUntil ([this] { return ports.portsOpen(); }, 10000));
                restart();
                break;
            case Fault::TempoUp:
            case Fault::TempoDown:
                bpm = std::clamp (bpm + (f == Fault::TempoUp ? 1.0 : -1.0) * (5.0 + rng() % 16), 90.0, 160.0);
                host->setTempo (bpm);
                break;
            case Fault::HostRestart:
                host->stop();
                playFor (200.0 + rng() % 400);
                host->play (bpm);
                break;
            case Fault::Jump: host->jumpTo ((double) (rng() % 64) + (rng() % 4) * 0.25); break;
            case Fault::HoldInputThread:
                midi->holdInputThread (heldMs (rng));
                playFor (60.0);
                break;
            case Fault::HoldClockThread:
                midi->holdWriters (heldMs (rng));
                playFor (60.0);
                break;
            case Fault::HoldMessageThread: std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (heldMs (rng))); break;
            case Fault::Direction:
            {
                auto& mode = *rows()[rng() % 3].mode;
                const int directions[] { 1, 2, 3, 5 };
                int d = mode.getIndex();
                while (d == mode.getIndex())
                    d = directions[rng() % 4];
                kiv::setPlain (&mode, d);
                break;
            }
            case Fault::Window:
            {
                auto& row = rows()[rng() % 3];
                const int first = 1 + (int) (rng() % 12);
                kiv::setPlain (row.first, first);
                kiv::setPlain (row.last, first + 3 + (int) (rng() % (unsigned) (13 - first)));
                break;
            }
            case Fault::Euclid:
                // Hits 8 over a window of 16 leave every other step silent.
                kiv::setPlain (rows()[0].hits, 3 + (int) (rng() % 6));
                kiv::setPlain (rows()[0].rot, (int) (rng() % 4));
                break;
            case Fault::StepMuted:
            {
                auto& row = rows()[rng() % 3];
                auto* step = row.steps[rng() % 16];
                kiv::setPlain (step, step->get() ? 0 : 1);
                break;
            }
            case Fault::ChainAndSeparate:
                kiv::setPlain (processor->parameters().chain, 1);
                ASSERT_NO_FATAL_FAILURE (agreesWithinTwoBars ({ f, model() }));
                kiv::setPlain (processor->parameters().chain, 0);
                break;
            case Fault::RowOffAndOn:
            {
                auto& row = rows()[rng() % 3];
                kiv::setPlain (row.on, 0);
                playFor (barMs());
                kiv::setPlain (row.on, 1);
                break;
            }
        }
    }

    Parameters::Row* rows() { return processor->parameters().rows; }
    Model model() const { return std::get<1> (GetParam()); }

    /** The longest row `r` (1..3) can go without playing one of its steps, in bars. A row
        that joins a chain plays its leader's sound, so its knobs show only once each of
        its steps has played in the chain's round; a row that bounces over a long window
        comes back to a step after nearly two rounds of it. */
    double unplayedBars (int r)
    {
        const auto chain = kiv.chainRows();
        int steps = 0, pulses = kiv.row (r).pulsesPerStep;
        if (std::find (chain.begin(), chain.end(), r) != chain.end())
        {
            for (int c : chain)
                steps += std::abs (kiv.row (c).first - kiv.row (c).last) + 1;
            pulses = kiv.row (chain.front()).pulsesPerStep;
        }
        else
        {
            const auto row = kiv.row (r);
            const int n = std::abs (row.first - row.last) + 1;
            // A bounce plays its end steps twice, the one without repeats once.
            steps = row.direction == Bounce ? 2 * n - 1 : row.direction == BounceNoRepeat ? std::max (1, 2 * (n - 1)) : n;
        }
        return steps * pulses / 96.0;
    }

    /** The knobs turned at a fault show on row `r` within two bars, or within a bar
        after each of its steps has played again, if that takes longer. */
    double knobLimitBars (int r) { return std::max (2.0, unplayedBars (r) + 1.0); }

    /** Ticks until the plug-in agrees with the KIV again: the step lengths and playheads
        within two bars, each row's knob values within its own limit. Records how long
        that took; fails the test when it takes longer. */
    void agreesWithinTwoBars (Recoveries::Key key)
    {
        std::string problem;
        const double from = now();
        double limitBars = 2.0;
        for (int r = 1; r <= 3; ++r)
            limitBars = std::max (limitBars, knobLimitBars (r));
        double headsAt = 0.0;
        // When each row's knobs last came to agree.
        std::array<double, 3> rowAgreedAt {};
        bool foundIgnoring = false;
        const double agreedAt = tickUntil (
            [&] {
                if (headsAt == 0.0 && disagreement (false).empty())
                    headsAt = now();
                for (int r = 1; r <= 3; ++r)
                {
                    auto& at = rowAgreedAt[(size_t) r - 1];
                    at = ! rowDisagreement (r, true).empty() ? 0.0 : at == 0.0 ? now() : at;
                }
                foundIgnoring = foundIgnoring || processor->engine().remoteCheck().settingsIgnored();
                return (problem = disagreement()).empty();
            },
            (int) (limitBars * barMs()) + 200);
        // The KIV listens on the plug-in's remote channel throughout: no fault or edit may
        // make it look as if it ignored the settings.
        EXPECT_FALSE (foundIgnoring) << "the KIV was found ignoring the settings";
        if (agreedAt == 0.0)
        {
            auto& tracker = processor->tracker();
            std::string values;
            for (int r = 0; r < 3; ++r)
            {
                values += "\n  row " + std::to_string (r + 1) + " last step " + std::to_string (tracker.heard.lastStep (r)) + ":";
                for (int s = 0; s < 16; ++s)
                    values += " " + std::to_string (std::lround (tracker.heard.row (r).value[s] * 127.0f)) + "/"
                        + std::to_string (kiv.knob (r + 1, s + 1));
            }
            for (int r = 1; r <= 3; ++r)
            {
                const auto d = kiv.row (r);
                values += "\n  the KIV's row " + std::to_string (r) + ": steps " + std::to_string (d.first) + "-"
                    + std::to_string (d.last) + ", direction " + std::to_string (d.direction) + ", sound "
                    + std::to_string (d.sound) + ", channel " + std::to_string (d.channel);
            }
            const auto mismatch = deviceMismatch();
            trace::dump (stderr, 6000);
            FAIL() << "no agreement in time: " << problem << values
                   << (mismatch.empty() ? "" : "\n  the KIV's settings differ from ours: " + mismatch);
        }
        const double bars = (agreedAt - from) / barMs();
        const double headBars = (std::min (headsAt, agreedAt) - from) / barMs();
        bool late = headBars > 2.0;
        EXPECT_LE (headBars, 2.0) << problem;
        for (int r = 1; r <= 3; ++r)
        {
            const double knobBars = (rowAgreedAt[(size_t) r - 1] - from) / barMs();
            late = late || knobBars > knobLimitBars (r);
            EXPECT_LE (knobBars, knobLimitBars (r)) << "row " << r << "'s knobs";
        }
        if (late)
            trace::dump (stderr, 6000);
        recoveries().add (key, headBars, bars);
    }

    /** The KIV's answers must not be taken for another clock's on any fault of ours. */
    static bool keepsTheVerdict (Fault f) { return f != Fault::OwnClockAndBack; }

    double bpm = 120.0;
};

TEST_P (ListeningSoak, AgreesAgainWithinTwoBarsAfterEveryFault)
{
    std::mt19937 rng (std::get<0> (GetParam()));
    kiv.setWalkModel (model());
    setUpRows (rng);
    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (bpm);

    std::string problem;
    ASSERT_TRUE (pumpUntil ([&] { return (problem = disagreement()).empty(); }, (int) (3 * barMs()))) << problem;

    auto order = allFaults;
    std::shuffle (order.begin(), order.end(), rng);

    for (const auto fault : order)
    {
        SCOPED_TRACE (nameOf (fault));
        KIV_TRACE ("fault", (int) fault);
        turnKnobs (rng);
        // A hold strikes at a random moment of a pulse, not just after a tick.
        std::this_thread::sleep_for (std::chrono::microseconds (rng() % 20000));
        ASSERT_NO_FATAL_FAILURE (apply (fault, rng));

        auto& tracker = processor->tracker();
        ASSERT_NO_FATAL_FAILURE (agreesWithinTwoBars ({ fault, model() }));

        // Then a bar that must stay in agreement, though a thread of ours is held back once
        // more at a random moment: a held-up answer must not land on a wrong step.
        const double end = now() + barMs();
        const double holdAt = now() + (double) (rng() % (int) barMs());
        bool held = false;
        while (now() < end)
        {
            if (! held && now() >= holdAt)
            {
                held = true;
                if (rng() % 2 == 0)
                    midi->holdInputThread (heldMs (rng));
                else
                    midi->holdWriters (heldMs (rng));
            }
            tick();
            if (const auto lost = disagreement(); ! lost.empty())
            {
                trace::dump (stderr, 6000);
                FAIL() << "agreement lost: " << lost;
            }
            ASSERT_FALSE (processor->engine().remoteCheck().settingsIgnored());
            if (keepsTheVerdict (fault))
            {
                ASSERT_NE ((int) tracker.heard.verdict(), (int) FollowVerdict::OwnClock);
                ASSERT_FALSE (processor->engine().cable().isSilent());
                ASSERT_FALSE (processor->engine().cable().onOwnClock());
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }
}

/** The seeds to run: 1 to 4, or those KIV_SOAK_SEEDS names ("5-24", or one seed), to hunt
    for failures beyond the suite's own. ctest lists the tests without it. */
std::vector<uint32_t> soakSeeds()
{
    std::vector<uint32_t> seeds { 1, 2, 3, 4 };
    if (const char* named = std::getenv ("KIV_SOAK_SEEDS"))
    {
        char* rest = nullptr;
        const unsigned long from = std::strtoul (named, &rest, 10);
        const unsigned long to = *rest == '-' ? std::strtoul (rest + 1, nullptr, 10) : from;
        if (from > 0 && to >= from && to - from < 1000)
        {
            seeds.clear();
            for (unsigned long s = from; s <= to; ++s)
                seeds.push_back ((uint32_t) s);
        }
    }
    return seeds;
}

INSTANTIATE_TEST_SUITE_P (Seeds, ListeningSoak,
                          ::testing::Combine (::testing::ValuesIn (soakSeeds()),
                                              ::testing::Values (Model::CountsFromStart, Model::WalksOn)),
                          [] (const auto& p) {
                              return "Seed" + std::to_string (std::get<0> (p.param))
                                  + (std::get<1> (p.param) == Model::WalksOn ? "WalksOn" : "CountsFromStart");
                          });
} // namespace
