// What a studio does to the listening road, one fault after another: the KIV switched off
// and on, on its own clock and back, unplugged and plugged in, the tempo moved, the host
// stopped, restarted and sent elsewhere in the song, and a thread of ours held back at a
// random moment. After each, what the plug-in shows of the KIV (each row's step length,
// its playhead and the knob values it plays) must agree with the KIV again within two
// bars, and keep agreeing for a bar in which a thread is held back once more.
//
// The faults come in an order and with lengths drawn from a seed, several seeds. At the
// end the recovery times are printed per kind of fault (docs/measurements.md quotes them).

#include "support/LiveRig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

using namespace kiv;
using namespace kiv::test;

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
    HoldMessageThread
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
    }
    return "?";
}

const std::vector<Fault> allFaults { Fault::PowerCycle,      Fault::OwnClockAndBack, Fault::Replug,
                                     Fault::TempoUp,         Fault::TempoDown,       Fault::HostRestart,
                                     Fault::Jump,            Fault::HoldInputThread, Fault::HoldClockThread,
                                     Fault::HoldMessageThread };

/** Recovery times in bars, per kind of fault, over every seed run in this process: until
    the step lengths and playheads agree, and until the knob values turned at the fault
    show as well. */
struct Recoveries
{
    std::mutex lock;
    std::map<Fault, std::vector<double>> heads, knobs;

    void add (Fault f, double headBars, double knobBars)
    {
        std::lock_guard<std::mutex> l (lock);
        heads[f].push_back (headBars);
        knobs[f].push_back (knobBars);
    }
};

Recoveries& recoveries()
{
    static Recoveries r;
    return r;
}

class ListeningSoak : public LiveRig, public ::testing::WithParamInterface<uint32_t>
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
                  << "  fault | faults | lengths and playheads | and the knobs turned at the fault\n";
        for (auto f : allFaults)
            if (! r.heads[f].empty())
                std::cout << "  " << nameOf (f) << " | " << r.heads[f].size() << " | " << medianAndWorst (r.heads[f])
                          << " | " << medianAndWorst (r.knobs[f]) << "\n";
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

    static int tolerance (int row)
    {
        // Notes over two octaves carry a knob in 24 semitones; a bend in 14 bits.
        return row == 1 ? 3 : row == 3 ? 1 : 0;
    }

    double barMs() const { return 4.0 * 60000.0 / bpm; }

    /** Empty when the plug-in shows the KIV as it is (its knob values only when `knobs`);
        else the first difference. */
    std::string disagreement (bool knobs = true)
    {
        auto& t = processor->tracker();
        for (int r = 1; r <= 3; ++r)
        {
            const auto at = "row " + std::to_string (r) + ": ";
            const auto settings = kiv.row (r);
            if (t.learnedPeriod (r - 1) != settings.pulsesPerStep)
                return at + "learned " + std::to_string (t.learnedPeriod (r - 1)) + " pulses a step, the KIV plays "
                    + std::to_string (settings.pulsesPerStep);
            if (! knobs)
                continue;

            const int lo = std::min (settings.first, settings.last), hi = std::max (settings.first, settings.last);
            for (int s = lo; s <= hi; ++s)
            {
                if (! settings.steps[(size_t) s - 1])
                    continue;
                const float v = t.heard.row (r - 1).value[s - 1];
                const int knob = kiv.knob (r, s);
                if (v < 0.0f || std::abs ((int) std::lround (v * 127.0f) - knob) > tolerance (r))
                    return at + "step " + std::to_string (s) + " shows "
                        + (v < 0.0f ? std::string ("nothing") : std::to_string (std::lround (v * 127.0f)))
                        + ", the knob is at " + std::to_string (knob);
            }
        }

        // The playheads, read while no clock pulse is under way (a held writer keeps one
        // under way for up to 50 ms).
        for (const double until = now() + 150.0; now() < until;)
        {
            const auto count = t.ring.count();
            const auto pulses = kiv.pulsesSinceStart();
            std::array<int, 3> device {}, plugin {};
            for (int r = 1; r <= 3; ++r)
            {
                device[(size_t) r - 1] = kiv.play (r).currentStep;
                plugin[(size_t) r - 1] = t.playheadStep (r - 1);
            }
            kiv::ClockStamp newest;
            if (t.ring.newestStamp (newest) && count == t.ring.count() && pulses == kiv.pulsesSinceStart()
                && pulses > 0 && newest.tick + 1 == pulses)
            {
                for (int r = 1; r <= 3; ++r)
                    if (device[(size_t) r - 1] != plugin[(size_t) r - 1])
                        return "row " + std::to_string (r) + ": playhead on step " + std::to_string (plugin[(size_t) r - 1])
                            + ", the KIV on " + std::to_string (device[(size_t) r - 1]);
                return {};
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        return "the KIV and the clock never stood still long enough to compare the playheads";
    }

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
        }
    }

    /** The KIV's answers must not be taken for another clock's on any fault of ours. */
    static bool keepsTheVerdict (Fault f) { return f != Fault::OwnClockAndBack; }

    double bpm = 120.0;
};

TEST_P (ListeningSoak, AgreesAgainWithinTwoBarsAfterEveryFault)
{
    std::mt19937 rng (GetParam());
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
        turnKnobs (rng);
        // A hold strikes at a random moment of a pulse, not just after a tick.
        std::this_thread::sleep_for (std::chrono::microseconds (rng() % 20000));
        ASSERT_NO_FATAL_FAILURE (apply (fault, rng));

        auto& tracker = processor->tracker();
        const double from = now();
        const double limit = 2.0 * barMs();
        double headsAt = 0.0;
        bool foundIgnoring = false;
        const double agreedAt = tickUntil (
            [&] {
                if (headsAt == 0.0 && disagreement (false).empty())
                    headsAt = now();
                foundIgnoring = foundIgnoring || processor->engine().remoteCheck().settingsIgnored();
                return (problem = disagreement()).empty();
            },
            (int) limit + 200);
        // The KIV listens on the plug-in's remote channel throughout: no fault may make
        // it look as if it ignored the settings.
        EXPECT_FALSE (foundIgnoring) << "the KIV was found ignoring the settings";
        if (agreedAt == 0.0)
        {
            std::string values;
            for (int r = 0; r < 3; ++r)
            {
                values += "\n  row " + std::to_string (r + 1) + " last step " + std::to_string (tracker.heard.lastStep (r)) + ":";
                for (int s = 0; s < 16; ++s)
                    values += " " + std::to_string (std::lround (tracker.heard.row (r).value[s] * 127.0f)) + "/"
                        + std::to_string (kiv.knob (r + 1, s + 1));
            }
            FAIL() << "no agreement within two bars: " << problem << values;
        }
        const double bars = (agreedAt - from) / barMs();
        EXPECT_LE (bars, 2.0) << problem;
        recoveries().add (fault, (std::min (headsAt, agreedAt) - from) / barMs(), bars);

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
            ASSERT_EQ (disagreement(), "") << "agreement lost";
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

INSTANTIATE_TEST_SUITE_P (Seeds, ListeningSoak, ::testing::Values (1u, 2u, 3u, 4u));
} // namespace
