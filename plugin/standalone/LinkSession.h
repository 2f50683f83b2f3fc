#pragma once

#include "standalone/TransportSession.h"

#include <ableton/Link.hpp>

#include <optional>

namespace kiv::standalone
{
/** A Link session's timeline for one block of the app's own transport: captured with
    Link's audio-thread calls (no lock, no allocation) at the start of the block and
    committed back at its end if the block changed it.

    Link counts time in microseconds of its own clock (on Linux the raw monotonic one);
    the transport counts milliseconds of juce's. Both are read together when the block
    is captured, and every moment is carried from one to the other by that difference.

    Transport thread only: Link allows one thread to use its audio-thread calls.
*/
class LinkSession final : public TransportSession
{
public:
    explicit LinkSession (ableton::Link& linkToUse) : link (linkToUse) {}

    /** Takes the session as it stands now; `nowMs` is juce's counter read just before. */
    void capture (double nowMs) noexcept;
    /** Hands Link what this block changed, if anything. */
    void commit() noexcept;

    double tempo() const noexcept override;
    double beatAt (double timeMs) const noexcept override;
    double timeAt (double beat) const noexcept override;
    bool isPlaying() const noexcept override;
    double playingChangedAt() const noexcept override;
    void setTempo (double bpm, double atMs) noexcept override;
    void start (double atMs) noexcept override;
    void stop (double atMs) noexcept override;

private:
    std::chrono::microseconds toLink (double ms) const noexcept;
    double fromLink (std::chrono::microseconds us) const noexcept;

    ableton::Link& link;
    std::optional<ableton::Link::SessionState> state;
    double linkAheadMs = 0.0; ///< Link's clock minus juce's
    bool changed = false;
};
} // namespace kiv::standalone
