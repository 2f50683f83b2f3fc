#include "midi/IncomingAnalysis.h"
#include "midi/ListeningTrace.h"

#include "device/DeviceFacts.h"

namespace kiv
{
namespace
{
MessageKind kindOf (int status, int data2)
{
    switch (status >> 4)
    {
        case 0x9: return data2 != 0 ? MessageKind::Note : MessageKind::None;
        case 0xB: return MessageKind::Control;
        case 0xE: return MessageKind::PitchBend;
        case 0xC: return MessageKind::Program;
        default: return MessageKind::None;
    }
}

/** Whether a message can be what a row with this sound plays; a row that keeps the
    device's own sound takes whatever it was found to send (keep 0: anything). 15 and 16
    steer row 1 and sound nothing themselves: no signature, nothing fits. */
bool fitsSound (int sound, int keep, int signature)
{
    if (sound == KeepSound)
        return keep == 0 || keep == signature;
    const int own = soundSignature (sound);
    return own != 0 && own == signature;
}

/** The slot a message of this channel and signature belongs to: the one row (or the
    chain) that plays it; -1 when none does, or two rows on their own might (they can't be
    told apart). Random and note-driven rows can't be followed on their own. */
int slotFor (const TrackerConfig& cfg, const listening::Listening& model, int channel, int signature)
{
    int slot = -1;
    for (int r = 0; r < 3; ++r)
    {
        if (! cfg.rowFollowable (r) || cfg.chan[r] != channel + 1
            || ! fitsSound (cfg.event[r], model.keptSound (r), signature))
            continue;
        const int s = cfg.slotOf (r);
        if (slot >= 0 && s != slot)
            return -1;
        slot = s;
    }
    return slot;
}
} // namespace

//==============================================================================
bool isSignOfLife (const uint8_t* data, int size) noexcept { return data != nullptr && size > 0 && data[0] != 0xFE; }

void IncomingAnalysis::analyse (const uint8_t* data, int size, double nowMs)
{
    auto& tr = tracker;

    // Single bytes (real-time, stray data) and system messages, including the device's
    // own clock, carry nothing about the rows.
    if (data == nullptr || size < 2 || data[0] >= 0xF0)
        return;

    // A byte with its top bit set is a status, never data: the message is damaged, and
    // taking its bytes would leave values the editor cannot draw on the rows.
    if ((data[1] & 0x80) != 0 || (size >= 3 && (data[2] & 0x80) != 0))
        return;

    const int status = data[0], data1 = data[1], data2 = size >= 3 ? data[2] : 0;
    const auto kind = kindOf (status, data2);
    if (kind == MessageKind::None)
        return;
    const int channel = status & 0x0F;
    const int signature = signatureOf (kind, data1);
    tr.heard.noteChannel (channel, signature);

    // runId before ringCount: a reader that sees a new run also sees its Start marker.
    const int32_t run = tr.ring.run();
    const int64_t count = tr.ring.count();

    if (judge.hear (tr.ring, run, count, nowMs))
        tr.heard.publishVerdict (judge.verdict());

    // What the message thread asked to forget goes first: the settings it comes with
    // are the ones this message is judged by.
    tr.rows.serve ([this] (int r) { model.forgetRow (r); },
                   [&] (const TrackerConfig& cfg, const RowSettings::Pushed& pushed) {
        model.take (cfg, pushed, run);
        // A device on a clock of its own plays its steps on no pulse of ours.
        if (tr.heard.verdict() == FollowVerdict::OwnClock)
            model.onOwnClock();
        else if (const int slot = slotFor (cfg, model, channel, signature); slot >= 0)
        {
            model.hear (slot, tr.ring, count, nowMs, kind, data1, data2);
            KIV_TRACE ("answer", slot, data1 | data2 << 8, tr.heard.placement (slot).period,
                       tr.heard.placement (slot).shift, tr.heard.placement (slot).changeAt, tr.heard.lastStep (0));
        }
    });
}

void IncomingAnalysis::catchUp()
{
    const int32_t run = tracker.ring.run();
    tracker.rows.serve ([this] (int r) { model.forgetRow (r); },
                        [&] (const TrackerConfig& cfg, const RowSettings::Pushed& pushed) {
        model.take (cfg, pushed, run);
    });
}
} // namespace kiv
