// The plug-in over the real ALSA sequencer, end to end: the ports it lists and opens,
// what the emulated KIV on real ports hears and plays back, two instances on one port,
// and what a stopped instance costs in wake-ups.

#include "RealPortsRig.h"
#include "ShowcaseSettings.h"
#include "ThreadWakeUps.h"

#include <cstdio>
#include <map>

using namespace kiv;
using namespace kiv::test;

namespace
{
bool listed (const juce::StringArray& names, const char* name) { return names.contains (name); }

/** The sequencer's clients by name, as /proc/asound/seq/clients tells a patchbay. */
juce::StringArray sequencerClients()
{
    juce::StringArray names;
    const auto text = juce::File ("/proc/asound/seq/clients").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith ("Client "))
            names.add (line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));
    return names;
}

using RealPorts = RealPortsRig;
} // namespace

TEST_F (RealPorts, TheListsShowTheSequencersPortsByNameAndPatchbaysShowKivRemote)
{
    ASSERT_NO_FATAL_FAILURE (plugDevice());

    const auto outputs = MidiLink::outputNames(), inputs = MidiLink::inputNames();
    SCOPED_TRACE ("outputs: " + outputs.joinIntoString (", ").toStdString());
    SCOPED_TRACE ("inputs: " + inputs.joinIntoString (", ").toStdString());
    for (const auto* both : { "Midi Through Port-0", interfacePort })
    {
        EXPECT_TRUE (listed (outputs, both)) << both;
        EXPECT_TRUE (listed (inputs, both)) << both;
    }
    EXPECT_TRUE (listed (outputs, AlsaKivPorts::toDeviceName));
    EXPECT_FALSE (listed (outputs, AlsaKivPorts::fromDeviceName)) << "a port that only sends is no place to send to";
    EXPECT_TRUE (listed (inputs, AlsaKivPorts::fromDeviceName));
    EXPECT_FALSE (listed (inputs, AlsaKivPorts::toDeviceName));
    for (const auto* system : { "Timer", "Announce" })
    {
        EXPECT_FALSE (listed (outputs, system)) << "the sequencer's own ports are no MIDI devices";
        EXPECT_FALSE (listed (inputs, system));
    }

    auto& p = addInstance();
    ASSERT_NO_FATAL_FAILURE (connect (0, AlsaKivPorts::toDeviceName, AlsaKivPorts::fromDeviceName));
    EXPECT_EQ (p.link().status().outputName, AlsaKivPorts::toDeviceName);
    EXPECT_EQ (p.link().status().inputName, AlsaKivPorts::fromDeviceName);

    const auto clients = sequencerClients();
    EXPECT_TRUE (clients.contains ("KIV Remote")) << clients.joinIntoString (", ");
    EXPECT_FALSE (clients.contains ("JUCE")) << clients.joinIntoString (", ");
}

// The KIV on real ports, playing three rows at three step lengths: within two bars of
// the Start the plug-in knows every row's step length and shows its playhead, and every
// step's value once the step has played (the slowest row plays all sixteen in two bars).
TEST_F (RealPorts, TheListeningAgreesWithTheKivWithinTwoBars)
{
    ASSERT_NO_FATAL_FAILURE (plugDevice());
    auto& p = addInstance();
    demo::setUpShowcaseSettings (p.parameters());
    ASSERT_NO_FATAL_FAILURE (connect (0, AlsaKivPorts::toDeviceName, AlsaKivPorts::fromDeviceName));

    host().play (120.0);
    const double started = now();
    const double twoBarsMs = 8 * 500.0;
    constexpr int askEveryMs = 100;

    const double agreed = tickUntil ([&] { return listeningMismatch (p, false).empty(); }, 15000, askEveryMs);
    ASSERT_GT (agreed, 0.0) << listeningMismatch (p, false);
    std::printf ("[ figures  ] step lengths and playheads agree %.0f ms after the Start\n", agreed - started);
    EXPECT_LE (agreed - started, twoBarsMs);

    const double everyStep = tickUntil ([&] { return listeningMismatch (p, true).empty(); }, 15000, askEveryMs);
    ASSERT_GT (everyStep, 0.0) << listeningMismatch (p, true);
    std::printf ("[ figures  ] every step's value agrees %.0f ms after the Start\n", everyStep - started);
    EXPECT_LE (everyStep - started, twoBarsMs + 500.0) << "the slow row's last step plays at the end of bar two";

    // It stays that way: a few seconds later it still agrees.
    tickFor (3000);
    EXPECT_EQ (listeningMismatch (p, true), "");
}

// A duplicated track: both instances pick the KIV's send port. Only the first sends, so
// the KIV gets one clock, not two; when the first closes the port, the second takes it
// over by itself.
TEST_F (RealPorts, TwoInstancesOnOnePortAndOnlyOneSends)
{
    ASSERT_NO_FATAL_FAILURE (plugDevice());
    auto clocksBetween = [&] (double from, double to) { return (double) realtimeBetween (from, to, 0xF8).size(); };

    auto& first = addInstance();
    auto& second = addInstance();
    ASSERT_NO_FATAL_FAILURE (connect (0, AlsaKivPorts::toDeviceName, AlsaKivPorts::fromDeviceName));
    second.engine().portWatch().chooseOutput (AlsaKivPorts::toDeviceName);
    second.engine().portWatch().chooseInput (AlsaKivPorts::fromDeviceName);
    second.engine().portWatch().scanSoon();
    ASSERT_GT (tickUntil ([&] { return second.link().inputOpen(); }), 0.0);
    EXPECT_FALSE (second.link().outputOpen());
    EXPECT_TRUE (second.link().status().outputBusy);

    host (0).play (120.0);
    host (1).play (120.0);
    tickFor (1000);
    const double from = now();
    tickFor (2000);
    const auto both = clocksBetween (from, now());
    std::printf ("[ figures  ] two instances playing at 120 BPM: %.0f clock bytes in 2 s\n", both);
    EXPECT_NEAR (both, 96.0, 12.0) << "one clock at 120 BPM is 48 bytes a second";

    // The first gives the port up: within two seconds the second sends.
    first.engine().portWatch().chooseOutput ({});
    first.link().closeOutput();
    const double handedOver = tickUntil ([&] { return second.link().outputOpen(); }, 4000);
    ASSERT_GT (handedOver, 0.0);
    tickFor (1000);
    const double from2 = now();
    tickFor (1000);
    EXPECT_NEAR (clocksBetween (from2, now()), 48.0, 8.0);
}

// Stopped, with both ports open on real devices and nothing arriving, an instance's
// threads sleep: the MIDI input thread (ours) waits for input with no timeout, where
// JUCE's woke ten times a second.
TEST_F (RealPorts, AStoppedInstanceSleepsOnEveryThread)
{
    ASSERT_NO_FATAL_FAILURE (plugDevice());
    auto& p = addInstance();
    ASSERT_NO_FATAL_FAILURE (connect (0, AlsaKivPorts::toDeviceName, AlsaKivPorts::fromDeviceName));
    juce::ignoreUnused (p);
    tickFor (500);

    // The test thread plays the message thread and wakes every 10 ms; only the link's
    // own threads count here. Three seconds without ticking: a heartbeat-free window.
    auto snapshot = [] {
        std::map<std::string, long long> byName;
        for (const auto& t : threadWakeUps())
            if (t.name.rfind ("KIV", 0) == 0)
                byName[t.name] += t.wakeUps;
        return byName;
    };
    const auto before = snapshot();
    const double from = now();
    std::this_thread::sleep_for (std::chrono::seconds (3));
    const auto after = snapshot();
    const double seconds = (now() - from) / 1000.0;

    ASSERT_TRUE (after.count ("KIV MIDI input") > 0) << "no input thread of ours";
    for (const auto& [name, count] : after)
    {
        const double rate = (double) (count - (before.count (name) ? before.at (name) : 0)) / seconds;
        std::printf ("[ figures  ] stopped, ports open on real devices: %-16s %5.1f wake-ups a second\n", name.c_str(), rate);
        if (name == "KIV MIDI input" || name == "KIV clock" || name == "KIV sender")
        {
            EXPECT_LT (rate, 1.0) << name;
        }
    }
}
