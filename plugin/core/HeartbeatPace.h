#pragma once

namespace kiv
{
/** How often the processor's heartbeat (the sync engine's tick) runs.

    Every 10 ms while anything may need it soon: the transport plays, the editor is
    open, a parameter changed in the last two seconds (the next edit of a run reaches
    the KIV within 10 ms), or a full send falls due. Otherwise every 250 ms: a plug-in
    that sits stopped and unseen on a track should not wake the machine hundreds of
    times a second. Each tick costs a wake-up of the heartbeat's thread and one of the
    message thread (see Heartbeat), and on a virtual machine a wake-up alone costs some
    30 to 50 us of CPU; at 250 ms an idle instance stays well under a millisecond of CPU
    a second. What
    waits longer then is the first edit after a quiet spell (at most 250 ms; the ones
    after it go at 10 ms) and the port watch and cable check, which count in seconds.

    Pure: the processor passes in what it knows at the tick.
*/
struct HeartbeatPace
{
    static constexpr int busyMs = 10;
    static constexpr int idleMs = 250;
    static constexpr double keepBusyAfterEditMs = 2000.0;

    struct Facts
    {
        bool playing = false;
        bool editorOpen = false;
        double sinceEditMs = 1.0e9;    ///< since the engine last found a parameter changed
        double untilFullSendMs = -1.0; ///< negative: none scheduled
    };

    static int intervalMs (const Facts& f) noexcept
    {
        const bool fullSendSoon = f.untilFullSendMs >= 0.0 && f.untilFullSendMs < idleMs;
        const bool busy = f.playing || f.editorOpen || f.sinceEditMs < keepBusyAfterEditMs || fullSendSoon;
        return busy ? busyMs : idleMs;
    }
};
} // namespace kiv
