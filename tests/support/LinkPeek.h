#pragma once

#include "core/PluginProcessor.h"
#include "support/WaitUntil.h"

#include <vector>

namespace kiv
{
/** The tests' way into a link's insides: stop its threads and read what they would
    have taken. Only tests use it (the link names it a friend). */
struct LinkProbe
{
    static void holdClockThread (MidiLink& link)
    {
        link.clock.signalThreadShouldExit();
        link.clock.stopThread (2000);
    }

    static void holdSenderThread (MidiLink& link)
    {
        link.sender.signalThreadShouldExit(); // also wakes it
        link.sender.stopThread (2000);
        // A message the sender had already handed over is written by the clock thread
        // within milliseconds; once it is, the queue count reads exactly what is queued.
        test::waitUntil ([&link] { return link.pacedDone.load() == link.pacedTaken.load(); }, 2000);
    }

    static MessageList takeQueued (MidiLink& link)
    {
        const juce::ScopedLock sl (link.queueLock);
        MessageList out (link.pending.begin(), link.pending.end());
        link.pending.clear();
        link.pendingMessages = 0;
        return out;
    }

    static bool outputChanged (MidiLink& link) { return link.outputChanged.load(); }
    static void setOutputChanged (MidiLink& link, bool changed) { link.outputChanged = changed; }

    static void* clockThreadId (MidiLink& link) { return (void*) link.clock.getThreadId(); }

    /** Pretends messages are queued; hold the sender thread first or it corrects it. */
    static void setPendingCount (MidiLink& link, int n) { link.pendingMessages = n; }

    /** How many messages were ever queued. Exact, unlike pendingCount(), which may count
        a message on its way from the queue to the clock thread twice for a moment. */
    static int queuedEver (MidiLink& link)
    {
        const juce::ScopedLock sl (link.queueLock);
        return link.pacedTaken.load() + (int) link.pending.size();
    }

    /** Pretends the device was last heard at `ms`. */
    static void setLastIncoming (MidiLink& link, double ms) { link.lastIncoming = ms; }

    /** Pretends the clock thread found itself with this scheduling; hold the clock
        thread first, or it writes what it really got. */
    static void setClockPriority (MidiLink& link, ClockPriority p) { link.clockScheduling = p; }

    /** The input thread's analysis, to do what the input thread would. */
    static IncomingAnalysis& analysis (MidiLink& link) { return link.analysis; }

    /** Pretends the input port is open, for display tests without a device. */
    static void markInputOpen (MidiLink& link, bool open) { link.inputIsOpen = open; }
};
} // namespace kiv

namespace kiv::test
{
/** What the MIDI input thread does first with its next message: carries out the
    forgetting the sync engine asked for. Display tests that write what the device
    "played" straight into the tracker call it first, as the input thread would. */
inline void inputThreadCatchesUp (KIVRemoteProcessor& p) { LinkProbe::analysis (p.link()).catchUp(); }

/** Stops the processor's clock thread so a test can read the clock FIFO itself. */
inline void holdClockThread (KIVRemoteProcessor& p) { LinkProbe::holdClockThread (p.link()); }

/** Takes every pending record out of the clock FIFO, oldest first. */
inline std::vector<ClockEvent> takeClockEvents (KIVRemoteProcessor& p)
{
    std::vector<ClockEvent> out;
    auto& fifo = p.link().clockFifo();
    ClockEvent e;
    while (fifo.front (e))
    {
        out.push_back (e);
        fifo.pop();
    }
    return out;
}

/** Stops the sender thread so a test can read what the sync engine queued. */
inline void holdSenderThread (KIVRemoteProcessor& p) { LinkProbe::holdSenderThread (p.link()); }

/** Takes every queued configuration message, oldest first. */
inline MessageList takeQueued (KIVRemoteProcessor& p) { return LinkProbe::takeQueued (p.link()); }
} // namespace kiv::test
