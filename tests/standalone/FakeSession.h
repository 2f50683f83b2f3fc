#pragma once

#include "standalone/TransportSession.h"

#include <cmath>

namespace kiv::test
{
/** A session timeline as plain arithmetic: a tempo and one moment's beat. With `shared`
    set it behaves as a Link session with other peers: a start keeps the session's bar
    lines and falls on the first one after the moment asked for. `nudge` moves the
    timeline as another peer or the clocks' drift would. */
struct FakeSession final : standalone::TransportSession
{
    double bpm = 120.0;
    double originMs = 0.0, originBeat = 0.0;
    bool playing = false;
    double changedMs = 0.0;
    bool shared = false;

    double tempo() const noexcept override { return bpm; }
    double beatAt (double t) const noexcept override { return originBeat + (t - originMs) * bpm / 60000.0; }
    double timeAt (double beat) const noexcept override { return originMs + (beat - originBeat) * 60000.0 / bpm; }
    bool isPlaying() const noexcept override { return playing; }
    double playingChangedAt() const noexcept override { return changedMs; }

    void setTempo (double newBpm, double atMs) noexcept override
    {
        originBeat = beatAt (atMs);
        originMs = atMs;
        bpm = newBpm;
    }

    void start (double atMs) noexcept override
    {
        playing = true;
        changedMs = atMs;
        if (! shared)
        {
            originMs = atMs;
            originBeat = 0.0;
            return;
        }
        // Renumber the beats so that the session's first bar line after atMs is beat 0.
        const double bar = std::ceil (beatAt (atMs) / barBeats) * barBeats;
        originBeat -= bar;
    }

    void stop (double atMs) noexcept override
    {
        playing = false;
        changedMs = atMs;
    }

    void nudge (double beats) { originBeat += beats; }
};
} // namespace kiv::test
