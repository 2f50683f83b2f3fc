#include "device/listening/SlotTracker.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <tuple>

namespace kiv::listening
{
namespace
{
// The step lengths a fresh run tries: every one up to a quarter note and the longer note
// divisions. The note divisions are what a step sequencer is usually set to.
constexpr int64_t lengths[] { 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 32, 48, 64, 96 };
bool usualLength (int64_t p) { return p == 1 || p == 2 || p == 3 || (p % 4 == 0 && 96 % p == 0) || p == 6 || p == 64; }

// What a row left on the device's own direction may play, of the directions the clock
// drives.
constexpr int keptDirections[] { Forward, Backward, Bounce, BounceNoRepeat };

// A mute reaches the device with the messages of its edit: for this many pulses after
// the push a step sounds under either the mutes before or the ones after.
constexpr int64_t mutesOnTheirWay = 24;

// Steps looked back over for answers that never came, and candidates a round replays
// over the kept answers on each answer (and looks at, before replaying).
constexpr int64_t stepsLooked = 64;
constexpr int replaysPerAnswer = 8, looksPerAnswer = 256;
// Answers between two rounds of candidates when nothing surprising happens.
constexpr int answersBetweenRounds = 64;

// An answer's bytes name one of 128 values when nothing says which step it was.
const double lnAnyBytes = -std::log (128.0);
constexpr double never = -std::numeric_limits<double>::infinity();

int64_t floorDiv (int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDiv (int64_t a, int64_t b) { return -floorDiv (-a, b); }
} // namespace

SlotTracker::SlotTracker (const Probabilities& p) : prob (p)
{
    lnOffStep = std::log (p.offStep);
    lnOnMuted = std::log (p.onMuted);
    lnUnanswered = std::log (p.unanswered);
    lnAnswered = std::log (1.0 - p.unanswered);
    lnHeld = std::log (p.heldThoughPrompt);
    lnPrompt = std::log (1.0 - p.heldThoughPrompt);
    lnSlip = std::log (p.slip);
    lnMargin = std::log (p.margin);
    lnNegligible = std::log (p.negligible);
    for (auto& row : knownBefore)
        row.fill (-1);
}

//==============================================================================
void SlotTracker::setShapes (const WalkShape& shape)
{
    before = now;
    variantsBefore = variants;
    signaturesBefore = signatures;
    variants = 0;
    if (! shape.followable)
        return;
    if (! shape.chain && shape.direction == KeepDirection)
        for (int d : keptDirections)
            now[(size_t) variants++] = shape.withDirection (d);
    else
        now[(size_t) variants++] = shape;
}

void SlotTracker::setWalk (const WalkShape& shape, int64_t afterPulse)
{
    bool mutes = false;
    for (int r = 0; r < 3; ++r)
        mutes = mutes || shape.sounding[r] != sounding[r];
    if (mutes)
    {
        std::copy (std::begin (sounding), std::end (sounding), soundingBefore);
        std::copy (std::begin (shape.sounding), std::end (shape.sounding), sounding);
        mutesChangedAfter = afterPulse;
    }

    const bool keep = ! shape.chain && shape.direction == KeepDirection;
    if (variants > 0 && (variants == 4) == keep && (keep ? shape.withDirection (Forward) : shape).sameWalk (now[0]))
    {
        for (int v = 0; v < variants; ++v)
            std::copy (std::begin (shape.sounding), std::end (shape.sounding), now[(size_t) v].sounding);
        return;
    }

    setShapes (shape);
    if (variants == 0)
        clear();
    else if (count > 0 && afterPulse >= 0)
        branch (*this, afterPulse, false, false);
}

void SlotTracker::setRow (int row, int valueCount, int signature)
{
    values[(size_t) row] = std::max (valueCount, 2);
    signatures[(size_t) row] = signature;
}

void SlotTracker::knowBytes (int row, const std::array<int16_t, 16>& bytes)
{
    for (int i = 0; i < count; ++i)
        beam[(size_t) i].bytes[(size_t) row] = bytes;
    knownBefore[(size_t) row] = bytes;
}

//==============================================================================
Walk SlotTracker::fresh (int64_t period, int variant, double score)
{
    Walk w;
    w.period = period;
    w.variant = w.variantBefore = (uint8_t) variant;
    w.score = score;
    w.id = nextId++;
    w.way = way;
    for (auto& row : w.bytes)
        row.fill (-1);
    return w;
}

void SlotTracker::clear()
{
    count = 0;
    unheard = false;
    forgetKept (false);
    shownId = 0;
    isLearned = false;
    round.active = false;
    reopened = false;
}

void SlotTracker::startRun()
{
    clear();
    heardInRun = 0;
    for (auto& row : knownBefore)
        row.fill (-1);
    mutesChangedAfter = -1;
    // The device starts every walk at its first step, on the first pulse after our Start.
    const double unusual = std::log (prob.unusualLength);
    for (int64_t p : lengths)
        for (int v = 0; v < variants && count < beamSize; ++v)
            beam[(size_t) count++] = fresh (p, v, usualLength (p) ? 0.0 : unusual);
}

void SlotTracker::takeOver (const SlotTracker* from, const WalkShape& shape, int64_t afterPulse)
{
    const bool parents = from != nullptr && from->count > 0 && from->variants > 0;
    const bool knewLength = parents && from->isLearned;
    setShapes (shape);
    if (variants == 0)
    {
        clear();
        return;
    }
    // A slot that walks other rows now steps at the length the device gave the walk
    // before, unless none was known: then any length is as likely.
    if (! parents)
        count = 0;
    branch (parents ? *from : *this, afterPulse, true, true);
    isLearned = knewLength;
}

void SlotTracker::endEvidence (bool unheardSince)
{
    if (count == 0)
        return;
    const double top = beam[(size_t) best()].score;
    for (int i = 0; i < count; ++i)
        beam[(size_t) i].score = std::max (beam[(size_t) i].score, top + lnSlip);
    if (const auto* s = shown())
        knownBefore = s->bytes;
    forgetKept (false);
    round.active = false;
    reopened = true;
    unheard = unheardSince;
}

//==============================================================================
bool SlotTracker::placeAt (const Walk& w, int64_t step, int& row, int& s) const
{
    if (step >= w.changeAt)
        return now[w.variant].place (step + w.shift, row, s);
    return variantsBefore > 0 && before[w.variantBefore].place (step + w.shiftBefore, row, s);
}

bool SlotTracker::sounds (int row, int step, int64_t pulse, bool answered) const
{
    const bool on = WalkShape::sounds (sounding, row, step);
    if (mutesChangedAfter < 0 || pulse > mutesChangedAfter + mutesOnTheirWay)
        return on;
    const bool wasOn = WalkShape::sounds (soundingBefore, row, step);
    if (pulse <= mutesChangedAfter)
        return wasOn;
    // On their way: an answer may come under either, and none must.
    return answered ? on || wasOn : on && wasOn;
}

double SlotTracker::byteChance (int16_t known, int bytes, int row) const
{
    if (known < 0)
        return lnUnknown[(size_t) row];
    return known == bytes ? lnSame[(size_t) row] : lnDiffer[(size_t) row];
}

double SlotTracker::weigh (Walk& w, const Answer& a, Placed& placed) const
{
    placed = {};
    const int64_t p = w.period, q = w.anchor;
    const int64_t after = std::max ({ w.last + 1, w.from, q });
    const int64_t heldFrom = std::max (a.heldFrom, after);
    const double promptEach = a.prompt() ? lnPrompt - std::log ((double) (a.promptTo - a.promptFrom + 1)) : never;
    const double heldEach =
        (a.prompt() ? lnHeld : 0.0) - std::log ((double) std::max<int64_t> (1, a.newest - heldFrom + 1));
    const int64_t lastStep = floorDiv (a.newest - q, p);

    // An answer on no step of the walk: played on the first pulse it may be for, as a
    // prompt one or a held one. Then no step's answer of that pulse came either, nor of
    // the ones before it; and its bytes tell nothing.
    const int64_t offPrompt = a.prompt() ? std::max (a.promptFrom, after) : -1;
    double missedToPrompt = 0.0, missedToHeld = 0.0, missed = 0.0, best = never;

    // Every step from the one after the answer placed last: the answer is one of them, and
    // the sounding ones before it went unanswered.
    for (int64_t j = std::max (ceilDiv (after - q, p), lastStep - stepsLooked); j <= lastStep; ++j)
    {
        const int64_t pulse = q + j * p;
        int row = -1, s = 0;
        if (! placeAt (w, j, row, s))
            continue;
        const double prior = std::max (pulse >= a.promptFrom && pulse <= a.promptTo ? promptEach : never,
                                       pulse >= heldFrom ? heldEach : never);
        // Before the latest edit took effect the row may have played another sound: what
        // such a step played is no evidence of what it plays now.
        const bool old = j < w.changeAt;
        const int signature = (old ? signaturesBefore : signatures)[(size_t) row];
        if (prior > never && (signature == 0 || signature == a.signature))
        {
            const bool on = sounds (row, s, pulse, true);
            const int16_t known = old ? (int16_t) -1 : w.bytes[(size_t) row][(size_t) s - 1];
            const double l =
                prior + missed + (on ? lnAnswered + byteChance (known, a.bytes, row) : lnOnMuted + lnAnyBytes);
            if (l > best)
            {
                best = l;
                placed = { pulse, row, s, on, known, old };
            }
        }
        // A walk taken up in the middle of a run has heard nothing before its first answer:
        // the steps before it went unheard, not unanswered.
        if ((w.last >= 0 || w.from == 0) && sounds (row, s, pulse, false))
        {
            missed += lnUnanswered;
            missedToPrompt += pulse <= offPrompt ? lnUnanswered : 0.0;
            missedToHeld += pulse <= heldFrom ? lnUnanswered : 0.0;
        }
    }

    const double offAsPrompt = a.prompt() && offPrompt <= a.promptTo ? promptEach + missedToPrompt : never;
    const double offAsHeld = heldFrom <= a.newest ? heldEach + missedToHeld : never;
    const double off = std::max (offAsPrompt, offAsHeld) + lnOffStep + lnAnyBytes;
    if (off >= best || placed.pulse < 0)
    {
        placed = {};
        if (off > never)
            w.last = offAsPrompt >= offAsHeld ? offPrompt : heldFrom;
        return off > never ? off : lnOffStep + lnAnyBytes;
    }
    w.last = placed.pulse;
    if (placed.sounding && ! placed.old)
        w.bytes[(size_t) placed.row][(size_t) placed.step - 1] = (int16_t) a.bytes;
    return best;
}

//==============================================================================
SlotTracker::Heard SlotTracker::hear (const Answer& a)
{
    Heard out;
    ++heardInRun;
    if (count == 0 || variants == 0)
        return out;

    // What a step plays again, by the knob-turn rate the shown walk's revisits taught.
    const double q = (changed + prob.turned * prob.turnedWeight) / (revisits + prob.turnedWeight);
    for (size_t r = 0; r < 3; ++r)
    {
        const double v = values[r];
        lnSame[r] = std::log (1.0 - q + q / v);
        lnDiffer[r] = std::log (q / v);
        lnUnknown[r] = -std::log (v);
    }

    // The first answer weighed since nothing was: whatever the device played or did not
    // play meanwhile went unheard, by every walk alike, not unanswered.
    if (unheard)
    {
        unheard = false;
        const int64_t earliest = std::min (a.heldFrom, a.prompt() ? a.promptFrom : a.newest);
        for (int i = 0; i < count; ++i)
        {
            auto& w = beam[(size_t) i];
            w.last = -1;
            w.from = std::max (w.from, earliest);
        }
    }

    const double bestBefore = beam[(size_t) best()].score;
    std::array<Placed, beamSize> placed;
    double shownGain = never;
    for (int i = 0; i < count; ++i)
    {
        const double gain = weigh (beam[(size_t) i], a, placed[(size_t) i]);
        beam[(size_t) i].score += gain;
        if (beam[(size_t) i].id == shownId)
            shownGain = gain;
    }
    keep (a, bestBefore);

    // Answers the shown walk can't explain as one more step (a missed answer at worst)
    // call for other candidates now.
    const double surprising = lnUnanswered + lnAnyBytes;
    ++answersSinceRound;
    if (! round.active
        && (! isLearned || reopened || shownGain < surprising || answersSinceRound >= answersBetweenRounds))
        startRound();
    int n = count;
    propose (placed.data(), n);
    count = n;

    const uint32_t shownBefore = shownId;
    settle (placed.data());
    const int s = indexOf (shownId);
    const auto& w = beam[(size_t) s];
    const auto& at = placed[(size_t) s];
    out.switched = shownId != shownBefore && w.parent != shownBefore;
    // What the shown walk made of it says what its step plays once it leaves the window,
    // unless the walk could not explain it: a walk the device has left (it ignores our
    // settings, say) would put what it plays on the wrong steps.
    auto& newest = kept[(size_t) ((keptNext - 1 + keptAnswers) % keptAnswers)];
    newest.row = at.sounding && ! at.old && shownGain >= surprising ? at.row : -1;
    newest.step = at.step;
    out.row = at.row;
    out.step = at.step;
    out.sounding = at.sounding && ! at.old;

    // The shown walk's revisits teach how often knobs are turned.
    if (at.row >= 0 && at.sounding && at.before >= 0)
    {
        const double keeps = 1.0 - 1.0 / prob.turnedMemory;
        revisits = revisits * keeps + 1.0;
        changed = changed * keeps + (at.before != a.bytes ? 1.0 : 0.0);
    }
    return out;
}

void SlotTracker::settle (Placed* placed)
{
    const int b = best();
    const double top = beam[(size_t) b].score;

    // Walks out of the running go; the scores are kept relative to the best.
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (beam[(size_t) i].score >= top + lnNegligible || beam[(size_t) i].id == shownId)
        {
            beam[(size_t) n] = beam[(size_t) i];
            beam[(size_t) n].score -= top;
            placed[n] = placed[i];
            ++n;
        }
    count = n;
    for (auto& k : kept)
        k.bestBefore -= top;
    round.base -= top;

    // The panel moves to another walk only when it is clearly likelier.
    const int s = indexOf (shownId), likeliest = best();
    if (s < 0 || beam[(size_t) likeliest].score > beam[(size_t) s].score + lnMargin)
        shownId = beam[(size_t) likeliest].id;
    const auto& w = *shown();

    double otherLength = never, otherWay = never;
    for (int i = 0; i < count; ++i)
    {
        const auto& o = beam[(size_t) i];
        if (o.period != w.period)
            otherLength = std::max (otherLength, o.score);
        if (o.way != w.way && o.way != WalkModel::Unknown)
            otherWay = std::max (otherWay, o.score);
    }
    isLearned = isLearned || w.score - otherLength >= lnMargin;
    if (w.way != WalkModel::Unknown && w.score - otherWay >= lnMargin)
        way = w.way;
}

void SlotTracker::keep (const Answer& a, double bestBefore)
{
    // The oldest kept answer leaves the window: what the shown walk placed it as becomes
    // what the steps played before the window.
    if (keptCount == keptAnswers)
    {
        const auto& old = kept[(size_t) keptNext];
        if (old.row >= 0)
            knownBefore[(size_t) old.row][(size_t) old.step - 1] = (int16_t) old.answer.bytes;
    }
    kept[(size_t) keptNext] = { a, bestBefore, -1, 0 };
    keptNext = (keptNext + 1) % keptAnswers;
    keptCount = std::min (keptCount + 1, keptAnswers);
}

void SlotTracker::forgetKept (bool fold)
{
    for (int i = 0; fold && i < keptCount; ++i)
    {
        const auto& k = keptAt (i);
        if (k.row >= 0)
            knownBefore[(size_t) k.row][(size_t) k.step - 1] = (int16_t) k.answer.bytes;
    }
    keptCount = 0;
}

//==============================================================================
void SlotTracker::startRound()
{
    answersSinceRound = 0;
    round.active = false;

    // The kept answers of one pulse each, oldest first.
    int64_t pulses[keptAnswers];
    int n = 0;
    for (int i = 0; i < keptCount; ++i)
    {
        const auto& a = keptAt (i).answer;
        if (a.prompt() && a.promptFrom == a.promptTo)
            pulses[n++] = a.promptTo;
    }
    if (n < 2)
        return;

    // The grid of the newest answers, the lengths that divide it, and the ones believed.
    int64_t g = 0;
    for (int i = std::max (1, n - 4); i < n; ++i)
        g = std::gcd (g, pulses[i] - pulses[i - 1]);
    round.periods = 0;
    auto take = [this] (int64_t p) {
        const auto end = round.period.begin() + round.periods;
        if (p >= 1 && p <= 96 && round.periods < (int) round.period.size()
            && std::find (round.period.begin(), end, p) == end)
            round.period[(size_t) round.periods++] = p;
    };
    if (const auto* s = shown())
        take (s->period);
    for (int64_t d = 1; d <= g; ++d)
        if (g % d == 0)
            take (g / d);
    if (round.periods == 0)
        return;
    const auto& oldest = keptAt (0);
    round.newest = pulses[n - 1];
    round.from =
        std::min (oldest.answer.heldFrom, oldest.answer.prompt() ? oldest.answer.promptFrom : oldest.answer.newest);
    round.base = oldest.bestBefore;
    round.active = true;
    round.p = round.variant = round.index = 0;
}

void SlotTracker::propose (Placed* placed, int& n)
{
    // A walk the answers came to elsewhere than the Start put it slipped there; one whose
    // steps begin on another pulse but count from it slipped less far.
    const double lnOffAnchor = std::log (prob.offAnchor);
    const int64_t newest = round.newest;
    int replays = 0;
    for (int looks = 0; round.active && replays < replaysPerAnswer && looks < looksPerAnswer; ++looks)
    {
        const int64_t p = round.period[(size_t) round.p];
        const int v = round.variant;
        const int64_t cycle =
            std::max<int64_t> (1, now[(size_t) v].cycle() > 0 ? now[(size_t) v].cycle() : now[(size_t) v].len[0]);
        const int64_t index = round.index;
        if (++round.index >= cycle)
        {
            round.index = 0;
            if (++round.variant >= variants)
            {
                round.variant = 0;
                if (++round.p >= round.periods)
                {
                    round.active = false;
                    reopened = false;
                }
            }
        }

        // The newest prompt answer is on a step of the candidate, one that sounds; the walk
        // that counts its steps from the anchor first, as likely as any.
        Walk c = fresh (p, v, round.base);
        c.anchor = newest % p;
        const int64_t step = (newest - c.anchor) / p;
        c.shift = index;
        c.score += c.anchor != 0 ? lnOffAnchor + (index != 0 ? lnSlip : 0.0) : lnSlip;
        c.from = round.from;
        c.bytes = knownBefore;
        int row = -1, s = 0;
        if (! placeAt (c, step, row, s) || ! sounds (row, s, newest, true))
            continue;
        bool known = false;
        for (int i = 0; i < n && ! known; ++i)
            known = sameAs (beam[(size_t) i], c, newest);
        if (known)
            continue;

        ++replays;
        Placed last;
        for (int i = 0; i < keptCount; ++i)
            c.score += weigh (c, keptAt (i).answer, last);

        int at = n;
        if (n == beamSize)
        {
            at = 0;
            for (int i = 1; i < n; ++i)
                if (beam[(size_t) i].score < beam[(size_t) at].score)
                    at = i;
            if (c.score <= beam[(size_t) at].score || beam[(size_t) at].id == shownId)
                continue;
        }
        else
            ++n;
        beam[(size_t) at] = c;
        placed[at] = last;
    }
}

bool SlotTracker::sameAs (const Walk& a, const Walk& b, int64_t pulse) const
{
    if (a.period != b.period || a.anchor != b.anchor || a.variant != b.variant)
        return false;
    const int64_t step = floorDiv (pulse - a.anchor, a.period);
    if (a.changeAt > step || b.changeAt > step)
        return a.changeAt == b.changeAt && a.shift == b.shift && a.shiftBefore == b.shiftBefore
            && a.variantBefore == b.variantBefore;
    const auto& shape = now[a.variant];
    return shape.normalised (a.shift) == shape.normalised (b.shift);
}

//==============================================================================
void SlotTracker::branch (const SlotTracker& parents, int64_t afterPulse, bool restarts, bool seedEveryLength)
{
    std::array<int, beamSize> order;
    const int np = parents.count;
    for (int i = 0; i < np; ++i)
        order[(size_t) i] = i;
    std::sort (order.begin(), order.begin() + np,
               [&] (int x, int y) { return parents.beam[(size_t) x].score > parents.beam[(size_t) y].score; });

    if (restarts && &parents != this)
    {
        before = parents.now;
        variantsBefore = parents.variants;
    }
    const uint32_t shownBefore = parents.shownId;
    const Walk* knew = parents.shown();
    // Children are built aside: the parents may be this slot's own walks.
    std::array<Walk, beamSize>& next = scratch;
    int n = 0;
    auto put = [&] (const Walk& c) {
        const auto key = [] (const Walk& x) {
            return std::tie (x.period, x.anchor, x.variant, x.changeAt, x.shift, x.shiftBefore);
        };
        for (int i = 0; i < n; ++i)
            if (key (next[(size_t) i]) == key (c))
                return void (next[(size_t) i].score = std::max (next[(size_t) i].score, c.score));
        if (n < beamSize)
            next[(size_t) n++] = c;
    };

    const int perParent = variants * 4;
    const int seeds = seedEveryLength ? (int) std::size (lengths) * variants * 3 : 0;
    const int parentsTaken = std::min (np, std::max (1, (beamSize - seeds) / perParent));
    const double top = np > 0 ? parents.beam[(size_t) order[0]].score : 0.0;
    uint32_t newShown = 0;

    for (int k = 0; k < parentsTaken; ++k)
    {
        const Walk& w = parents.beam[(size_t) order[(size_t) k]];
        const WalkShape& was = before[w.variant];
        const int64_t firstAfter = afterPulse < w.anchor ? 0 : floorDiv (afterPulse - w.anchor, w.period) + 1;
        for (int v = 0; v < variants; ++v)
        {
            // One walk for one before, unless a kept direction now or before lets it be any.
            if (! restarts && variants == variantsBefore && v != w.variant)
                continue;
            if (! restarts && now[(size_t) v].sameWalk (was))
            {
                // Nothing changed for this walk: it goes on as it was, the same guess.
                Walk c = w;
                c.variant = (uint8_t) v;
                if (w.id == shownBefore)
                    newShown = c.id;
                put (c);
                continue;
            }
            // A row set to keep its direction plays the one it had: any other is a slip.
            const double cost = ! restarts && variants > variantsBefore ? lnSlip : 0.0;
            for (int late = 0; late < 2; ++late)
                for (WalkModel going : { WalkModel::CountsFromStart, WalkModel::WalksOn })
                {
                    const int64_t first = firstAfter + late;
                    Walk c = w;
                    c.id = nextId++;
                    c.parent = w.id;
                    c.variant = (uint8_t) v;
                    c.variantBefore = w.variant;
                    c.shiftBefore = first - 1 >= w.changeAt ? w.shift : w.shiftBefore;
                    c.shift = shiftAfterEdit (going, was, c.shiftBefore, now[(size_t) v], first, restarts);
                    c.changeAt = first;
                    c.way = going;
                    c.score = w.score + cost;
                    if (restarts)
                    {
                        c.last = -1;
                        c.from = afterPulse + 1;
                    }
                    if (w.id == shownBefore && newShown == 0 && cost == 0.0 && late == 0
                        && (going == way || (way == WalkModel::Unknown && going == WalkModel::CountsFromStart)))
                        newShown = c.id;
                    put (c);
                }
        }
    }

    if (seedEveryLength)
    {
        // Any length, the walk counted from the Start or started afresh at the next step;
        // what the steps played is what the likeliest walk before knew.
        const double known = np > 0 ? lnSlip : 0.0;
        const double unusual = std::log (prob.unusualLength);
        for (int64_t p : lengths)
            for (int v = 0; v < variants; ++v)
                for (int kind = 0; kind < 3; ++kind)
                {
                    Walk c = fresh (p, v, top + known + (usualLength (p) ? 0.0 : unusual));
                    if (knew != nullptr)
                        c.bytes = knew->bytes;
                    const int64_t first = afterPulse < 0 ? 0 : floorDiv (afterPulse, p) + (kind == 0 ? 0 : kind);
                    c.way = kind == 0 ? WalkModel::CountsFromStart : WalkModel::WalksOn;
                    c.changeAt = kind == 0 ? 0 : first;
                    c.shift = kind == 0 ? 0 : restartShift (now[(size_t) v], first);
                    c.shiftBefore = c.shift;
                    c.from = afterPulse + 1;
                    put (c);
                }
    }

    std::copy (next.begin(), next.begin() + n, beam.begin());
    count = n;
    if (&parents != this && knew != nullptr)
        knownBefore = knew->bytes;
    forgetKept (&parents == this);
    round.active = false;
    shownId = newShown;
    if (count > 0 && (indexOf (shownId) < 0 || beam[(size_t) best()].score > shown()->score + lnMargin))
        shownId = beam[(size_t) best()].id;
}

//==============================================================================
int SlotTracker::best() const
{
    int b = 0;
    for (int i = 1; i < count; ++i)
        if (beam[(size_t) i].score > beam[(size_t) b].score)
            b = i;
    return b;
}

int SlotTracker::indexOf (uint32_t id) const
{
    for (int i = 0; i < count; ++i)
        if (beam[(size_t) i].id == id)
            return i;
    return -1;
}

const Walk* SlotTracker::shown() const noexcept
{
    const int i = indexOf (shownId);
    return i < 0 ? nullptr : &beam[(size_t) i];
}

Placement SlotTracker::placement() const
{
    Placement p;
    const Walk* w = shown();
    if (w == nullptr || ! isLearned)
        return p;
    p.period = w->period;
    p.anchor = w->anchor;
    p.shift = w->shift;
    p.changeAt = w->changeAt;
    p.direction = variants == 4 ? now[w->variant].direction : 0;
    for (int k = 0; k < 2; ++k)
    {
        int row = -1, s = 0;
        if (w->changeAt - 1 - k >= 0 && placeAt (*w, w->changeAt - 1 - k, row, s))
        {
            p.beforeRow[k] = row;
            p.beforeStep[k] = s;
        }
    }
    return p;
}
} // namespace kiv::listening
