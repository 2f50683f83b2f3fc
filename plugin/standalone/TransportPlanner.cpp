#include "standalone/TransportPlanner.h"

#include <algorithm>
#include <cmath>

namespace kiv::standalone
{
namespace
{
// A Link timeline keeps whole microseconds: a moment this close to another is the same.
constexpr double sameMomentMs = 0.002;
constexpr double blockMs = TransportPlanner::blockUs / 1000.0;
} // namespace

double TransportPlanner::barAtOrAfter (const TransportSession& session, double timeMs) noexcept
{
    const double bars = std::ceil (session.beatAt (timeMs - sameMomentMs) / TransportSession::barBeats);
    return bars * TransportSession::barBeats;
}

TransportPlanner::Block TransportPlanner::plan (TransportSession& session, double nowMs, Command command,
                                                double tempoRequest) noexcept
{
    const double outputMs = nowMs + blockMs;

    if (tempoRequest > 0.0 && std::isfinite (tempoRequest))
        session.setTempo (std::clamp (tempoRequest, minBpm, maxBpm), outputMs);
    if (command == Command::Play && ! session.isPlaying())
        session.start (outputMs);
    else if (command == Command::Stop && session.isPlaying())
        session.stop (outputMs);

    Block block;
    block.bpm = session.tempo();
    block.lengthUs = blockUs;

    if (! session.isPlaying())
    {
        current = Mode::Stopped;
        block.idleAfter = true;
        return block;
    }

    if (current == Mode::Playing)
    {
        if (std::abs (session.beatAt (outputMs) - position) <= maxDriftBeats)
            return playingBlock (session, outputMs);

        // The session's bar moved away: this block stops the run, which comes back in on
        // the session's next bar line (never this very block, or no Stop would be sent).
        current = Mode::Armed;
        startsAt = barAtOrAfter (session, outputMs + 2.0 * sameMomentMs);
    }
    else if (current == Mode::Stopped)
    {
        current = Mode::Armed;
        startsAt = barAtOrAfter (session, std::max (outputMs, session.playingChangedAt()));
    }

    double startMs = session.timeAt (startsAt);
    if (startMs < outputMs - sameMomentMs)
    {
        // Missed (a tempo change moved the bar line, or the thread ran late): the next one.
        startsAt = barAtOrAfter (session, outputMs);
        startMs = session.timeAt (startsAt);
    }

    if (startMs - outputMs <= sameMomentMs)
    {
        current = Mode::Playing;
        position = startsAt;
        return playingBlock (session, outputMs);
    }

    // The next block's output moment is this one's plus this one's length.
    if (startMs < outputMs + blockMs)
        block.lengthUs = std::max (1, (int) std::lround ((startMs - outputMs) * 1000.0));
    return block;
}

TransportPlanner::Block TransportPlanner::playingBlock (const TransportSession& session, double outputMs) noexcept
{
    const double tempo = session.tempo();
    const double endBeat = session.beatAt (outputMs + blockMs);
    const double pace = (endBeat - position) * 60000.0 / blockMs;

    Block block;
    block.playing = true;
    block.ppq = position;
    block.bpm = std::clamp (pace, tempo / 4.0, tempo * 4.0);
    block.lengthUs = blockUs;

    // Where the clock scheduling puts this block's end, worked out as it does.
    position += blockUs / (60.0 * samplesPerSecond / block.bpm);
    return block;
}
} // namespace kiv::standalone
