// The 10 ms heartbeat on the message thread: sends what changed, applies the chaining
// and Euclidean follow-ups, performs the scheduled full send, keeps the tracker's view
// of the rows current, watches the ports and checks that the KIV still answers.

#include "core/PluginProcessor.h"

namespace
{
// An empty list never reaches the link, so callers can pass on whatever the encoder returns.
void enqueue (MidiLink& link, const kiv::MessageList& list)
{
    if (! list.empty())
        link.queue (list);
}
} // namespace

// Compares each parameter with the value seen on the last pass, so several changes between two
// ticks send only the latest, and one that went back in between sends nothing.
void KIVRemoteProcessor::watchParameters()
{
    for (auto& ref : refs)
    {
        const int value = plainValue (ref);
        if (value == ref.lastSeen)
            continue;

        ref.lastSeen = value;
        trackerDirty = true;

        const auto enc = encoder();
        const int row = ref.row;
        const auto& list = kiv::chainRows (chain->getIndex());
        // True only for the first row in the chain's order. A change of event or channel on that
        // row is also handed to copyFromLeader; on the other rows it stays their own.
        const bool leads = ! list.empty() && list.front() == row;

        switch (ref.key)
        {
            case Chain: chainChanged(); break;
            case RemoteCh:
            case AutoSend: break;
            case On: enqueue (link, enc.rowOn (row, value != 0)); break;
            case Step: enqueue (link, enc.step (row, ref.step, value != 0)); break;
            case Mode: enqueue (link, enc.mode (row, value)); break;
            case Event:
                enqueue (link, enc.event (row, value));
                if (leads)
                    copyFromLeader ("event");
                break;
            case First:
            case Last:
                enqueue (link, ref.key == First ? enc.first (row, value) : enc.last (row, value));
                // With hits at 0 the row has no Euclidean pattern to follow the new window, so its
                // steps are left alone.
                if (rows[row - 1].hits->get() > 0)
                    applyEuclid (row);
                break;
            case Chan:
                enqueue (link, enc.channel (row, value));
                if (leads)
                    copyFromLeader ("chan");
                break;
            case Prog: enqueue (link, enc.synthSound (row, value)); break;
            case Hits:
            case Rot: applyEuclid (row); break;
        }
    }
}

void KIVRemoteProcessor::tick (double now)
{
    watchParameters();

    // The audio counts as alive while the last block is under 500 ms old. Only the change from
    // alive to not alive acts here, and the exchange bumps the generations only if the tracker was
    // still running.
    const bool recent = now - lastBlockMs.load() < 500.0;
    if (audioAlive && ! recent && tracker.running.exchange (false))
        tracker.bumpGenerations();
    audioAlive = recent;

    if (link.outputOpen.load())
    {
        // Acts once per opening of the port, not on each tick it stays open. The full send waits
        // 500 ms; a due time of 0 means none is scheduled.
        if (! outputWasOpen && autoSend->get())
            sendAllDueMs = now + 500.0;
        outputWasOpen = true;

        if (sendAllDueMs > 0.0 && sendAllDueMs <= now)
        {
            sendAllDueMs = 0.0;
            sendAll();
        }
    }
    else
    {
        outputWasOpen = false;
    }

    if (trackerDirty)
        pushTrackerConfig();

    runPortWatch (now);
    cableCheckTick (now);
}

// Gathers 22 encoder results per row, 66 in all, and queues them as one list, whether or not the
// values have changed.
void KIVRemoteProcessor::sendAll()
{
    const auto enc = encoder();
    kiv::MessageList all;
    auto append = [&all] (kiv::MessageList list) {
        for (auto& m : list)
            all.push_back (std::move (m));
    };

    for (int row = 1; row <= 3; ++row)
    {
        const auto& r = rows[row - 1];
        append (enc.event (row, r.event->getIndex()));
        append (enc.first (row, r.first->get()));
        append (enc.last (row, r.last->get()));
        append (enc.mode (row, r.mode->getIndex()));
        append (enc.channel (row, r.chan->get()));
        append (enc.rowOn (row, r.on->get()));
        for (int s = 1; s <= 16; ++s)
            append (enc.step (row, s, r.steps[s - 1]->get()));
    }

    link.queue (all);
}

void KIVRemoteProcessor::clearCableCheck()
{
    silent = heard = armed = ownClock = false;
    lastSeenIn = 0.0;
    armedAt = 0.0;
}

// Replaces any pending due time. As tick handles due sends before the cable check, this one goes
// out on a later tick.
void KIVRemoteProcessor::announce (double now)
{
    bannerText = "THE KIV IS ANSWERING AGAIN";
    bannerUntil = now + 4000.0;
    if (autoSend->get())
        sendAllDueMs = now + 500.0;
}

void KIVRemoteProcessor::cableCheckTick (double now)
{
    const bool checking = cableCheck && link.outputOpen.load() && link.inputOpen.load();
    if (! checking)
    {
        clearCableCheck();
        return;
    }

    const double gap = expectedGapMs();
    const bool expecting = gap >= 0.0 && hostPlaying.load() && audioAlive;
    // With any other clock source the verdict reads as 0, so neither own-clock branch below can be
    // taken.
    const int verdict = clockSource.load() == 0 ? tracker.followVerdict.load() : 0;

    const double incoming = link.lastIncomingMs.load();
    if (incoming > lastSeenIn)
    {
        lastSeenIn = incoming;
        heard = true;
        if (silent)
        {
            silent = false;
            // With ownClock set, the news waits for the verdict branch below, so one recovery is
            // not announced twice.
            if (! ownClock)
            {
                announce (now);
                return;
            }
        }
    }

    bool checkSilence = false;
    if (ownClock && verdict == 1)
    {
        if (silent)
            checkSilence = true;
        else
        {
            ownClock = false;
            announce (now);
            return;
        }
    }

    if (! checkSilence && verdict == 2 && ! ownClock && expecting)
    {
        if (! silent)
        {
            ownClock = true;
            return;
        }
    }

    if (! expecting)
    {
        // Disarming makes the grace period start afresh when answers are next expected; silent
        // keeps its value.
        armed = false;
        return;
    }
    if (! armed)
    {
        armed = true;
        armedAt = now;
    }
    if (silent)
        return;

    // Silence is counted from the later of the grace period's end and the last message. A gap of 0
    // gives a limit of 500 ms, or minSilenceMs if that is longer.
    const double limit = std::max (std::max (gap, 0.0) * silenceFactor + 500.0, minSilenceMs);
    const double since = std::max (armedAt + armGraceMs, lastSeenIn);
    if (now - since > limit)
        silent = true;
}
