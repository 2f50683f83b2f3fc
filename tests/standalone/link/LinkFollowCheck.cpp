// The Standalone in a Link session that another app leads (tests/host/link_check.sh runs
// it beside LinkHut, in a network namespace of its own): the app joins with Link on,
// takes the session's tempo, plays, and its clock must reach the KIV on the session's
// beats with its Start on a bar line, through a tempo change made in the other app.
//
// A second Link peer of this program's own only watches the session: its view of the
// session's beats is what every pulse that reached the (emulated) KIV's MIDI IN is
// measured against. Prints the figures; exits 1 when the Start or the pulses lie more
// than a few milliseconds off, or the tempo is not the session's.
//
//   kiv_link_check --seconds S --tempo BPM --ready FILE
// --tempo is the session's tempo expected at the end; FILE is written once the app
// plays, so the script can change the other app's tempo meanwhile.

#include "standalone/OwnTransport.h"

#include "emulation/EmulatedKiv.h"
#include "emulation/EmulatedKivPorts.h"
#include "emulation/VirtualMidiService.h"

#include <ableton/Link.hpp>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace kiv;

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** The watcher's view at one moment: juce's counter and Link's clock read together (to
    carry a moment from one to the other) and the session's timeline then, which holds
    for the moments around it (a tempo change makes a new one). */
struct Look
{
    double juceMs;
    double linkMs;
    ableton::Link::SessionState session;
    ableton::Link::SessionState secondOpinion; ///< another watcher's, at the same moment
};

double percentile (std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[std::min (v.size() - 1, (size_t) std::floor (p * (double) (v.size() - 1) + 0.5))];
}

/** The phase difference a - b in beats, wrapped into [-2, 2) of a 4-beat bar. */
double wrapped (double a, double b)
{
    double d = std::fmod (a - b, 4.0);
    if (d < -2.0)
        d += 4.0;
    if (d >= 2.0)
        d -= 4.0;
    return d;
}

int run (double seconds, double tempo, const juce::String& readyFile)
{
    emulation::ScopedVirtualMidi midi;
    emulation::EmulatedKiv kiv;
    emulation::EmulatedKivPorts ports { kiv, *midi };

    auto made = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<KIVRemoteProcessor> processor (static_cast<KIVRemoteProcessor*> (made.release()));
    processor->engine().portWatch().chooseOutput (ports.toDeviceName);
    processor->engine().portWatch().chooseInput (ports.fromDeviceName);
    processor->engine().portWatch().scanSoon();

    // The watchers join first, then the app with a tempo of its own that must not win.
    // The second watcher is the reference: how far two Link peers that only listen
    // disagree about the session's beats on this machine.
    ableton::Link watcher (60.0), second (60.0);
    watcher.enable (true);
    second.enable (true);
    auto transport = std::make_unique<standalone::OwnTransport> (*processor, 90.0);
    transport->setLinkEnabled (true);

    std::vector<Look> looks;
    const auto pump = [&] (double forMs, auto&& until) {
        const double end = nowMs() + forMs;
        while (nowMs() < end)
        {
            const double t = nowMs();
            processor->engine().tick (t);
            looks.push_back ({ t, (double) watcher.clock().micros().count() / 1000.0,
                               watcher.captureAppSessionState(), second.captureAppSessionState() });
            if (until())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    };
    const auto never = [] { return false; };

    if (! pump (15000.0, [&] { return transport->linkPeers() >= 3 && processor->link().outputOpen(); }))
    {
        std::printf ("FAILED: the app found %d Link peers, not the other app and the two watchers\n",
                     transport->linkPeers());
        return 1;
    }
    const double joinedTempo = transport->tempo();
    std::printf ("peers: %d; the session's tempo on joining: %.2f BPM (the app's own was 90)\n",
                 transport->linkPeers(), joinedTempo);

    transport->play();
    if (! pump (5000.0, [&] { return kiv.running(); }))
    {
        std::printf ("FAILED: the KIV never started\n");
        return 1;
    }
    juce::File (readyFile).replaceWithText ("playing\n");
    pump (seconds * 1000.0, never);
    const double endTempo = transport->tempo();
    const double watcherTempo = watcher.captureAppSessionState().tempo();
    transport->stop();
    pump (300.0, never);

    // Every clock byte that reached the KIV, measured against the watcher's session as it
    // stood at the watcher's look nearest to the byte.
    const auto nearest = [&] (double juceMs) -> const Look& {
        return *std::min_element (looks.begin(), looks.end(), [juceMs] (const auto& a, const auto& b) {
            return std::abs (a.juceMs - juceMs) < std::abs (b.juceMs - juceMs);
        });
    };

    /** How far the Start and each pulse of the first run in `bytes` (status, time) lie from
        the session's bar line and beats: pulse k of the run belongs on beat k/24 of the bar
        the run started on. */
    struct Offsets
    {
        double startMs = 0.0;
        std::vector<double> pulsesMs;
    };
    const auto measure = [&] (const std::vector<std::pair<int, double>>& bytes) {
        Offsets o;
        bool started = false;
        long long k = 0;
        for (const auto& [status, timeMs] : bytes)
        {
            const auto& look = nearest (timeMs);
            const auto& session = look.session;
            const auto t = std::chrono::microseconds ((long long) std::llround ((timeMs - look.juceMs + look.linkMs) * 1000.0));
            const double msPerBeat = 60000.0 / session.tempo();
            if (status == 0xFA && ! started)
            {
                started = true;
                o.startMs = wrapped (session.phaseAtTime (t, 4.0), 0.0) * msPerBeat;
            }
            else if (status == 0xFA)
                break;
            else if (status == 0xF8 && started)
                o.pulsesMs.push_back (
                    std::abs (wrapped (session.phaseAtTime (t, 4.0), std::fmod ((double) k++ / 24.0, 4.0))) * msPerBeat);
        }
        return o;
    };

    // As they reached the KIV's MIDI IN, and as the clock thread booked them just before
    // sending (its due moments): the difference is the clock thread's own lateness.
    std::vector<std::pair<int, double>> arrived, booked;
    for (const auto& a : midi->writtenTo (ports.toDeviceName))
        if (a.bytes.size() == 1)
            arrived.emplace_back (a.bytes[0], a.timeMs);
    const auto& ring = processor->tracker().ring;
    for (int64_t i = 0; i < ring.count(); ++i)
        if (ClockStamp stamp; ring.stampAt (i, stamp))
            booked.emplace_back (stamp.tick < 0 ? 0xFA : 0xF8, stamp.timeMs);

    const auto atKiv = measure (arrived), atClock = measure (booked);

    std::vector<double> watchersApart;
    for (const auto& look : looks)
    {
        const auto t = std::chrono::microseconds ((long long) std::llround (look.linkMs * 1000.0));
        watchersApart.push_back (std::abs (wrapped (look.session.phaseAtTime (t, 4.0),
                                                    look.secondOpinion.phaseAtTime (t, 4.0)))
                                 * 60000.0 / look.session.tempo());
    }
    const auto& errors = atKiv.pulsesMs;
    const double startErrorMs = atKiv.startMs;
    const double median = percentile (errors, 0.5), p99 = percentile (errors, 0.99),
                 worst = errors.empty() ? 0.0 : *std::max_element (errors.begin(), errors.end());
    std::printf ("the app's tempo at the end: %.2f BPM, the session's: %.2f BPM (expected %.2f)\n", endTempo,
                 watcherTempo, tempo);
    std::printf ("Start at the KIV: %.3f ms from the session's bar line (%.3f ms as booked)\n", startErrorMs,
                 atClock.startMs);
    std::printf ("clock pulses at the KIV: %zu; off the session's beat: median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                 errors.size(), median, p99, worst);
    std::printf ("the same pulses as the clock thread booked them: median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                 percentile (atClock.pulsesMs, 0.5), percentile (atClock.pulsesMs, 0.99),
                 atClock.pulsesMs.empty() ? 0.0 : *std::max_element (atClock.pulsesMs.begin(), atClock.pulsesMs.end()));
    std::printf ("reference, two watchers' session beats apart at the same moments: median %.3f ms, p99 %.3f ms\n",
                 percentile (watchersApart, 0.5), percentile (watchersApart, 0.99));

    transport.reset();
    processor.reset();

    const bool ok = std::abs (joinedTempo - 120.0) < 0.01 && std::abs (endTempo - tempo) < 0.01
                 && std::abs (watcherTempo - tempo) < 0.01 && errors.size() > 100 && std::abs (startErrorMs) < 3.0
                 && median < 1.0 && p99 < 3.0;
    std::printf ("%s\n", ok ? "PASSED" : "FAILED");
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    double seconds = 12.0, tempo = 120.0;
    juce::String ready = "/dev/null";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--seconds")
            seconds = value.getDoubleValue();
        else if (key == "--tempo")
            tempo = value.getDoubleValue();
        else if (key == "--ready")
            ready = value;
    }
    return run (seconds, tempo, ready);
}
