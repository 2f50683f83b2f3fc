#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv
{
/** Learns how many clock pulses one step of a row (or of the chain) lasts, and on which
    pulse its steps begin, from the pulses its answers were played on.

    It trusts evidence, not single messages. A machine that holds a thread back for longer
    than a pulse lets an answer be taken for the answer to a later pulse; such a stray sits
    off the row's grid once and never again, while a real feature of the row (a muted step,
    the turn of a bounce) puts answers off a coarser grid again and again. So:

    - the grid is the coarsest one that explains the recent answers: all of them but a few
      strays, none of which shares its place on the grid with more than a couple of others,
      and none before the grid's first step of the run (a stray came late, after a step);
    - a grid is taken only once it has explained two answers in a row, each with at least
      four answers on it (three distances that agree);
    - once learned, an answer off the grid whose step on the grid just before it went
      unanswered is that step's answer come late: a stray, which goes unrecorded and
      counts for nothing. One that follows an answered step is an extra step, evidence of
      a finer grid; only such evidence, or a coarser grid every answer agrees on, held
      for two answers, changes the grid;
    - when four answers in a row miss the learned grid, what was learned is given up and
      the row learns again from those answers on, without waiting for the next Start;
      unless they sit on one place off it (but for a stray) and a finer grid on which it
      lies explains the answers kept: the grid was too coarse (a bounce over every other
      step muted answers every other step, one step off from before after each turn);
    - a grid holds for an answer only if that answer is on it.

    A new grid judges the kept answers again: one taken for a late answer on the old grid
    may sit on a step of the new one.
    Each answer keeps what it carried beside its pulse. The answers that teach a grid were
    played on its steps as much as the ones after it: once the grid is learned, the caller
    places them too (forEachEarlierOnGrid). Otherwise a knob turned while the row learns
    again (after every Start) would show only when its step plays a second time, a whole
    cycle of the row later, and not at all if that one answer is held up on its way.

    Pure and allocation free; the MIDI input thread owns one per slot.
*/
class StepLearner
{
public:
    /** Answers kept to judge the grid by. */
    static constexpr int window = 32;
    /** Answers on one grid before it can be taken. */
    static constexpr int agreeing = 4;
    /** Answers in a row off the learned grid that make the row learn again. */
    static constexpr int missesToRelearn = 4;

    struct Grid
    {
        int64_t period = 0; ///< pulses per step, 0 when unknown
        int64_t anchor = 0; ///< the pulse of a step boundary, modulo the period

        bool operator== (const Grid& o) const { return period == o.period && anchor == o.anchor; }
        bool operator!= (const Grid& o) const { return ! (*this == o); }
    };

    struct Result
    {
        bool counted = false;     ///< a new answer (not a second one on the same pulse)
        bool onGrid = false;      ///< it lies on the learned grid: record it (over an earlier one on its pulse)
        bool gridChanged = false; ///< the learned grid is not what it was before this answer
        bool replaced = false;    ///< a learned grid gave way to another: what sat on it is misplaced
    };

    /** One answer of the slot, played on `tick` of the current run, carrying `carried`
        (the caller's, kept with the answer). */
    Result add (int64_t tick, uint32_t carried = 0);

    /** Visits the kept answers on the learned grid but the newest, oldest first, as
        `visit (tick, carried)`: the ones heard before the grid was learned or changed.
        Answers judged the late answer of a step are left out. */
    template <typename Visit>
    void forEachEarlierOnGrid (Visit&& visit) const
    {
        for (int i = 0; i + 1 < count; ++i)
            if (! strayAt (i) && onLearnedGrid (tickAt (i)))
                visit (tickAt (i), carriedAt (i));
    }

    /** Forgets everything: a new run, or the row's settings changed. */
    void reset();

    Grid grid() const noexcept { return learned; }
    bool isLearned() const noexcept { return learned.period > 0; }
    int64_t lastTick() const noexcept { return newest; }
    /** What the newest kept answer carries (0 when none is kept). */
    uint32_t newestCarried() const noexcept { return count > 0 ? carried[(size_t) ((next - 1 + window) % window)] : 0; }
    int answers() const noexcept { return count; } ///< kept, at most `window`

    /** The coarsest grid that explains `n` answers (oldest first); period 0 when none does. */
    static Grid explain (const int64_t* ticks, int n);

private:
    bool onLearnedGrid (int64_t tick) const;
    /** Off the learned grid and not right after an answered step (`previous`, -1 for
        none known): the late answer of a step whose own pulse went by unanswered. */
    bool lateAnswerAfter (int64_t tick, int64_t previous) const;
    void judgeStraysAgain();
    /** A grid finer than the learned one, on which it lies, that explains the answers
        kept (a stray apart), when the misses that gave the learned one up sit on one place
        off it (one of them may be a stray); period 0 otherwise. */
    Grid finerGridForMisses() const;
    int64_t tickAt (int i) const; ///< i = 0 is the oldest kept answer
    bool strayAt (int i) const;
    uint32_t carriedAt (int i) const;
    void keepNewest (int n);

    std::array<int64_t, window> ticks {};
    std::array<bool, window> strays {}; ///< off the grid learned then, in place of a step's answer
    std::array<uint32_t, window> carried {};
    int count = 0, next = 0;
    int64_t newest = -1;

    Grid learned;
    Grid candidate;
    int candidateHeld = 0;
    int misses = 0;
};
} // namespace kiv
