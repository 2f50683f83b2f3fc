// The listening as it was before one model weighed every answer: kept beside it, behind
// KIV_OLD_LISTENING, until the new one is measured as at least as good everywhere.
#if KIV_OLD_LISTENING
#include "midi/IncomingAnalysis.h"
#include "midi/ListeningTrace.h"
#include "device/DeviceFacts.h"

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

struct Incoming
{
    int status = 0;
    int channel = 0; // 0..15
    MessageKind kind = MessageKind::None;
    int signature = 0;
    int data1 = 0;
    int data2 = 0;

    /** The message in one word, as a step learner keeps it with the answer. */
    uint32_t packed() const { return (uint32_t) status | (uint32_t) data1 << 8 | (uint32_t) data2 << 16; }
};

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

Incoming incomingOf (int status, int data1, int data2)
{
    Incoming m;
    m.status = status;
    m.channel = status & 0x0F;
    m.data1 = data1;
    m.data2 = data2;
    m.kind = kindOf (status, data2);
    m.signature = signatureOf (m.kind, data1);
    return m;
}

Incoming unpacked (uint32_t word)
{
    return incomingOf ((int) (word & 0xFF), (int) (word >> 8 & 0x7F), (int) (word >> 16 & 0x7F));
}

//==============================================================================
// Which row played it, on which step, with which knob value.

/** Whether a message can be what a row with this sound plays; a row that keeps the
    device's own sound accepts whatever it has been found to send (keep 0: anything).
    15 and 16 steer row 1 and sound nothing themselves: no signature, nothing fits. */
bool fitsSound (int sound, int keep, const Incoming& m)
{
    if (sound == KeepSound)
        return keep == 0 || keep == m.signature;
    const int signature = soundSignature (sound);
    return signature != 0 && signature == m.signature;
}

/** Random and note-step rows can't be followed on their own, nor rows that sound nothing. */
bool isCandidate (const TrackerConfig& cfg, int keep, int r, const Incoming& m)
{
    return cfg.rowFollowable (r) && cfg.chan[r] == m.channel + 1 && fitsSound (cfg.event[r], keep, m);
}

/** The value of a step's knob as the device played it, 0..1. */
float knobValue (int sound, const Incoming& m)
{
    double v = 0.0;

    switch (m.kind)
    {
        case MessageKind::Note: v = (m.data1 - 36) / (12.0 * noteOctaves (sound)); break;
        case MessageKind::Control: v = m.data2 / 127.0; break;
        case MessageKind::PitchBend: v = (m.data2 * 128 + m.data1) / 16383.0; break;
        case MessageKind::Program: v = m.data1 / 127.0; break;
        case MessageKind::None: break;
    }

    return (float) std::clamp (v, 0.0, 1.0);
}

/** Everything recorded on the steps of a slot: one row, or every row of the chain. */
void forgetSlotSteps (HeardRows& heard, int slot, const std::vector<int>& chain)
{
    if (slot != chainSlot)
        heard.forgetSteps (slot);
    else
        for (int row : chain)
            heard.forgetSteps (row - 1);
}

/** What one message is judged with: the published rows, what was learned, the settings. */
struct Judging
{
    HeardRows& heard;
    RowLearning& ln;
    const TrackerConfig& cfg;
};

void publishGrid (Judging& j, int slot)
{
    const auto& w = j.ln.walk[slot];
    j.heard.publishGrid (slot, w.period, w.anchor, w.shift);
}

struct Placed
{
    int row = -1; // 0..2
    int step = 0; // 1..16 when valid
};

/** Where the slot's walk puts an answer on `tick`: the row (-1 for none) and step, when
    the message fits that row's sound. */
Placed stepOf (const Judging& j, int slot, int64_t tick, const Incoming& m)
{
    const auto& w = j.ln.walk[slot];
    Placed placed;
    if (w.period < 1 || tick < w.anchor
        || ! w.shape.place ((tick - w.anchor) / w.period + w.shift, placed.row, placed.step))
        return {};
    // In a chain the step may lie on another row than the one that fitted.
    if (placed.step < 1 || placed.step > 16 || ! fitsSound (j.cfg.event[placed.row], j.ln.keepKind[placed.row], m))
        return {};
    return placed;
}

/** A row that keeps the device's sound takes the first one placed on it. */
void keepSound (RowLearning& ln, const TrackerConfig& cfg, const Placed& placed, const Incoming& m)
{
    if (placed.row >= 0 && cfg.event[placed.row] == KeepSound && ln.keepKind[placed.row] == 0)
        ln.keepKind[placed.row] = m.signature;
}

/** Records the knob value an answer on `tick` carries on the step the slot's walk puts it
    on; `evidence`: its bytes are what the step plays from now on. */
void recordStep (Judging& j, int slot, int64_t tick, const Incoming& m, bool evidence)
{
    const Placed placed = stepOf (j, slot, tick, m);
    if (placed.row < 0)
        return;
    keepSound (j.ln, j.cfg, placed, m);
    j.heard.recordStep (placed.row, placed.step, knobValue (j.cfg.event[placed.row], m), m.data1, m.data2,
                        static_cast<int> (m.kind));
    KIV_TRACE ("record", slot, tick, placed.row + 1, placed.step, m.data1 | m.data2 << 8, evidence);
    j.ln.walk[slot].recorded[placed.row] |= (uint16_t) (1u << (placed.step - 1));
    if (evidence)
        j.ln.known.hear (placed.row, placed.step, WalkFinder::bytesOf (m.packed()), tick);
}

/** The walk stands elsewhere than was thought: what was recorded since it was set up
    sits on the wrong steps. Every answer since then is placed again. */
void placeAgain (Judging& j, int slot)
{
    auto& w = j.ln.walk[slot];
    for (int r = 0; r < 3; ++r)
    {
        for (int s = 1; s <= 16; ++s)
            if ((w.recorded[r] >> (s - 1) & 1) != 0)
                j.heard.forgetStep (r, s);
        w.recorded[r] = 0;
    }
    // What they played is no evidence yet: they are placed by a judgement made from it.
    w.finder.forEach ([&] (int64_t tick, uint32_t message) { recordStep (j, slot, tick, unpacked (message), false); });
}

/** The shifts a change of walk after pulse `afterTick` leads to: a device that counts
    from the Start keeps shift 0; one that walks on goes on from its step (or starts
    afresh on a new chain) at the first step after the change, or the one after it when
    the change reached it a pulse late. The one the evidence so far favours comes first. */
void predictShifts (RowLearning& ln, int slot, const WalkShape& before, int64_t afterTick)
{
    auto& w = ln.walk[slot];
    const int64_t first = afterTick < w.anchor ? 0 : (afterTick - w.anchor) / w.period + 1;
    for (int late = 0; late < 2; ++late)
        w.walkedShift[late] =
            w.restarts ? restartShift (w.shape, first + late) : walkOnShift (before, w.shift, w.shape, first + late);
    w.countedShift = 0;
    w.predicting = w.walkedShift[0] != 0 || w.walkedShift[1] != 0;
    w.shift = ln.model == WalkModel::WalksOn ? w.walkedShift[0] : w.countedShift;
    KIV_TRACE ("predict", slot, afterTick, w.countedShift, w.walkedShift[0], w.walkedShift[1], w.shift);
}

/** The shifts worth trying first, the current one first. */
int preferredShifts (const SlotWalk& w, int64_t* out)
{
    int n = 0;
    out[n++] = w.shift;
    if (w.predicting)
    {
        out[n++] = w.countedShift;
        out[n++] = w.walkedShift[0];
        out[n++] = w.walkedShift[1];
    }
    return n;
}

// One answer off (a knob turned, an answer held up and dropped, the mutes reaching the
// device a moment after the window) is not enough to move a walk from where it is thought
// to stand: another place must explain the answers by this much more.
constexpr int clearlyBetter = 2;

/** Whether the walk stands at `there` rather than `here`: the answers are clearly
    likelier there, the bytes that agree counted against those that contradict. Answers
    put on steps nothing is known of contradict nothing and agree with nothing: a row
    that joins a chain plays its leader's sound, so none of its steps' bytes are known
    yet, while on the steps the answers were played on, most agree with the bytes heard
    before and only the knobs the musician turned meanwhile contradict them. */
bool clearlyStandsAt (const Judging& j, const SlotWalk& w, int64_t there, int64_t here)
{
    const auto a = w.finder.judge (w.shape, j.ln.known, w.period, w.anchor, there);
    const auto b = w.finder.judge (w.shape, j.ln.known, w.period, w.anchor, here);
    return a.weight() + clearlyBetter <= b.weight();
}

/** Where a walk whose grid was just set up stands: the likeliest of the places it is
    expected at (where it stood, and after a change the places the two ways of keeping it
    predict), unless another one explains the answers clearly better. A single answer
    held up and dropped while the grid was learned leaves a gap that a place with a muted
    step there explains perfectly; taken on that alone, the wrong place would then be
    confirmed by every answer after it. */
int64_t shiftOnNewGrid (const Judging& j, const SlotWalk& w)
{
    int64_t preferred[4];
    const int n = preferredShifts (w, preferred);
    const auto expected = w.finder.likeliest (w.shape, j.ln.known, w.period, w.anchor, preferred, n, true);
    const auto other = w.finder.likeliest (w.shape, j.ln.known, w.period, w.anchor, preferred, n);
    KIV_TRACE ("newGridAt", expected.shift, expected.judgement.contradictions, expected.judgement.agreements, other.shift,
               other.judgement.contradictions, other.judgement.agreements);
    return clearlyStandsAt (j, w, other.shift, expected.shift) ? other.shift : expected.shift;
}

/** Once the answers after a change tell the two ways of keeping the place apart, the
    device has shown which one it has: the next change starts from it. */
void learnModel (Judging& j, int slot)
{
    auto& w = j.ln.walk[slot];
    // The answers right after a change may still be the device taking the edit's
    // messages one by one (a chain forms row by row): judge only once the walk has
    // settled on one of the two predictions, clearly better than the other.
    constexpr int enough = 8, atMost = WalkFinder::kept, apart = 4;
    if (! w.predicting || w.finder.answers() < enough)
        return;
    auto against = [&] (int64_t shift) {
        return w.finder.contradictions (w.shape, j.ln.known, w.period, w.anchor, shift);
    };
    const int counted = against (w.countedShift);
    const int walked = std::min (against (w.walkedShift[0]), against (w.walkedShift[1]));
    const int here = against (w.shift);
    const bool onCounted = w.shape.normalised (w.shift) == w.shape.normalised (w.countedShift);
    const bool onWalked = w.shape.normalised (w.shift) == w.shape.normalised (w.walkedShift[0])
        || w.shape.normalised (w.shift) == w.shape.normalised (w.walkedShift[1]);
    if (here <= w.finder.answers() / 8 && onCounted != onWalked && std::abs (counted - walked) >= apart)
    {
        j.ln.model = onCounted ? WalkModel::CountsFromStart : WalkModel::WalksOn;
        j.heard.publishWalkModel (j.ln.model);
        w.predicting = false;
    }
    else if (w.finder.answers() >= atMost)
        w.predicting = false;
}

/** A slot's grid is new (learned, relearned, or another step length now that the mutes
    changed): the step length, where the walk stands, and every answer since the walk was
    set up placed on it. */
void setUpGrid (Judging& j, int slot, const std::vector<int>& chain, bool misplaced)
{
    auto& w = j.ln.walk[slot];
    const auto& learner = j.ln.learn[slot];
    const auto grid = learner.grid();

    if (misplaced)
        forgetSlotSteps (j.heard, slot, chain);
    w.finder.clear();
    w.grid = grid.period;
    w.stepsChanged = false;
    if (grid.period < 1)
    {
        w.period = w.anchor = 0;
        publishGrid (j, slot);
        return;
    }

    // The answers that taught the grid were played on its steps as much as the ones to
    // come; those from before the walk was set up belong to another walk. Those from
    // before the mutes last changed were played on another grid, perhaps: of them the
    // learner kept only the ones on this one, and the answers between would read as
    // steps that went unanswered.
    const int64_t from = std::max (w.since, w.finder.mutesChangedAfter());
    learner.forEachEarlierOnGrid ([&] (int64_t tick, uint32_t message) {
        if (tick > from)
            w.finder.add (tick, message);
    });
    const int64_t newest = learner.lastTick();
    const bool newestOnGrid = newest > from && (newest - grid.anchor) % grid.period == 0;
    if (newestOnGrid)
        w.finder.add (newest, learner.newestCarried());

    w.period = w.finder.stepPeriod (w.shape, j.ln.known, grid.period, grid.anchor);
    w.anchor = grid.anchor % w.period;

    if (w.changedAfter >= 0)
    {
        predictShifts (j.ln, slot, w.shape, w.changedAfter);
        w.changedAfter = -1;
    }

    w.shift = shiftOnNewGrid (j, w);
    KIV_TRACE ("setUpGrid", slot, grid.period, grid.anchor, w.period, w.shift, misplaced);
    publishGrid (j, slot);

    // A row that keeps the device's sound takes the one it plays now, not one the device
    // may have played before.
    if (newestOnGrid)
    {
        const auto m = unpacked (learner.newestCarried());
        keepSound (j.ln, j.cfg, stepOf (j, slot, newest, m), m);
    }
    placeAgain (j, slot);
}

/** Whether, after a change, the places the two ways of keeping it predict are still
    about as likely as where the walk stands: nothing known of the steps the answers are
    put on, no muted step among them yet. */
bool predictionsUndecided (const Judging& j, const SlotWalk& w)
{
    if (! w.predicting)
        return false;
    const int here = w.finder.judge (w.shape, j.ln.known, w.period, w.anchor, w.shift).weight();
    for (const int64_t other : { w.countedShift, w.walkedShift[0], w.walkedShift[1] })
        if (w.shape.normalised (other) != w.shape.normalised (w.shift)
            && w.finder.judge (w.shape, j.ln.known, w.period, w.anchor, other).weight() < here + clearlyBetter)
            return true;
    return false;
}

/** One more answer on the slot's grid: does the walk still stand where it was thought
    to? Another place that explains the answers clearly better takes over. What the answer
    played becomes evidence only once the walk has been settled for a while, nothing
    explains the answers better, and after a change the answers have told the predicted
    places apart: a guess must not confirm itself. Bytes left as evidence by a guess would
    count against the right place as soon as the answers put there meet them. */
void judgeWalk (Judging& j, int slot, int64_t tick, const Incoming& m)
{
    auto& w = j.ln.walk[slot];
    w.finder.add (tick, m.packed());

    constexpr int settled = 8;
    const bool settling = w.finder.answers() < settled;
    const auto now = w.finder.judge (w.shape, j.ln.known, w.period, w.anchor, w.shift);
    KIV_TRACE ("judge", slot, tick, w.shift, now.contradictions, now.agreements, w.finder.answers());
    bool unchallenged = now.contradictions == 0 && ! settling;

    if (now.contradictions > 0 || settling)
    {
        int64_t preferred[4];
        const int n = preferredShifts (w, preferred);
        const auto fit = w.finder.likeliest (w.shape, j.ln.known, w.period, w.anchor, preferred, n);
        if (clearlyStandsAt (j, w, fit.shift, w.shift))
        {
            KIV_TRACE ("walkMoves", slot, w.shift, fit.shift, now.weight(), fit.judgement.weight());
            // The bytes the answers left as evidence sit on the steps of the walk found wrong.
            j.ln.known.forgetHeardSince (w.finder.oldestTick());
            w.shift = fit.shift;
            publishGrid (j, slot);
            placeAgain (j, slot);
            learnModel (j, slot);
            return;
        }
        unchallenged = fit.judgement.weight() >= now.weight() && ! settling;
    }

    learnModel (j, slot);
    recordStep (j, slot, tick, m, unchallenged && ! predictionsUndecided (j, w));
}

/** The settings changed how a slot walks (direction, window, chain) or which of its
    steps sound: where the walk stands after the change. */
void noteSettings (Judging& j, const RowSettings::Pushed& pushed, int32_t run)
{
    auto& ln = j.ln;
    const int64_t after = pushed.run == run ? pushed.afterTick : -1;

    if (! ln.settingsSeen)
    {
        // The walks as they are: nothing changed that we saw.
        for (int slot = 0; slot < 4; ++slot)
            ln.walk[slot].shape = WalkShape::of (j.cfg, slot);
        ln.seen = j.cfg;
        ln.settingsSeen = true;
        return;
    }

    for (int r = 0; r < 3; ++r)
        if (j.cfg.chan[r] != ln.seen.chan[r] || j.cfg.event[r] != ln.seen.event[r])
            ln.known.changeSound (r, { ln.seen.chan[r], ln.seen.event[r] }, { j.cfg.chan[r], j.cfg.event[r] });

    for (int slot = 0; slot < 4; ++slot)
    {
        auto& w = ln.walk[slot];
        const auto shape = WalkShape::of (j.cfg, slot);

        if (shape.sameWalk (w.shape))
        {
            bool soundingChanged = false;
            for (int r = 0; r < 3; ++r)
                soundingChanged = soundingChanged || shape.sounding[r] != w.shape.sounding[r];
            // The answers so far were played under the mutes before: they are judged by those.
            if (soundingChanged && after >= 0)
                w.finder.soundedUntil (after, w.shape.sounding);
            w.stepsChanged = w.stepsChanged || soundingChanged;
            w.shape = shape;
            continue;
        }

        const WalkShape before = w.shape;
        w.shape = shape;
        w.finder.clear();
        w.since = after;
        w.predicting = false;
        w.changedAfter = -1;
        for (auto& rec : w.recorded)
            rec = 0;
        if (after < 0 || ! shape.followable)
            continue; // no run under way: every walk starts at the next Start

        // Joining or leaving a chain starts a walk afresh; a new direction or window goes
        // on from where it was, if the device keeps its place that way. A walk that could
        // not be followed (random, note-driven) was nowhere we know.
        const bool membership = before.chain != shape.chain || before.count != shape.count
            || (before.count > 0 && before.rows[0] != shape.rows[0]);
        w.restarts = membership;
        if (! membership && ! before.followable)
            continue;
        if (w.period > 0)
        {
            predictShifts (ln, slot, before, after);
            publishGrid (j, slot);
        }
        else if (membership)
            w.changedAfter = after; // worked out once the new grid is learned
    }
    ln.seen = j.cfg;
}

/** Whether an answer held up on its way by `lateMs` after the device's usual delay
    still belongs to the step it reached us in. Which pulse it answered is a guess, so
    it teaches nothing; but on a slot whose step length is known and whose walk is
    settled, the steps last several pulses: an answer that reached us on a step's first
    pulse, held up by less than half a step, was that step's. Dropping it would leave the
    step's knob unshown until the step plays again, which for a row played once is never
    and for a long chain a whole round later. */
bool heldWithinItsStep (const RowLearning& ln, int slot, int64_t tick, double lateMs, double pulseMs)
{
    const auto grid = ln.learn[slot].grid();
    const auto& w = ln.walk[slot];
    if (grid.period < 2 || w.period < 1 || w.predicting || tick <= w.since || ! (pulseMs > 0.0))
        return false;
    const bool onItsFirstPulse = (tick - grid.anchor) % grid.period == 0;
    return onItsFirstPulse && lateMs >= 0.0 && lateMs < 0.5 * (double) grid.period * pulseMs;
}

/** Places one message on the row it belongs to, under the row settings' lock. */
void attributeToRow (const Tracker& tr, Judging& j, const Incoming& m, int32_t run, int64_t count, double t)
{
    auto& heard = j.heard;
    auto& ln = j.ln;
    const auto& cfg = j.cfg;

    // A device on a clock of its own plays its steps on no pulse of ours: nothing it
    // sends can be placed, and what was learned on our clock no longer holds. Until that
    // was found, some of its answers looked prompt by chance and were placed on our
    // pulses: what the steps were heard to play in this run may sit on the wrong ones.
    if (heard.verdict() == FollowVerdict::OwnClock)
    {
        for (int s = 0; s < 4; ++s)
            if (ln.learn[s].answers() > 0 || heard.period (s) != 0)
            {
                ln.learn[s].reset();
                ln.walk[s].forgetGrid();
                ln.known.forgetHeardSince (0);
                publishGrid (j, s);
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
        if (! isCandidate (cfg, ln.keepKind[r], r, m))
            continue;

        const int s = cfg.slotOf (r);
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
        const double typical = ln.answerDelay.typicalMs();
        KIV_TRACE ("answer", slot, tickW, std::lround ((t - onTick.timeMs) * 1000), std::lround (pulse * 1000),
                   std::lround (typical * 1000), m.data1 | m.data2 << 8);
        if (! ln.answerDelay.prompt (t - onTick.timeMs, pulse))
        {
            if (heldWithinItsStep (ln, slot, tickW, t - onTick.timeMs - typical, pulse))
            {
                recordStep (j, slot, tickW, m, false);
                return;
            }
            return;
        }
    }

    const int64_t w = std::max<int64_t> (tickW, 0);
    const auto learned = ln.learn[slot].add (w, m.packed());
    KIV_TRACE ("learn", slot, w, learned.counted + 2 * learned.onGrid + 4 * learned.gridChanged + 8 * learned.replaced,
               ln.learn[slot].grid().period, ln.learn[slot].grid().anchor);
    auto& walk = ln.walk[slot];

    if (learned.gridChanged)
    {
        // Steps recorded on another grid sit on the wrong steps of this one.
        setUpGrid (j, slot, chain, learned.replaced);
        return;
    }

    // An answer played before the walk changed belongs to the walk before.
    if (! learned.onGrid || w <= walk.since || walk.period < 1)
        return;

    if (walk.stepsChanged)
    {
        // Which steps sound changed: the answers may now tell a longer step from a muted one.
        walk.stepsChanged = false;
        const int64_t period = walk.finder.stepPeriod (walk.shape, ln.known, walk.grid, ln.learn[slot].grid().anchor);
        if (period != walk.period)
        {
            setUpGrid (j, slot, chain, true);
            return;
        }
    }

    if (learned.counted)
        judgeWalk (j, slot, w, m);
    else
        recordStep (j, slot, w, m, true); // the step's own answer, after a held-up one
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
    if (m.kind == MessageKind::None)
        return;

    tr.heard.noteChannel (m.channel, m.signature);

    // runId before ringCount: a reader that sees a new run also sees its Start marker.
    const int32_t run = tr.ring.run();
    const int64_t count = tr.ring.count();

    if (judge.hear (tr.ring, run, count, nowMs))
    {
        KIV_TRACE ("verdict", (int) judge.verdict(), run);
        tr.heard.publishVerdict (judge.verdict());
    }

    // What the message thread asked to forget goes first: the settings it comes with
    // are the ones this message is judged by.
    tr.rows.serve ([this] (int r) { forgetRow (r); },
                   [&] (const TrackerConfig& cfg, const RowSettings::Pushed& pushed) {
        if (run != learned.run)
        {
            KIV_TRACE ("startRun", run);
            learned.startRun (run);
        }
        Judging j { tr.heard, learned, cfg };
        noteSettings (j, pushed, run);
        attributeToRow (tr, j, m, run, count, nowMs);
    });
}

void IncomingAnalysis::catchUp()
{
    tracker.rows.serve ([this] (int r) { forgetRow (r); }, [] (const TrackerConfig&, const RowSettings::Pushed&) {});
}

void IncomingAnalysis::forgetRow (int r)
{
    KIV_TRACE ("forgetRow", r);
    tracker.heard.forgetRow (r - 1);
    learned.forgetRow (r);
}
} // namespace kiv
#endif
