#pragma once

#include <cstdint>

namespace kiv
{
/** One MIDI real-time byte handed from the audio thread to the clock thread. */
struct ClockEvent
{
    uint8_t status = 0xF8; ///< 0xF8 timing clock, 0xFA start, 0xFC stop
    double dueMs = 0.0;    ///< when it must leave the port (high-resolution ms counter)
    bool send = true;      ///< false: only book it for the playhead, don't write it
};
} // namespace kiv
