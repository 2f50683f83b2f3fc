#pragma once

#include "device/DeviceFacts.h"

#include <atomic>

namespace kiv
{
/** Who sends the clock and how far it is shifted. Written on the message thread (the
    settings page, the stored defaults, a project load), read by the audio thread for
    every block; each value is an atomic of its own and may be a block out of date. */
struct ClockSettings
{
    std::atomic<int> source { (int) ClockSource::Plugin }; ///< a ClockSource
    std::atomic<float> offsetMs { 0.0f };                  ///< negative makes the device earlier

    bool pluginSendsClock() const noexcept { return source.load() == (int) ClockSource::Plugin; }
};

/** Limits that keep a damaged file or project from stalling the clock. */
constexpr float minClockOffsetMs = -30.0f;
constexpr float maxClockOffsetMs = 100.0f;
} // namespace kiv
