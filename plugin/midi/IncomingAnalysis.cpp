#include "midi/IncomingAnalysis.h"
#include "device/DeviceFacts.h"

#include "device/NameTables.h"
#include "device/Chain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kiv
{
namespace
{
// A message that arrives within this time after a tick was played on the tick before:
// the device needs a moment to react to a pulse.
constexpr double tickGuardMs = 0.3;

enum Kind
{
    NoKind = 0,
    Note = 1,
    Control = 2,
    PitchBend = 3,
    Program = 4
};

struct Incoming
{
    int status = 0;
    int channel = 0; // 0..15
    int kind = NoKind;
    int signature = 0;
    int data1 = 0;
    int data2 = 0;

    /** The message in one word, as a step learner keeps it with the answer. */
    uint32_t packed() const { return (uint32_t) status | (uint32_t) data1 << 8 | (uint32_t) data2 << 16; }
};

int kindOf (int status, int data2)
{
    switch (status >> 4)
    {
        case 0x9: return data2 != 0 ? Note : NoKind;
        case 0xB: return Control;
        case 0xE: return PitchBend;
        case 0xC: return Program;
        default: return NoKind;
    }
}

Incoming incomingOf (int status, int data1, int data2)
{
    Incoming m;
    m.status = status;
    m.channel = status & 0x0F;
    m.data1 = data1;
    m.data2 = data2;
    m.kind = kindOf (status, data2);
    m.signature = m.kind * 256 + (m.kind == Control ? data1 : 0);
    return m;
}

Incoming unpacked (uint32_t word)
{
    return incomingOf ((int) (word & 0xFF), (int) (word >> 8 & 0x7F), (int) (word >> 16 & 0x7F));
}

//==============================================================================
// Which row played it, on which step, with which knob value.

bool inList (const std::vector<int>& rows, int row) { return std::find (rows.begin(), rows.end(), row) != rows.end(); }

/** Whether a message can be the sound of a row with this event; a row that keeps the
    device's own sound accepts whatever it has been found to send (keep 0: anything). */
bool fitsEvent (int event, int keep, const Incoming& m)
{
    if (event == 0)
        return keep == 0 || keep == m.signature;
    if (event >= 1 && event <= 10)
        return m.kind == Note;
    if (event >= 11 && event <= 13)
        return m.kind == PitchBend;
    if (event == 14)
        return m.kind == Program;
    if (event >= 17 && event <= 48)
        return m.kind == Control && m.data1 == ccList()[(size_t) (event - 17)];
    return false; // 15 and 16 steer row 1 and sound nothing themselves
}

bool isCandidate (const TrackerConfig& cfg, const std::vector<int>& chain, int keep, int r, const Incoming& m)
{
    const int chan = cfg.chan[r];
    const int event = cfg.event[r];
    const int mode = cfg.mode[r];

    if (chan < 1 || soundSteersRowOne (event))
        return false;
    if (! inList (chain, r + 1) && ! playheadFollowsClock (mode))
        return false; // random and note-step rows can't be followed on their own
    return chan == m.channel + 1 && fitsEvent (event, keep, m);
}

/** The value of a step's knob as the device played it, 0..1. */
float knobValue (int event, const Incoming& m)
{
    double v = 0.0;

    switch (m.kind)
    {
        case Note:
        {
            const int octaves = (event >= 1 && event <= 5) ? event : (event >= 6 && event <= 10) ? event - 5 : 5;
            v = (m.data1 - 36) / (12.0 * octaves);
            break;
        }
        case Control: v = m.data2 / 127.0; break;
        case PitchBend: v = (m.data2 * 128 + m.data1) / 16383.0; break;
        case Program: v = m.data1 / 127.0; break;
        default: break;
    }

    return (float) std::clamp (v, 0.0, 1.0);
}

/** Everything recorded on the steps of a slot: one row, or every row of the chain. */
void forgetSlotSteps (HeardRows& heard, int slot, const std::vector<int>& chain)
{
    if (slot < 3)
        heard.forgetSteps (slot);
    else
        for (int row : chain)
            heard.forgetSteps (row - 1);
}

/** Publishes a slot's learned grid for the playhead and the cable check. */
void publishGrid (HeardRows& heard, const RowLearning& ln, int slot)
{
    const auto grid = ln.learn[slot].grid();
    heard.publishGrid (slot, grid.period, grid.anchor);
}

struct Placed
{
    int row = -1; // 0..2
    int step = 0; // 1..16 when valid
};

/** Places the k-th step since the start of the run on a row. */
Placed placeStep (const TrackerConfig& cfg, const std::vector<int>& chain, int slot, int64_t k)
{
    Placed out;

    if (slot < 3)
    {
        const int lo = std::min (cfg.first[slot], cfg.last[slot]);
        const int len = std::abs (cfg.first[slot] - cfg.last[slot]) + 1;
        out.row = slot;
        out.step = lo + stepOffset (cfg.mode[slot], k, len);
        return out;
    }

    // A chain plays its rows' windows one after the other, always forward.
    int64_t total = 0;
    for (int row : chain)
        total += std::abs (cfg.first[row - 1] - cfg.last[row - 1]) + 1;

    if (total <= 0)
        return out;

    int64_t j = k % total;

    for (int row : chain)
    {
        const int r = row - 1;
        const int len = std::abs (cfg.first[r] - cfg.last[r]) + 1;

        if (j < len)
        {
            out.row = r;
            out.step = std::min (cfg.first[r], cfg.last[r]) + (int) j;
            return out;
        }

        j -= len;
    }

    return out;
}

/** Where the slot's learned grid puts an answer on `tick`: the row (-1 for none) and
    step, when the message fits that row's sound. */
Placed stepOf (const RowLearning& ln, const TrackerConfig& cfg, const std::vector<int>& chain, int slot, int64_t tick,
               const Incoming& m)
{
    const Placed placed = placeStep (cfg, chain, slot, tick / ln.learn[slot].grid().period);
    // In a chain the step may lie on another row than the one that fitted.
    if (placed.row < 0 || placed.step < 1 || placed.step > 16
        || ! fitsEvent (cfg.event[placed.row], ln.keepKind[placed.row], m))
        return {};
    return placed;
}

/** A row that keeps the device's sound takes the first one placed on it. */
void keepSound (RowLearning& ln, const TrackerConfig& cfg, const Placed& placed, const Incoming& m)
{
    if (placed.row >= 0 && cfg.event[placed.row] == 0 && ln.keepKind[placed.row] == 0)
        ln.keepKind[placed.row] = m.signature;
}

/** Records the knob value an answer on `tick` carries on the step the slot's learned
    grid puts it on. */
void recordStep (HeardRows& heard, RowLearning& ln, const TrackerConfig& cfg, const std::vector<int>& chain, int slot,
                 int64_t tick, const Incoming& m)
{
    const Placed placed = stepOf (ln, cfg, chain, slot, tick, m);
    if (placed.row < 0)
        return;
    keepSound (ln, cfg, placed, m);
    heard.recordStep (placed.row, placed.step, knobValue (cfg.event[placed.row], m), m.data1, m.data2, m.kind);
}

/** Places one message on the row it belongs to, under the row settings' lock. */
void attributeToRow (const Tracker& tr, HeardRows& heard, RowLearning& ln, const TrackerConfig& cfg, const Incoming& m,
                     int32_t run, int64_t count, double t)
{
    if (run != ln.run)
        ln.startRun (run);

    // A device on a clock of its own plays its steps on no pulse of ours: nothing it
    // sends can be placed, and what was learned on our clock no longer holds.
    if (heard.verdict() == FollowVerdict::OwnClock)
    {
        for (int s = 0; s < 4; ++s)
            if (ln.learn[s].answers() > 0 || heard.period (s) != 0)
            {
                ln.learn[s].reset();
                publishGrid (heard, ln, s);
            }
        return;
    }

    const auto& chain = chainRows (cfg.chain);

    // The candidate rows must agree on one slot: two separate rows on the same channel
    // and sound can't be told apart, chained rows share the chain slot.
    int slot = -1;
    int slots = 0;

    for (int r = 0; r < 3; ++r)
    {
        if (! isCandidate (cfg, chain, ln.keepKind[r], r, m))
            continue;

        const int s = inList (chain, r + 1) ? 3 : r;
        if (slots == 0 || s != slot)
            ++slots;
        slot = s;
    }

    if (slots != 1)
        return;

    // The tick the message was played on, and the one before it (for the pulse length).
    int64_t tickW = -1;
    ClockStamp onTick, tickBefore;
    tr.ring.walkRun (run, count, [&] (int64_t i, const ClockStamp& s) {
        if (s.timeMs > t - tickGuardMs)
            return false;

        tickW = s.tick;
        onTick = s;
        // Lapped by the clock thread meanwhile: no pulse length, as at the run's start.
        if (i > 0 && ! tr.ring.stampAt (i - 1, tickBefore))
            tickBefore = {};
        return true;
    });

    // An answer that reached us far later after its pulse than the device's answers do
    // was held up on the way; the pulse found for it is a guess.
    if (tickW >= 0)
    {
        const bool before = tickBefore.runId == run && tickBefore.tick >= 0 && tickBefore.tick + 1 == tickW;

        // Pulses that left close together (a stalled clock thread catching up) leave no
        // way to tell which of them an answer after them belongs to: the device may have
        // answered the one before as promptly as this one.
        if (before && t - tickBefore.timeMs <= ln.answerDelay.typicalMs() + AnswerDelay::lateToleranceMs)
            return;

        const double pulse = before ? onTick.timeMs - tickBefore.timeMs : 0.0;
        if (! ln.answerDelay.prompt (t - onTick.timeMs, pulse))
            return;
    }

    const int64_t w = std::max<int64_t> (tickW, 0);
    const auto learned = ln.learn[slot].add (w, m.packed());

    if (learned.gridChanged)
    {
        // Steps recorded on another grid sit on the wrong steps of this one. The answers
        // that taught this one were played on its steps as much as the ones to come.
        if (learned.replaced)
            forgetSlotSteps (heard, slot, chain);
        publishGrid (heard, ln, slot);
        // A row that keeps the device's sound takes the one it plays now, not one the
        // device may have played before.
        if (learned.onGrid)
            keepSound (ln, cfg, stepOf (ln, cfg, chain, slot, w, m), m);
        ln.learn[slot].forEachEarlierOnGrid ([&] (int64_t tick, uint32_t carried) {
            recordStep (heard, ln, cfg, chain, slot, tick, unpacked (carried));
        });
    }

    if (learned.onGrid)
        recordStep (heard, ln, cfg, chain, slot, w, m);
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

    const Incoming m = incomingOf (data[0], data[1], size >= 3 ? data[2] : 0);
    if (m.kind == NoKind)
        return;

    tr.heard.noteChannel (m.channel, m.signature);

    // runId before ringCount: a reader that sees a new run also sees its Start marker.
    const int32_t run = tr.ring.run();
    const int64_t count = tr.ring.count();

    if (judge.hear (tr.ring, run, count, nowMs))
        tr.heard.publishVerdict (judge.verdict());

    // What the message thread asked to forget goes first: the settings it comes with
    // are the ones this message is judged by.
    tr.rows.serve ([this] (int r) { forgetRow (r); },
                   [&] (const TrackerConfig& cfg) { attributeToRow (tr, tr.heard, learned, cfg, m, run, count, nowMs); });
}

void IncomingAnalysis::catchUp()
{
    tracker.rows.serve ([this] (int r) { forgetRow (r); }, [] (const TrackerConfig&) {});
}

void IncomingAnalysis::forgetRow (int r)
{
    tracker.heard.forgetRow (r - 1);
    learned.forgetRow (r);
}
} // namespace kiv
