#pragma once

#include "device/Sounds.h"

// The KIV 16/3's facts as the rest of the plug-in speaks of them: what each direction
// index means for what can be followed (the sounds have theirs in Sounds.h), and the
// small vocabularies the threads exchange (who sends the clock, whether the device
// follows it). Everything else names these instead of spelling the numbers.
//
// Pure: callable from any thread.

namespace kiv
{
/** The direction choices, as indexes of directionNames() and as the device numbers them. */
enum Direction : int
{
    KeepDirection = 0,
    Forward = 1,
    Backward = 2,
    Bounce = 3,
    RandomStep = 4,
    BounceNoRepeat = 5,
    PlayOnce = 6,
    ChainDirection = 7,
    HoldStep = 8,
    NoteStepForward = 9, ///< 9..13: the row moves one step per incoming note
    NoteStepLast = 13
};

/** The row moves on incoming notes rather than on the clock. */
constexpr bool isNoteStep (int direction) noexcept { return direction >= NoteStepForward; }

/** The row's step can be worked out from the clock alone: not random, not note-driven. */
constexpr bool playheadFollowsClock (int direction) noexcept
{
    return direction != RandomStep && ! isNoteStep (direction);
}

/** The longest silence between two of the row's sounding steps can be bounded while the
    clock runs. A row that plays once goes quiet for good; a note-driven row waits for
    notes nobody promised. Random rows are bounded, but loosely (see gapFactor). */
constexpr bool silenceIsBounded (int direction) noexcept { return direction != PlayOnce && ! isNoteStep (direction); }

/** How many window lengths of silence the direction can put between two hits at most:
    a bounce plays its ends twice, a random row may land on the same gap thrice. */
constexpr int gapFactor (int direction) noexcept
{
    return (direction == Bounce || direction == BounceNoRepeat) ? 2 : (direction == RandomStep ? 3 : 1);
}

/** Who sends the KIV its MIDI clock. Stored as 0 / 1 in projects and defaults. */
enum class ClockSource : int
{
    Plugin = 0,
    Host = 1
};

/** Only an exact 1 hands the clock to the host: anything damaged keeps it with us. */
constexpr ClockSource clockSourceFromStored (int stored) noexcept
{
    return stored == 1 ? ClockSource::Host : ClockSource::Plugin;
}

/** The number a project or the defaults file stores for the source. */
constexpr int storedClockSource (ClockSource source) noexcept { return static_cast<int> (source); }

/** What the phase of the device's messages against our clock says. */
enum class FollowVerdict : int
{
    Unknown = 0, ///< not enough evidence yet
    Follows = 1, ///< plays on our clock
    OwnClock = 2 ///< plays on a clock of its own
};

/** How the device keeps its place when a direction, a window or the chain changes while
    it plays. */
enum class WalkModel : int
{
    Unknown = 0,         ///< no change has told yet; treated as CountsFromStart
    CountsFromStart = 1, ///< every step follows from the steps played since Start
    WalksOn = 2          ///< the playhead goes on from the step it is on
};

/** How a host parameter stores its plain value. */
enum class ParameterKind : int
{
    Bool = 0,
    Choice = 1,
    Int = 2
};
} // namespace kiv
