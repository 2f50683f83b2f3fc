// The sync engine's side of the remote-channel check: what the KIV was sent, held
// against what its rows' channels carry, once a tick.

#include "core/SyncEngine.h"

namespace kiv
{
void SyncEngine::remoteCheckTick (double now)
{
    RemoteChannelCheck::Input in;

    // Only a KIV that gets our bytes and answers can show whether it takes the settings:
    // one that is silent or on its own clock has another fault, which the cable check names.
    in.usable =
        link.outputOpen() && link.inputOpen() && clock.pluginSendsClock() && ! check.isSilent() && ! check.onOwnClock();
    const auto verdict = tracker.heard.verdict();
    in.judging =
        in.usable && host.playing.load() && audioRuns && tracker.clockRunning() && verdict != FollowVerdict::OwnClock;
    in.follows = verdict == FollowVerdict::Follows;
    in.allSent = allSent;
    in.fullSends = fullSends;
    in.remoteChannel = params.remoteCh->get();

    // What was sent and what arrives matter only while there is something to judge; a
    // stopped instance reads none of it.
    if (in.judging)
    {
        in.sending = link.status().pending > 0;
        in.chain = params.chain->getIndex();

        const auto rows = gapRows();
        const auto learned = learnedPeriods();
        const double bpm = host.bpm.load();
        for (size_t i = 0; i < 3; ++i)
        {
            auto& sent = in.rows[i];
            sent.row = rows[i];
            sent.chan = params.rows[i].chan->get();
            sent.silenceMs = rowSilenceMs (rows, in.chain, learned.periods, learned.chain, bpm, (int) i + 1);
        }

        for (int c = 0; c < 16; ++c)
        {
            // The count first: the kind read after it belongs to that message or a newer one.
            in.channelCount[(size_t) c] = tracker.heard.channelCount (c);
            in.channelKind[(size_t) c] = tracker.heard.channelKind (c);
        }
    }

    remote.update (in, now);
}
} // namespace kiv
