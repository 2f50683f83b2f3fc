#pragma once

namespace kiv
{
/** When the KIV needs a fresh Start to come back into the song while the host plays.

    The KIV plays only from a Start: one that missed it (the port to it was closed or its
    interface unplugged while the song ran; it was switched off and on again; it ran on
    its own clock and was set back to follow ours) waits for the next one, however long
    the clock runs on, and a KIV that ran on through the pulses it missed is out of step.
    The host sends no Start of its own until it stops and plays again, so the plug-in
    asks for one, on the next bar line (RestartRequest, HostClock):

    - when the port to the KIV opens while the clock runs: everything before went
      nowhere; and when the plug-in takes the clock over from the DAW: the KIV ran on
      the DAW's clock, from the DAW's Start, and may have been stopped with it;
    - while the KIV is silent: it may be back and waiting, which nothing it sends can
      tell. Another Start is asked for only once the last one has gone unanswered as long
      as it takes to call the KIV silent, so a KIV that answers its Start is not started
      again, and one still off is offered one every few seconds.

    A KIV that can be reached again is stopped until its bar (RestartRequest::ask); a
    silent one is not, as it may be playing, only unheard. A DAW that sends the clock
    itself starts the KIV itself; nothing is asked then.

    Pure: the sync engine asks once per tick, on the message thread, with the time
    passed in.
*/
struct RejoinFacts
{
    bool pluginClock = true;     ///< the plug-in sends the KIV its clock
    bool playing = false;        ///< the host plays and its audio callback runs
    bool outputOpen = false;     ///< the port to the KIV is open
    bool outputOpened = false;   ///< ... and was not at the tick before
    bool clockTakenOver = false; ///< the plug-in sends the clock, and did not at the tick before
    bool silent = false;         ///< the cable check finds the KIV silent
    bool pending = false;        ///< a Start asked for still waits for its bar line
    double lastStartMs = 0.0;    ///< when the newest Start went out, 0 before any
    double expectedGapMs = -1.0; ///< the longest silence the rows allow, < 0 unknown
};

/** True when a Start on the next bar line is to be asked for now. */
bool rejoinWanted (const RejoinFacts& facts, double now);
} // namespace kiv
