#pragma once

namespace kiv::standalone
{
/** The musical timeline the app's own transport follows, as it stands during one block:
    a Link session's when Link is on, the app's own when it is off (then nobody else
    changes it). Beats are counted in 4/4 bars: a bar line is a beat that is a multiple
    of `barBeats`, and with Link those bar lines are the session's, shared by every peer.

    Times are milliseconds of juce's high-resolution counter. Transport thread only, for
    the length of one block; nothing here may lock or allocate.
*/
class TransportSession
{
public:
    static constexpr double barBeats = 4.0;

    virtual ~TransportSession() = default;

    virtual double tempo() const noexcept = 0;
    virtual double beatAt (double timeMs) const noexcept = 0;
    virtual double timeAt (double beat) const noexcept = 0;

    virtual bool isPlaying() const noexcept = 0;
    /** When the session last started (or stopped) playing. */
    virtual double playingChangedAt() const noexcept = 0;

    /** A new tempo from `atMs` on; the beat at that moment stays where it was. */
    virtual void setTempo (double bpm, double atMs) noexcept = 0;
    /** Starts playing with beat 0 at `atMs`; a session that other peers share keeps its
        bar lines, so beat 0 then falls on its first bar line after `atMs` instead. */
    virtual void start (double atMs) noexcept = 0;
    virtual void stop (double atMs) noexcept = 0;
};
} // namespace kiv::standalone
