#pragma once

#include "device/DeviceFacts.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kiv
{
/** The tracker's view of the row settings: `mode` is a row's direction and `event` its
    sound. Direction 0 ("Keep KIV setting") stays 0: the listening then learns which
    direction the device plays. */
struct TrackerConfig
{
    int first[3] { 1, 1, 1 };
    int last[3] { 16, 16, 16 };
    int mode[3] { Forward, Forward, Forward };
    int chain = 0;
    int chan[3] { 1, 2, 3 };
    int event[3] { FirstNoteSound, FirstNoteSound, FirstNoteSound };
    bool on[3] { true, true, true };
    uint16_t steps[3] { 0xFFFF, 0xFFFF, 0xFFFF }; ///< bit s - 1: step s is on

    /** Row r (0-based) plays messages of its own: it has a channel, and its sound does
        not steer row 1. */
    bool rowSends (int r) const noexcept;

    /** The slot that follows row r (0-based): the chain's for a member, else r. */
    int slotOf (int r) const;

    /** What row r (0-based) plays can be placed on its steps: it plays messages of its
        own, and its steps follow from the clock. A chain member's always do (the chain
        walks forward); a row on its own's do unless it is random or note-driven. */
    bool rowFollowable (int r) const;

    bool operator== (const TrackerConfig& other) const;
    bool operator!= (const TrackerConfig& other) const { return ! (*this == other); }
};

/** The row settings the tracker works with, and which rows' learning they have made
    stale. Rows are 1..3; slot 3 is the chain.

    Owner: the Tracker (its `rows`). Writer: the message thread (the sync engine), which
    pushes the settings and forgets about them. Reader of the settings: the MIDI input thread (the input analysis), once
    per message, and anyone else who needs them consistent with what the input thread
    publishes under the same lock (the playhead, the cable check's gap). The lock is this
    part's own, and the real-time threads never take it. The forgetting is asked for here
    and carried out by the input thread when it next takes the settings; until then the
    row reads as forgotten everywhere (forgetting, without a lock). */
class RowSettings
{
public:
    RowSettings();

    RowSettings (const RowSettings&) = delete;
    RowSettings& operator= (const RowSettings&) = delete;

    //==============================================================================
    // Message thread
    /** Takes new settings, and asks to forget every row whose sound they change (its
        channel or its sound) or that joins or leaves a chain. A new direction, window or mutes
        forget nothing: the row's step length and its knobs stay what they were, and they
        are the evidence of where the device goes on from. `afterTick` is the newest clock
        pulse of run `run` that had gone out when the settings were pushed (-1: none). */
    void push (const TrackerConfig& settings, int32_t run = 0, int64_t afterTick = -1);

    /** Asks the input thread to forget what it learned of row r (1..3) and the chain. */
    void forget (int r);

    /** Asks to forget every row. */
    void forgetAll();

    /** What the device did until now can no longer vouch for where it stands: the clock
        source changed, a port was closed or opened, the device ignored our settings. The
        listening reopens every place it had ruled out. `deviceIgnoresSettings`: the device
        is found ignoring them from now on, so what it plays is not the walk they describe
        and weighs nothing until the evidence ends again. */
    void endEvidence (bool deviceIgnoresSettings = false);

    //==============================================================================
    // Any thread but the real-time ones
    /** Calls read (settings) under the lock and returns what it returns. What the input
        thread publishes while it holds the lock (learned grids, forgotten rows) is then
        consistent with the settings read. */
    template <typename Read>
    auto read (Read&& reader) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return reader (settings);
    }

    TrackerConfig current() const
    {
        return read ([] (const TrackerConfig& c) { return c; });
    }

    /** As read, with the settings the input thread last took (what it published refers
        to) and when the newest ones were pushed: reader (settings, served, pushed). */
    template <typename Read>
    auto readWithServed (Read&& reader) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return reader (static_cast<const TrackerConfig&> (settings), static_cast<const TrackerConfig&> (served),
                       static_cast<const Pushed&> (pushed));
    }

    //==============================================================================
    // Any thread, no lock
    /** A forgetting of row r (1..3), or of any row when `slot` is the chain (3), is
        waiting: what was learned there no longer counts. */
    bool forgetting (int slot) const noexcept;

    /** How often row `row` (0-based) was asked to be forgotten; only grows. */
    int forgetRequests (int row) const noexcept;

    //==============================================================================
    // MIDI input thread
    /** When the settings were pushed: the newest pulse that had gone out then; and how
        often the evidence was ended (endEvidence) so far. */
    struct Pushed
    {
        int32_t run = 0;
        int64_t afterTick = -1;
        int evidenceEnded = 0;
        bool deviceIgnores = false; ///< as the latest endEvidence said
    };

    /** Holds the lock for one message: first calls forgetRow (r) for every row r (1..3)
        whose forgetting was asked for (the settings that come with it are the ones the
        message is judged by), then use (settings, pushed). */
    template <typename Forget, typename Use>
    void serve (Forget&& forgetRow, Use&& use)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (int r = 1; r <= 3; ++r)
        {
            const int asked = forgetAsked[r - 1].load();
            if (forgetDone[r - 1].load() == asked)
                continue;
            forgetRow (r);
            forgetDone[r - 1].store (asked);
        }
        use (static_cast<const TrackerConfig&> (settings), static_cast<const Pushed&> (pushed));
        served = settings;
    }

private:
    mutable std::mutex mutex;
    TrackerConfig settings; ///< under mutex
    TrackerConfig served;   ///< under mutex: the settings the input thread last took
    Pushed pushed;          ///< under mutex
    std::atomic<int> forgetAsked[3];
    std::atomic<int> forgetDone[3];
};
} // namespace kiv
