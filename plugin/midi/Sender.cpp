// The configuration messages leave one by one, at most one every 10 ms, because the
// device drops commands that arrive faster than it can act on them.

#include "midi/MidiLink.h"

namespace kiv
{
namespace
{
/** Program changes 0..2 select the row the following command applies to. */
bool isRowSelect (const std::vector<unsigned char>& message)
{
    return message.size() == 2 && (message[0] & 0xF0) == 0xC0 && message[1] <= 2;
}

constexpr double forgetRowSelectAfterMs = 2000.0;
constexpr int pauseMs = 10;
constexpr int idleWaitMs = 100;
} // namespace

MidiLink::Sender::Sender (MidiLink& owner) : juce::Thread ("KIV sender"), link (owner) {}

void MidiLink::Sender::run()
{
    while (! threadShouldExit())
    {
        std::vector<unsigned char> message;
        {
            const juce::ScopedLock sl (link.queueLock);
            if (! link.pending.empty())
            {
                message = std::move (link.pending.front());
                link.pending.pop_front();
            }
            link.pendingMessages = (int) link.pending.size();
        }

        if (message.empty())
        {
            link.queued.wait (idleWaitMs);
            continue;
        }

        const double now = juce::Time::getMillisecondCounterHiRes();

        // A reopened port may lead to a device that was power-cycled in between, and a
        // long silence may have let someone turn the device's own knobs: in both cases
        // the row it has selected is no longer known.
        if (link.outputChanged.exchange (false) || now - lastSendMs > forgetRowSelectAfterMs)
            lastProgramValue = 255;

        if (isRowSelect (message))
        {
            if (message[0] == lastProgramStatus && message[1] == lastProgramValue)
                continue; // the device already has this row selected: no send, no pause

            lastProgramStatus = message[0];
            lastProgramValue = message[1];
        }

        link.sendNow (message.data(), (int) message.size());
        lastSendMs = now;

        wait (pauseMs);
    }
}
} // namespace kiv
