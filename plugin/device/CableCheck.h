#pragma once

#include "device/DeviceFacts.h"

namespace kiv
{
/** Whether the KIV still answers while the host plays, and whether it plays on our
    clock: the judgement behind the footer's SILENT and OWN CLOCK alerts and the
    "answering again" notice.

    A pure state machine: the sync engine feeds it what it knows once per tick with the
    time passed in, on the message thread. No threads, no clock of its own.
*/
class CableCheck
{
public:
    /** The musician's switch for the check: on in a new instance and in a settings file
        that does not say. */
    static constexpr bool onByDefault = true;

    struct Input
    {
        bool checking = false;                          ///< the check is on and both ports are open
        double expectedGapMs = -1.0;                    ///< longest silence the rows allow, < 0 when unknown
        bool expecting = false;                         ///< the host plays and its audio callback runs
        FollowVerdict verdict = FollowVerdict::Unknown; ///< Unknown while the host sends clock
        double lastIncomingMs = 0.0;                    ///< last sign of life, 0 when none yet
    };

    /** What the owner must do after an update. */
    enum class Outcome
    {
        Nothing,
        AnsweringAgain ///< the device came back: tell the user and send it everything
    };

    Outcome update (const Input& in, double now);

    /** Forgets everything (check switched off, a port closed, a project loaded). */
    void clear();

    bool isSilent() const noexcept { return silent; }
    bool hasHeard() const noexcept { return heard; }
    bool onOwnClock() const noexcept { return ownClock; }
    bool isArmed() const noexcept { return armed; }
    double armedAtMs() const noexcept { return armedAt; }      ///< when the host last started playing
    double lastHeardMs() const noexcept { return lastSeenIn; } ///< the newest sign of life taken in

    /** The moment from which silence counts, and how long it may last. */
    double silenceSinceMs() const noexcept;
    static double silenceLimitMs (double expectedGapMs);

    // The limits of the silence judgement.
    static constexpr double minSilenceMs = 3000.0;
    static constexpr double silenceFactor = 1.5;
    static constexpr double armGraceMs = 1000.0;

private:
    friend struct EngineProbe;

    bool silent = false, heard = false, armed = false, ownClock = false;
    double lastSeenIn = 0.0;
    double armedAt = 0.0;
};
} // namespace kiv
