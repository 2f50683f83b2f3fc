#pragma once

#include "standalone/TransportSession.h"

namespace kiv::standalone
{
/** What the app's own transport reports to the clock scheduling, block by block: the
    same position, tempo and playing flag a host's play head gives, planned so that the
    KIV's clock lies on the session's beats and its Start on a bar line.

    Each block starts at a moment `now` and covers the next `blockUs` microseconds; the
    clock scheduling stamps what falls in it one block later (at `now` + one block, the
    block's output moment), so the position reported is the beat at that moment.

    - Play: the session starts at the block's output moment (beat 0 there; with other
      Link peers, on the session's next bar line). The block before the one whose
      output moment is that bar line is cut short so that one starts exactly on it,
      with the position exactly on the bar: the Start and the first clock of the run
      are due on the bar line itself.
    - Playing: the position runs on without a gap or a step back from one block to the
      next, so no clock pulse is lost or sent twice. The pace of each block is the one
      that brings the position to the session's beat at the block's end: the small
      moves of a Link timeline (a peer's tempo change, the clocks' drift) are taken up
      within a block, and a block the thread ran late is caught up at up to four times
      the tempo.
    - A session whose beat moved more than `maxDriftBeats` away (the app joined a Link
      session that plays elsewhere in its bar) cannot be caught up without the KIV
      losing its place in the bar: the run stops and starts again on the session's
      next bar line.
    - Stop: the block is not playing; after it nothing is due until a command or the
      session starts again.

    Pure logic: transport thread only, no lock, no allocation, "now" passed in.
*/
class TransportPlanner
{
public:
    enum class Mode
    {
        Stopped, ///< not playing
        Armed,   ///< playing from the next bar line on: waiting for it
        Playing
    };

    enum class Command
    {
        None,
        Play,
        Stop
    };

    /** One block for the clock scheduling. Its length counts microseconds, as the
        transport prepares the processor at a rate of one sample per microsecond. */
    struct Block
    {
        bool playing = false;
        double ppq = 0.0; ///< beats at the block's output moment (valid while playing)
        double bpm = 120.0;
        int lengthUs = 0;
        bool idleAfter = false; ///< nothing is due after this block until something wakes the transport
    };

    static constexpr int blockUs = 32000;
    static constexpr double samplesPerSecond = 1.0e6;
    static constexpr double maxDriftBeats = 0.25;
    static constexpr double minBpm = 20.0, maxBpm = 999.0;

    /** The block that starts at `nowMs`, after applying the user's command and tempo
        request (0: none) to the session at the block's output moment. */
    Block plan (TransportSession& session, double nowMs, Command command, double tempoRequest) noexcept;

    Mode mode() const noexcept { return current; }
    /** The bar line the run starts (or started) on. */
    double startBeat() const noexcept { return startsAt; }

private:
    Block playingBlock (const TransportSession& session, double outputMs) noexcept;
    /** The first bar line at or after `timeMs`, to within the tolerance of the session's clock. */
    static double barAtOrAfter (const TransportSession& session, double timeMs) noexcept;

    Mode current = Mode::Stopped;
    double position = 0.0; ///< beats: where the next playing block starts
    double startsAt = 0.0;
};
} // namespace kiv::standalone
