#pragma once

#include "device/DeviceFacts.h"
#include "device/RowSettings.h"

#include <cstdint>

namespace kiv
{
/** The order in which a slot plays its steps: one row's window in its direction, or the
    chain's rows one after the other, each window walked forward. Step indices count the
    slot's steps; index 0 is the first step of a walk set up like this at the run's Start.

    Besides the order it holds which steps sound (the row is on, the step is on), as far
    as the plug-in set them: a silent step in the walk is evidence of where the device is.

    Pure value; the MIDI input thread builds one per slot from the row settings. */
struct WalkShape
{
    bool followable = false; ///< the slot's steps follow from the clock (see of())
    bool chain = false;
    int direction = Forward; ///< a single row's; a chain walks forward
    int count = 0;           ///< rows in the walk
    int rows[3] {};          ///< 0-based, in playing order
    int lo[3] {}, len[3] {}; ///< each row's window: its lower step and its length
    uint16_t sounding[3] {}; ///< per row (0-based), bit s - 1: step s sounds

    /** Slot 0..2 (a row on its own) or 3 (the chain) under these settings. A row left on
        the device's own direction has direction KeepDirection: see withDirection. */
    static WalkShape of (const TrackerConfig& settings, int slot);

    /** The same walk in another direction: what a row left on the device's own direction
        may be playing. */
    WalkShape withDirection (int newDirection) const;

    /** Steps in one round of the walk; 0 for a walk that ends (Play once). */
    int64_t cycle() const;

    /** The row (0-based) and step (1..16) the index-th step of the walk plays; false when
        it plays none (before a walk starts, after Play once has ended). */
    bool place (int64_t index, int& row, int& step) const;

    /** Step `step` of row `row` (0-based) sounds. */
    bool sounds (int row, int step) const { return sounds (sounding, row, step); }

    /** Step `step` of row `row` (0-based) sounds under these per-row masks. */
    static bool sounds (const uint16_t (&steps)[3], int row, int step);

    /** The same steps in the same order, whatever sounds. */
    bool sameWalk (const WalkShape& other) const;

    /** A shift that plays the same steps from the same index, brought into 0..cycle - 1
        (left alone for a walk that ends). */
    int64_t normalised (int64_t shift) const;
};

/** The step offset within a window of `len` steps after n steps played, for a
    direction (a single, unchained row's walk; the one place the directions are spelled). */
int stepOffset (int direction, int64_t n, int len);

/** The shift that makes a walk of `after`, from step index `first` on, go on from where
    one of `before` (with shift `beforeShift`) stood on the step before: what a device that
    keeps a playhead and moves it one step at a time does when the direction or a window
    changes. Ends entering a window from outside start at its first step in the
    direction; a bounce keeps its heading. 0 when there is no way to go on (the walk before
    had not begun). */
int64_t walkOnShift (const WalkShape& before, int64_t beforeShift, const WalkShape& after, int64_t first);

/** The shift that makes a walk of `shape` start afresh at step index `first`. */
int64_t restartShift (const WalkShape& shape, int64_t first);

/** Where a walk stands after an edit that takes effect at step index `first`, for a device
    that keeps its place the way `way` says: one that counts from the Start keeps counting
    (the shift stays), one that walks on goes on from its step, or starts afresh when the
    edit made or broke a chain (`restarts`). Unknown counts from the Start. */
int64_t shiftAfterEdit (WalkModel way, const WalkShape& before, int64_t beforeShift, const WalkShape& after,
                        int64_t first, bool restarts);
} // namespace kiv
