#pragma once

#include "core/PluginProcessor.h"

#include <vector>

namespace kiv::test
{
/** Stops the processor's clock thread so a test can read the clock FIFO itself. */
inline void holdClockThread (KIVRemoteProcessor& p)
{
    p.link.clock.signalThreadShouldExit();
    p.link.clock.stopThread (2000);
}

/** Takes every pending record out of the clock FIFO, oldest first. */
inline std::vector<ClockEvent> takeClockEvents (KIVRemoteProcessor& p)
{
    std::vector<ClockEvent> out;
    const int ready = p.link.clockFifo.getNumReady();
    int start1, size1, start2, size2;
    p.link.clockFifo.prepareToRead (ready, start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        out.push_back (p.link.clockEvents[start1 + i]);
    for (int i = 0; i < size2; ++i)
        out.push_back (p.link.clockEvents[start2 + i]);
    p.link.clockFifo.finishedRead (size1 + size2);
    return out;
}
} // namespace kiv::test

namespace kiv::test
{
/** Stops the sender thread so a test can read what the sync engine queued. */
inline void holdSenderThread (KIVRemoteProcessor& p)
{
    p.link.sender.signalThreadShouldExit();
    p.link.queued.signal();
    p.link.sender.stopThread (2000);
}

/** Takes every queued configuration message, oldest first. */
inline kiv::MessageList takeQueued (KIVRemoteProcessor& p)
{
    const juce::ScopedLock sl (p.link.queueLock);
    kiv::MessageList out (p.link.pending.begin(), p.link.pending.end());
    p.link.pending.clear();
    p.link.pendingCount = 0;
    return out;
}
} // namespace kiv::test
