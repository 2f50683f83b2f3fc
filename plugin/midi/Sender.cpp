// The configuration messages leave one by one, at most one every 10 ms, because the
// device drops commands that arrive faster than it can act on them. The sender decides
// what goes (a repeated row select doesn't) and hands each message to the clock thread,
// the only writer of the port, which keeps the 10 ms between them on the wire.

#include "midi/MidiLink.h"

#include <algorithm>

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
} // namespace

MidiLink::Sender::Sender (MidiLink& owner) : juce::Thread ("KIV sender"), link (owner), stopWakes (owner.senderWakeup)
{
    addListener (&stopWakes);
}

MidiLink::Sender::~Sender() { removeListener (&stopWakes); }

bool MidiLink::Sender::waitForMailbox()
{
    auto& mailbox = link.paced;
    while (! threadShouldExit())
    {
        const auto ticket = link.senderWakeup.arm (Wakeup::Listen::everything);
        if (! mailbox.full.load (std::memory_order_acquire) || threadShouldExit())
        {
            link.senderWakeup.disarm();
            break;
        }
        link.senderWakeup.sleep (ticket, 0.0);
    }
    return ! threadShouldExit();
}

void MidiLink::Sender::run()
{
    while (! threadShouldExit())
    {
        // Armed before looking at the queue: a queue() after the look wakes the sleep.
        const auto ticket = link.senderWakeup.arm (Wakeup::Listen::everything);
        std::vector<unsigned char> message;
        {
            const juce::ScopedLock sl (link.queueLock);
            if (! link.pending.empty())
            {
                message = std::move (link.pending.front());
                link.pending.pop_front();
                ++link.pacedTaken; // before the queue count drops: it is never missed
            }
            link.pendingMessages = (int) link.pending.size();
        }

        if (message.empty())
        {
            if (! threadShouldExit())
                link.senderWakeup.sleep (ticket, 0.0);
            continue;
        }
        link.senderWakeup.disarm();

        const double now = juce::Time::getMillisecondCounterHiRes();

        // A reopened port may lead to a device that was power-cycled in between, and a
        // long silence may have let someone turn the device's own knobs: in both cases
        // the row it has selected is no longer known.
        if (link.outputChanged.exchange (false) || now - lastSendMs > forgetRowSelectAfterMs)
            lastProgramValue = 255;

        if (isRowSelect (message))
        {
            if (message[0] == lastProgramStatus && message[1] == lastProgramValue)
            {
                ++link.pacedDone;
                continue; // the device already has this row selected: no send, no pause
            }

            lastProgramStatus = message[0];
            lastProgramValue = message[1];
        }

        if (message.size() > (size_t) PacedMailbox::maxBytes)
        {
            jassertfalse; // configuration messages are 2 or 3 bytes; a cut one would confuse the device
            ++link.pacedDone;
            continue;
        }

        // The clock thread takes the next message once it has written the previous one,
        // and wakes this thread when it has; the sender is the one that waits, never the
        // clock thread.
        if (! waitForMailbox())
        {
            ++link.pacedDone; // given up: no longer on its way
            break;
        }

        auto& mailbox = link.paced;
        mailbox.size = (int) message.size();
        std::copy (message.begin(), message.end(), mailbox.bytes);
        mailbox.full.store (true, std::memory_order_release);
        link.clockEvents.consumerWakeup().wake (Wakeup::Urgency::urgent);
        lastSendMs = now;

        wait (pauseMs);
    }
}
} // namespace kiv
