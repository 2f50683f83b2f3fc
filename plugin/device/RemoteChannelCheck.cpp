#include "device/RemoteChannelCheck.h"

#include "device/CableCheck.h"
#include "device/Chain.h"
#include "device/DeviceFacts.h"
#include "device/NameTables.h"
#include "device/StepWindow.h"

#include <algorithm>

namespace kiv
{
namespace
{
bool validChannel (int chan) { return chan >= 1 && chan <= 16; }

/** The row plays messages of its own (an off row, and one that steers row 1, play none). */
bool sends (const RemoteChannelCheck::Input& in, int i)
{
    const auto& r = in.rows[(size_t) i].row;
    return r.on && ! soundSteersRowOne (r.sound);
}

/** Row 1 plays on channels another row picks for it step by step. */
bool rowOneSteered (const RemoteChannelCheck::Input& in)
{
    for (size_t i = 1; i < 3; ++i)
        if (in.rows[i].row.on && in.rows[i].row.sound == PicksRowOneChannel)
            return true;
    return false;
}

/** The row's messages may turn up on any channel: the device keeps its own for it, or
    another row steers it. */
bool wanders (const RemoteChannelCheck::Input& in, int i)
{
    return sends (in, i) && (! validChannel (in.rows[(size_t) i].chan) || (i == 0 && rowOneSteered (in)));
}

/** Some step the row walks over plays. */
bool soundsSteps (const RemoteChannelCheck::Input& in, int i)
{
    const auto& r = in.rows[(size_t) i].row;
    const bool chained = inChain (in.chain, i + 1);
    if (! chained && r.direction == ChainDirection)
        return false; // Chain outside a chain: what the device then does is not ours to know

    const auto [lo, hi] = clampedStepWindow (r.first, r.last);
    if (! chained && r.direction == HoldStep)
        return r.steps[(size_t) (lo - 1)];

    for (int s = lo; s <= hi; ++s)
        if (r.steps[(size_t) (s - 1)])
            return true;
    return false;
}

bool sameSent (const RemoteChannelCheck::SentRow& a, const RemoteChannelCheck::SentRow& b)
{
    return a.row == b.row && a.chan == b.chan;
}
} // namespace

RemoteChannelCheck::Reading RemoteChannelCheck::reading (const Input& in, int row)
{
    Reading out;
    if (row < 1 || row > 3)
        return out;

    const int i = row - 1;
    const int signature = soundSignature (in.rows[(size_t) i].row.sound);
    if (signature == 0 || ! sends (in, i) || wanders (in, i) || ! soundsSteps (in, i))
        return out;

    const int chan = in.rows[(size_t) i].chan;
    out.soundCounts = true;

    for (int o = 0; o < 3; ++o)
    {
        if (o == i || ! sends (in, o))
            continue;

        const int other = soundSignature (in.rows[(size_t) o].row.sound);
        if (wanders (in, o))
        {
            // It may play its sound on this row's channel; the same sound spoils nothing.
            if (other != signature)
                out.soundCounts = false;
        }
        else if (in.rows[(size_t) o].chan == chan && other != signature)
        {
            return {}; // two sounds on one channel: neither can tell which is whose
        }
    }

    out.tells = true;
    out.channel = chan - 1;
    out.signature = signature;
    return out;
}

int RemoteChannelCheck::kivChannel() const noexcept
{
    return ignored && tookChannel != sentOn ? tookChannel : 0;
}

void RemoteChannelCheck::clear()
{
    ignored = false;
    windowOpen = false;
    opensAt = openedAt = 0.0;
}

void RemoteChannelCheck::closeWindow (double now) noexcept
{
    windowOpen = false;
    opensAt = now + settleMs;
}

void RemoteChannelCheck::openWindow (const Input& in, double now) noexcept
{
    windowOpen = true;
    openedAt = now;
    base = lastCount = in.channelCount;
    agreed.fill (false);
    differed.fill (false);
}

double RemoteChannelCheck::windowMs (const Input& in)
{
    double longest = shortestWindowMs;
    for (int row = 1; row <= 3; ++row)
    {
        const double silence = in.rows[(size_t) (row - 1)].silenceMs;
        if (silence < 0.0 || ! reading (in, row).tells)
            continue;
        const double limit = CableCheck::silenceLimitMs (silence);
        if (limit <= longestWindowMs)
            longest = std::max (longest, limit);
    }
    return longest;
}

void RemoteChannelCheck::decide (const Input& in, double now) noexcept
{
    std::array<bool, 16> heard {};
    for (size_t c = 0; c < 16; ++c)
        heard[c] = in.channelCount[c] != base[c];

    int contradicting = 0, agreeing = 0;
    for (int row = 1; row <= 3; ++row)
    {
        const auto r = reading (in, row);
        if (! r.tells)
            continue;

        const auto i = (size_t) (row - 1);
        bool othersHeard = false;
        for (size_t c = 0; c < 16; ++c)
            othersHeard = othersHeard || (heard[c] && (int) c != r.channel);

        // Silence proves something only where the row's steps can't leave that much of
        // it, and while the KIV plays elsewhere (else the cable check speaks).
        const double silence = in.rows[i].silenceMs;
        const double limit = silence < 0.0 ? -1.0 : CableCheck::silenceLimitMs (silence);
        const bool silentTooLong = ! heard[(size_t) r.channel] && othersHeard && limit >= 0.0
            && limit <= longestWindowMs && now - openedAt >= limit;
        const bool otherSound = differed[i] && r.soundCounts;

        if (silentTooLong || (otherSound && ! agreed[i]))
            ++contradicting;
        else if (agreed[i] && ! otherSound)
        {
            // What it was found playing on another channel it plays whichever it hears.
            if (tookOn[i] != 0 && tookOn[i] != in.remoteChannel && sameSent (in.rows[i], tookRow[i]))
                continue;
            ++agreeing;
            tookRow[i] = in.rows[i];
            tookOn[i] = tookChannel = in.remoteChannel;
        }
    }

    ++judged;
    if (contradicting > agreeing)
        ignored = true;
    else if (agreeing > 0)
        ignored = false;
}

void RemoteChannelCheck::update (const Input& in, double now)
{
    const bool newSend = in.fullSends != sendsSeen;
    bool changed = in.chain != chainSeen;
    for (size_t i = 0; i < 3; ++i)
        changed = changed || ! sameSent (in.rows[i], rowsSeen[i]);
    sendsSeen = in.fullSends;
    chainSeen = in.chain;
    sentOn = in.remoteChannel;
    rowsSeen = in.rows;

    if (! in.usable || ! in.allSent)
    {
        ignored = false;
        closeWindow (now);
        return;
    }

    // A full send is the moment to judge afresh; an edit only restarts the evidence, and
    // a KIV that ignored everything before will ignore it too.
    if (newSend)
        ignored = false;

    if (newSend || changed || in.sending || ! in.judging)
    {
        closeWindow (now);
        return;
    }

    if (! windowOpen)
    {
        if (now >= opensAt)
            openWindow (in, now);
        return;
    }

    for (int row = 1; row <= 3; ++row)
    {
        const auto r = reading (in, row);
        const auto c = (size_t) r.channel;
        if (! r.tells || in.channelCount[c] == lastCount[c])
            continue;
        auto& seen = in.channelKind[c] == r.signature ? agreed : differed;
        seen[(size_t) (row - 1)] = true;
    }
    lastCount = in.channelCount;

    // Until the KIV is known to follow, the window stays open and goes on gathering.
    if (in.follows && now - openedAt >= windowMs (in))
    {
        decide (in, now);
        openWindow (in, now);
    }
}
} // namespace kiv
