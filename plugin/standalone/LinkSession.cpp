/*
 * Puts a millisecond interface over one captured copy of Link's session state. capture() must come
 * first, since the queries and changes dereference that copy; changes stay in it until commit()
 * hands it back.
 */
#include "standalone/LinkSession.h"

#include <cmath>

namespace kiv::standalone
{
void LinkSession::capture (double nowMs) noexcept
{
    // With Link's clock at 5,000,000 us and nowMs at 4200, Link is 800 ms ahead, so toLink (4300)
    // gives 5,100,000 us.
    linkAheadMs = (double) link.clock().micros().count() / 1000.0 - nowMs;
    state.emplace (link.captureAudioSessionState());
    changed = false;
}

void LinkSession::commit() noexcept
{
    if (changed && state)
        link.commitAudioSessionState (*state);
    changed = false;
}

std::chrono::microseconds LinkSession::toLink (double ms) const noexcept
{
    return std::chrono::microseconds (std::llround ((ms + linkAheadMs) * 1000.0));
}

double LinkSession::fromLink (std::chrono::microseconds us) const noexcept
{
    return (double) us.count() / 1000.0 - linkAheadMs;
}

double LinkSession::tempo() const noexcept { return state->tempo(); }
double LinkSession::beatAt (double timeMs) const noexcept { return state->beatAtTime (toLink (timeMs), barBeats); }
double LinkSession::timeAt (double beat) const noexcept { return fromLink (state->timeAtBeat (beat, barBeats)); }
bool LinkSession::isPlaying() const noexcept { return state->isPlaying(); }
double LinkSession::playingChangedAt() const noexcept { return fromLink (state->timeForIsPlaying()); }

void LinkSession::setTempo (double bpm, double atMs) noexcept
{
    state->setTempo (bpm, toLink (atMs));
    changed = true;
}

void LinkSession::start (double atMs) noexcept
{
    // Asks for beat 0 at this time; with peers connected, Link moves it to the next moment whose
    // phase in the bar matches.
    state->setIsPlayingAndRequestBeatAtTime (true, toLink (atMs), 0.0, barBeats);
    changed = true;
}

void LinkSession::stop (double atMs) noexcept
{
    state->setIsPlaying (false, toLink (atMs));
    changed = true;
}
} // namespace kiv::standalone
