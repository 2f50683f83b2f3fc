/*
 * Plays an emulated KIV and the plug-in's tracker against one simulated clock and checks at each
 * pulse that both are on the same step. The device's answers wait in an inbox with a random
 * latency, and the analysis gets them in the order they were sent, as from one input thread.
 * Settings live twice, in the device and in config, and the tracker learns of config only through
 * push. Set rows, tempo and timed edits up before run, which carries them out between pulses. Time
 * is a number handed around, so no run waits for real time.
 */
#include "support/ListeningSimulation.h"
#include "support/PanelAgreement.h"

#include "device/Chain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kiv::test
{
namespace
{
double between (std::mt19937& rng, double from, double to)
{
    return from + (to - from) * std::uniform_real_distribution<double> (0.0, 1.0) (rng);
}

} // namespace

// Device and simulation take the same seed, so a run can be repeated; an added or moved random
// draw changes all that follow it.
ListeningSimulation::ListeningSimulation (uint32_t seed) : rng (seed)
{
    kiv.setRandomSeed (seed);
    kiv.setRemoteChannel (16);
    kiv.onSend = [this] (const unsigned char* data, int size, double nowMs) {
        // Status bytes from 0xF0 up are system messages, not answers to analyse, and are dropped
        // here.
        if (size > 0 && data[0] < 0xF0)
            inbox.push_back (
                { std::vector<uint8_t> (data, data + size), nowMs + between (rng, latencyFromMs, latencyToMs) });
    };
}

// Writes the row to the device and to config alike; r counts from 1, config's arrays from 0. The
// tracker sees it at the next push.
void ListeningSimulation::setRow (int r, const Kiv::RowSettings& row)
{
    kiv.setRow (r, row);
    const int i = r - 1;
    config.first[i] = row.first;
    config.last[i] = row.last;
    config.mode[i] = row.direction;
    config.chan[i] = row.channel;
    config.event[i] = row.sound;
    config.on[i] = row.on;
    config.steps[i] = 0;
    // Step 1 is bit 0: steps 1 and 5 alone give 0x0011.
    for (int s = 0; s < 16; ++s)
        if (row.steps[(size_t) s])
            config.steps[i] = (uint16_t) (config.steps[i] | 1u << s);
}

// Rows 2 and 3 are switched off and put on channels 2 and 3.
void ListeningSimulation::onlyRow (const Kiv::RowSettings& row)
{
    for (int r = 1; r <= 3; ++r)
    {
        Kiv::RowSettings off;
        off.channel = r;
        off.on = false;
        setRow (r, r == 1 ? row : off);
    }
}

// Takes effect at the next run, which draws the first hold from these ranges; an everyToMs of 0
// means no holds.
void ListeningSimulation::holdInput (double everyFromMs, double everyToMs, double fromMs, double toMs)
{
    holdEveryFromMs = everyFromMs;
    holdEveryToMs = everyToMs;
    holdFromMs = fromMs;
    holdToMs = toMs;
}

// Members, the leader included, get the chain direction and the leader's channel and sound. A row
// that leaves the chain goes Forward, or it would keep a direction that only means something
// inside one.
void ListeningSimulation::setChain (int chain)
{
    config.chain = chain;
    const auto& list = chainRows (chain);
    for (int r = 1; r <= 3; ++r)
    {
        auto row = kiv.row (r);
        const bool member = std::find (list.begin(), list.end(), r) != list.end();
        if (member)
        {
            row.direction = ChainDirection;
            row.channel = kiv.row (list.front()).channel;
            row.sound = kiv.row (list.front()).sound;
        }
        else if (row.direction == ChainDirection)
            row.direction = Forward;
        setRow (r, row);
    }
}

void ListeningSimulation::setAllKnobsAtRandom()
{
    for (int r = 1; r <= 3; ++r)
        for (int s = 1; s <= 16; ++s)
            kiv.setKnob (r, s, (int) (rng() % 128));
}

// The two functions must make the same change, one in config and one in the device. The moment is
// worked out here, so bpm and startMs must be set before: bar 2 at 120 BPM lies 4000 ms after the
// start.
void ListeningSimulation::editAt (double bar, std::function<void (TrackerConfig&)> plugin,
                                  std::function<void (Kiv&)> device)
{
    const double ms = startMs + bar * 4.0 * 60000.0 / bpm;
    timed.push_back ({ ms, [this, plugin] (double now) {
                          plugin (config);
                          if (verbose)
                              std::printf ("edit at pulse %lld: row 1 %d..%d direction %d, chain %d\n",
                                           (long long) newestPulse, config.first[0], config.last[0], config.mode[0],
                                           config.chain);
                          push (now);
                          // Run counts the bars until agreement from the last event, so each edit
                          // moves this mark.
                          lastEventMs = now;
                      } });
    // The sender paces its messages: the device has the edit 5 to 25 ms later.
    const double arrives = ms + between (rng, 5.0, 25.0);
    timed.push_back ({ arrives, [this, device] (double) { device (kiv); } });
}

// Unlike editAt, this pushes nothing to the tracker; an action that changes config has to do that
// itself.
void ListeningSimulation::at (double bar, std::function<void (ListeningSimulation&, double)> action)
{
    timed.push_back ({ startMs + bar * 4.0 * 60000.0 / bpm, [this, action] (double now) {
                          action (*this, now);
                          lastEventMs = now;
                      } });
}

void ListeningSimulation::push (double nowMs)
{
    (void) nowMs;
    // The run and the newest pulse go along, so the tracker can tell from where in the clock these
    // settings hold.
    tracker->rows.push (config, tracker->ring.run(), newestPulse);
}

void ListeningSimulation::runTimed (double ms)
{
    // Sorted at each call because actions may have been added since; a stable sort keeps those of
    // the same moment in the order they were added.
    std::stable_sort (timed.begin(), timed.end(), [] (const Timed& a, const Timed& b) { return a.atMs < b.atMs; });
    while (! timed.empty() && timed.front().atMs <= ms)
    {
        // Taken out before it runs, since an action may add others and so move the list's storage.
        auto t = timed.front();
        timed.erase (timed.begin());
        t.action (t.atMs);
    }
}

void ListeningSimulation::deliverUntil (double ms)
{
    while (inboxNext < inbox.size())
    {
        auto& d = inbox[inboxNext];
        // Latencies are random, so a later answer may have drawn an earlier moment; it still waits
        // for the one before it, as bytes on a cable do.
        double at = std::max (d.atMs, inputAtMs);
        if (at >= holdStartMs && at < holdEndMs)
            at = holdEndMs; // the held input thread delivers what came meanwhile at once
        if (at > ms)
            return;
        // Each answer takes 0.002 ms, which keeps the times rising: three answers held until 500
        // are analysed at 500.002, 500.004 and 500.006.
        inputAtMs = at + 0.002;
        // The cost is measured in real time, the one place where the simulated clock is not used.
        const auto from = std::chrono::steady_clock::now();
        if (analysing)
            analysing (true);
        analysis->analyse (d.bytes.data(), (int) d.bytes.size(), inputAtMs);
        if (analysing)
            analysing (false);
        if (answerCostsNs != nullptr)
            answerCostsNs->push_back (
                (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - from)
                    .count());
        if (verbose)
        {
            std::printf ("  answer %02x %d %d at %.2f (pulse %lld):", d.bytes[0], d.bytes.size() > 1 ? d.bytes[1] : 0,
                         d.bytes.size() > 2 ? d.bytes[2] : 0, inputAtMs, (long long) newestPulse);
            for (int slot = 0; slot < 4; ++slot)
                if (const auto* w = analysis->listening().slot (slot).shown())
                    std::printf (" [%d: P%lld A%lld S%lld@%lld v%d way%d last %lld, %d walks%s]", slot,
                                 (long long) w->period, (long long) w->anchor, (long long) w->shift,
                                 (long long) w->changeAt, w->variant, (int) w->way, (long long) w->last,
                                 analysis->listening().slot (slot).walkCount(),
                                 analysis->listening().slot (slot).learned() ? "" : " unlearned");
            std::printf ("\n");
            const auto& sl = analysis->listening().slot (0);
            std::vector<int> order;
            for (int i = 0; i < sl.walkCount(); ++i)
                order.push_back (i);
            // Only the printout is ordered, best score first and at most six walks; the slot
            // itself stays as it is.
            std::sort (order.begin(), order.end(),
                       [&] (int a, int b) { return sl.walkAt (a).score > sl.walkAt (b).score; });
            for (size_t k = 0; k < std::min<size_t> (order.size(), 6); ++k)
            {
                const auto& w = sl.walkAt (order[k]);
                std::printf ("     %7.2f P%lld A%lld S%lld@%lld before %lld v%d way%d id %u parent %u 14:%d 15:%d\n",
                             w.score, (long long) w.period, (long long) w.anchor, (long long) w.shift,
                             (long long) w.changeAt, (long long) w.shiftBefore, w.variant, (int) w.way, w.id, w.parent,
                             w.bytes[0][13], w.bytes[0][14]);
            }
        }
        ++inboxNext;
    }
}

// True when one of the rows is on and has a step set within its range. The range may run
// backwards: first 12 and last 5 looks at steps 5 to 12.
bool ListeningSimulation::sounds (const std::vector<int>& rows) const
{
    for (int r : rows)
    {
        const auto row = kiv.row (r);
        for (int s = std::min (row.first, row.last); row.on && s <= std::max (row.first, row.last); ++s)
            if (row.steps[(size_t) s - 1])
                return true;
    }
    return false;
}

// Returns the first difference found, or an empty string when all rows that can be followed agree.
// The period is compared before the playhead, because a playhead on a wrong period says little.
std::string ListeningSimulation::disagreement (int64_t pulse)
{
    auto& t = *tracker;
    const auto chain = kiv.chainRows();
    for (int r = 1; r <= 3; ++r)
    {
        const auto row = kiv.row (r);
        const bool chained = std::find (chain.begin(), chain.end(), r) != chain.end();
        // The rows the plug-in can follow: on its own clock-driven walk, or in a chain, and
        // sounding (a chain as long as one of its rows does).
        if (! config.rowFollowable (r - 1) || (! chained && ! playheadFollowsClock (row.direction))
            || ! sounds (chained ? chain : std::vector<int> { r }))
            continue;
        // A chain is learned as one, in a slot of its own, and its leader's pulses per step hold
        // for all its rows.
        const int64_t plays = chained ? kiv.row (chain.front()).pulsesPerStep : row.pulsesPerStep;
        const int64_t learned = t.learnedPeriod (chained ? chainSlot : r - 1);
        const auto play = kiv.play (r);
        const int device = play.playing ? play.currentStep : 0;
        const int shown = t.playheadStep (r - 1);
        // Run looks for the words "pulses a step" to tell a wrong period from a wrong playhead, so
        // keep them here and out of the playhead's message.
        if (learned != plays)
            return "pulse " + std::to_string (pulse) + " row " + std::to_string (r) + ": learned "
                + std::to_string (learned) + " pulses a step, the KIV plays " + std::to_string (plays);
        if (device != shown)
            return "pulse " + std::to_string (pulse) + " row " + std::to_string (r) + ": the playhead shows step "
                + std::to_string (shown) + ", the KIV plays step " + std::to_string (device);
    }
    return {};
}

std::string ListeningSimulation::knobDisagreement()
{
    auto& t = *tracker;
    for (int r = 1; r <= 3; ++r)
    {
        const auto row = kiv.row (r);
        if (! config.rowFollowable (r - 1))
            continue;
        const auto heard = t.heardRow (r - 1);
        for (int s = 1; s <= 16; ++s)
        {
            // A turned knob can't be heard until its step sounds again, so only steps that sounded
            // since their last turn are compared. A knob turned at pulse 40 is stored as 39, and a
            // step sounding at 40 already counts.
            if (soundedAt[r - 1][s - 1] <= turnedAt[r - 1][s - 1])
                continue;
            const float v = heard.value[(size_t) s - 1];
            const int knob = shownKnob (row.sound, kiv.knob (r, s));
            // A negative value means nothing was heard for the step, which is wrong here because
            // it has sounded.
            if (v < 0.0f || std::abs ((int) std::lround (v * 127.0f) - knob) > knobTolerance (row.sound))
                return "row " + std::to_string (r) + " step " + std::to_string (s) + " shows "
                    + (v < 0.0f ? std::string ("nothing") : std::to_string (std::lround (v * 127.0f)))
                    + ", the knob is at " + std::to_string (knob);
        }
    }
    return {};
}

// Each pulse goes through a fixed order: timed edits, answers due by then, knob turns, the
// tracker's booking, the device's own step, and last the comparison. A bar is 96 pulses, 24 to
// each of 4 beats.
ListeningSimulation::Outcome ListeningSimulation::run (double bars)
{
    Outcome out;
    const double pulseMs = 60000.0 / (bpm * 24.0);
    const auto pulses = (int64_t) std::lround (bars * 96.0);

    tracker->rows.push (config);
    analysis->catchUp();
    // The start is booked before the device gets it, as each tick is below, so the tracker knows a
    // pulse before an answer to it can arrive.
    tracker->ring.bookStart (startMs);
    const unsigned char start = 0xFA, tick = 0xF8;
    kiv.receive (&start, 1, startMs);
    for (auto& row : turnedAt)
        std::fill (std::begin (row), std::end (row), -1);
    // One below the -1 of turnedAt, so a step that never sounded is skipped while one that sounds
    // at pulse 0 is compared.
    for (auto& row : soundedAt)
        std::fill (std::begin (row), std::end (row), -2);
    nextHoldMs = holdEveryToMs > 0.0 ? startMs + between (rng, holdEveryFromMs, holdEveryToMs) : -1.0;

    int64_t agreedFrom = 0;
    std::array<int64_t, 3> walked {};
    for (int64_t i = 0; i < pulses; ++i)
    {
        const double t = startMs + 1.0 + (double) i * pulseMs;

        // A busy machine holds the input thread now and then.
        if (nextHoldMs > 0.0 && t >= nextHoldMs)
        {
            holdStartMs = nextHoldMs;
            holdEndMs = nextHoldMs + between (rng, holdFromMs, holdToMs);
            // Counted from the planned moment of this hold, not from its end or from the pulse
            // that noticed it.
            nextHoldMs += between (rng, holdEveryFromMs, holdEveryToMs);
        }
        runTimed (t);
        deliverUntil (t);

        // The musician turns knobs while it plays.
        if (knobTurnsPerBar > 0.0 && between (rng, 0.0, 96.0) < knobTurnsPerBar)
        {
            const int r = 1 + (int) (rng() % 3), s = 1 + (int) (rng() % 16);
            kiv.setKnob (r, s, (int) (rng() % 128));
            turnedAt[r - 1][s - 1] = i - 1; // the step plays its new value from this pulse on
            if (verbose)
                std::printf ("pulse %lld: knob of row %d step %d turned to %d\n", (long long) i, r, s, kiv.knob (r, s));
        }

        tracker->ring.bookTick (t);
        newestPulse = i;
        // A lost pulse is booked by the tracker but never reaches the device, which from then on
        // runs behind the plug-in's count.
        if (lostPulses > 0)
            --lostPulses;
        else
            kiv.receive (&tick, 1, t);
        for (int r = 1; r <= 3; ++r)
        {
            const auto play = kiv.play (r);
            const auto row = kiv.row (r);
            // A step counts as sounded at the pulse the device walks onto it, not at the later
            // pulses it stays there.
            if (play.stepsWalked != walked[(size_t) r - 1] && play.playing && row.on && play.currentStep > 0
                && row.steps[(size_t) play.currentStep - 1])
                soundedAt[r - 1][play.currentStep - 1] = i;
            walked[(size_t) r - 1] = play.stepsWalked;
        }

        const auto problem = disagreement (i);
        // Learned from the first pulse whose complaint, if there is one, isn't about a period. If
        // the playhead is wrong at that pulse, it already counts as wrong after learning.
        if (out.learnedAt < 0 && (problem.empty() || problem.find ("pulses a step") == std::string::npos))
            out.learnedAt = (int) i;
        if (out.learnedAt >= 0 && ! problem.empty())
            ++out.wrongAfterLearned;
        if (! problem.empty())
        {
            if (verbose)
                std::printf ("%s\n", problem.c_str());
            out.problem = problem;
            // Overwritten at each wrong pulse, so it ends as the pulse after the last one.
            agreedFrom = i + 1;
            // True when the last wrong pulse lies within the final bar.
            out.endsWrong = i >= pulses - 96;
        }
    }
    // Gives the answers to the last pulses 200 ms more to arrive before the knobs are compared.
    deliverUntil (startMs + 2.0 + (double) pulses * pulseMs + 200.0);
    if (const auto problem = knobDisagreement(); ! problem.empty())
    {
        out.endsWrong = true;
        out.problem = problem;
    }
    const double lastEventPulse = (lastEventMs - startMs) / pulseMs;
    // With the last event at pulse 192 and the last wrong pulse at 239, agreement holds from 240:
    // 48 / 96 gives 0.5 bars. Agreement from before the event on gives 0.
    out.barsToAgree = std::max (0.0, ((double) agreedFrom - lastEventPulse) / 96.0);
    return out;
}
} // namespace kiv::test
