/*
 * Opens and closes MIDI ports by name through the link, against a virtual MIDI service, and reads
 * the result from what the service counted. The opening rules run as a table, each case once for
 * output and once for input; separate tests cover reopening, incoming messages and closing while
 * the sender is busy. The service is declared first, then the tracker, then the link, so the link
 * goes first at the end of a scope and its ports close while the service still exists.
 */
#include "support/LinkFixture.h"
#include "support/LinkPeek.h"

#include <thread>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
/** One direction of the link, so that every opening rule is checked on both. */
struct Direction
{
    const char* name;
    VirtualMidiService::DeviceKey (*plug) (VirtualMidiService&, const juce::String&);
    void (*open) (MidiLink&, const juce::String&);
    bool (*isOpen) (MidiLink&);
    juce::String (*openName) (MidiLink&);
};

// The lambdas capture nothing, so they convert to the plain function pointers above, and one loop
// body serves both directions.
const Direction directions[] {
    { "output", [] (VirtualMidiService& s, const juce::String& n) { return s.plugOutput (n); },
      [] (MidiLink& l, const juce::String& n) { l.openOutput (n); }, [] (MidiLink& l) { return l.outputOpen(); },
      [] (MidiLink& l) { return l.status().outputName; } },
    { "input", [] (VirtualMidiService& s, const juce::String& n) { return s.plugInput (n); },
      [] (MidiLink& l, const juce::String& n) { l.openInput (n); }, [] (MidiLink& l) { return l.inputOpen(); },
      [] (MidiLink& l) { return l.status().inputName; } },
};

struct OpenCase
{
    const char* what;
    std::vector<const char*> devices; // in the system's order
    // Index into devices of the one plugged without an identifier, -1: none.
    int emptyIdentifierAt = -1;
    int refusingAt = -1;
    const char* name;
    int expectedDevice = -1; // index into devices, -1: stays closed
};

// Each row is read by position, so both -1 placeholders must be written out. In the first row the
// open counts must end as 1, 0, 0. In the row without identifier the second "A" is usable and
// still stays closed: the search ends at the first equal name.
const OpenCase openCases[] {
    { "first of two with the same name", { "A", "KIV", "A" }, -1, -1, "A", 0 },
    { "names compare exactly", { "KIV 16/3" }, -1, -1, "kiv 16/3", -1 },
    { "no partial match", { "KIV 16/3" }, -1, -1, "KIV", -1 },
    { "unknown name", { "A" }, -1, -1, "B", -1 },
    { "empty name", { "", "A" }, -1, -1, "", -1 },
    { "first match without identifier", { "A", "A" }, 0, -1, "A", -1 },
    { "device refuses", { "A" }, -1, 0, "A", -1 },
};
} // namespace

TEST (Ports, OpenByName)
{
    for (auto& dir : directions)
    {
        for (auto& c : openCases)
        {
            SCOPED_TRACE (std::string (dir.name) + ": " + c.what);
            // A fresh service for each case, so port counts and device order start from nothing.
            ScopedVirtualMidi midi;
            kiv::Tracker tracker;
            MidiLink link (tracker);

            // Whatever was open before is replaced, even by a failed open.
            const auto other = dir.plug (*midi, "Other");
            dir.open (link, "Other");
            ASSERT_TRUE (dir.isOpen (link));

            // Keys are kept in plugging order, which lets the table point at one of two devices
            // with equal names.
            std::vector<VirtualMidiService::DeviceKey> keys;
            for (auto* n : c.devices)
                keys.push_back (dir.plug (*midi, n));
            if (c.emptyIdentifierAt >= 0)
                midi->setEmptyIdentifier (keys[(size_t) c.emptyIdentifierAt], true);
            if (c.refusingAt >= 0)
                midi->setRefusesToOpen (keys[(size_t) c.refusingAt], true);

            dir.open (link, c.name);

            EXPECT_EQ (midi->openPortCount (other), 0);
            EXPECT_EQ (dir.isOpen (link), c.expectedDevice >= 0);
            // After a failed open the name is empty: neither "Other" nor the name asked for may
            // remain.
            EXPECT_EQ (dir.openName (link), c.expectedDevice >= 0 ? juce::String (c.name) : juce::String());
            // All devices are counted, so opening the wrong twin or opening both shows up.
            for (size_t i = 0; i < keys.size(); ++i)
                EXPECT_EQ (midi->openPortCount (keys[i]), (int) i == c.expectedDevice ? 1 : 0) << "device " << i;
        }
    }
}

TEST (Ports, ReopeningTheOpenOutputReplacesItAndMarksTheChange)
{
    ScopedVirtualMidi midi;
    kiv::Tracker tracker;
    MidiLink link (tracker);
    const auto device = midi->plugOutput ("KIV");

    link.openOutput ("KIV");
    // Clears the mark left by the first open, so that the check below can only see the second
    // one's.
    LinkProbe::setOutputChanged (link, false);
    link.openOutput ("KIV");

    EXPECT_TRUE (LinkProbe::outputChanged (link));
    // Two attempts but one open port: the old port was given back rather than kept beside the new
    // one.
    EXPECT_EQ (midi->openAttempts (device), 2);
    EXPECT_EQ (midi->openPortCount (device), 1);

    link.closeOutput();
    EXPECT_FALSE (link.outputOpen());
    EXPECT_EQ (midi->openPortCount (device), 0);
    EXPECT_TRUE (LinkProbe::outputChanged (link)) << "a close leaves the flag alone";
}

TEST (Ports, InputDeliversToTheLinkUntilClosed)
{
    ScopedVirtualMidi midi;
    kiv::Tracker tracker;
    MidiLink link (tracker);
    midi->plugInput ("KIV");
    link.openInput ("KIV");
    ASSERT_TRUE (link.inputOpen());

    // Taken before anything is sent, as the lower bound for the note's arrival time.
    const double before = juce::Time::getMillisecondCounterHiRes();
    midi->sendToInput ("KIV", juce::MidiMessage (0xFE));
    // Delivery happens on its own time. Without this wait the zero below could just mean that the
    // byte had not arrived yet.
    ASSERT_TRUE (midi->waitUntilDelivered (2000));
    EXPECT_EQ (link.lastIncomingMs(), 0.0) << "Active Sensing is no sign of the device";

    midi->sendToInput ("KIV", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ASSERT_TRUE (midi->waitUntilDelivered (2000));
    EXPECT_GE (link.lastIncomingMs(), before);

    link.closeInput();
    // Read after the close, so an arrival up to that point can't be mistaken for one that got
    // through later.
    const double heard = link.lastIncomingMs();
    midi->sendToInput ("KIV", juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    ASSERT_TRUE (midi->waitUntilDelivered (2000));
    EXPECT_EQ (link.lastIncomingMs(), heard);
}

TEST (Ports, ThreadsNeverSendOnAPortBeingDestroyed)
{
    ScopedVirtualMidi midi;
    midi->plugOutput ("KIV");
    // A slow port widens the window in which a send and a close could overlap.
    midi->addOutputListener ("KIV", [] (const unsigned char*, int, double) {
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    });

    kiv::Tracker tracker;
    auto link = std::make_unique<MidiLink> (tracker);
    link->openOutput ("KIV");
    // At 10 ms or more apart, 100 messages are about a second of sending, against 100 ms of sleeps
    // in the loop below.
    link->queue (std::vector<Bytes> (100, Bytes { 0xB0, 1, 2 }));

    for (int i = 0; i < 200; ++i)
    {
        // Clock events travel through their own queue, so the port changes meet both kinds of
        // traffic.
        link->clockFifo().push (ClockEvent { 0xF8, 0.0, true });

        // Pass 0 replaces an open port and later even passes open a closed one. Pass 199 closes,
        // which is why the port is opened once more after the loop.
        if (i % 2 == 0)
            link->openOutput ("KIV");
        else
            link->closeOutput();
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    link->openOutput ("KIV");
    link->queue (std::vector<Bytes> (20, Bytes { 0xB0, 1, 2 }));
    // Twenty messages need at least 190 ms, so 30 ms leaves most of them queued.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    link.reset(); // while the sender is still draining

    // Had nothing been sent, the check below would pass without proving anything.
    EXPECT_GT (midi->written().size(), 0u);
    EXPECT_EQ (midi->portsDestroyedWhileSending(), 0);
}
