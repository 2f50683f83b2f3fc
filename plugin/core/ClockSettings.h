#pragma once

#include "device/DeviceFacts.h"

#include <atomic>

namespace kiv
{
/** The clock offset's range in whole milliseconds, wherever it is set or read back: the
    settings page, the project, the per-user file. The limits also keep a damaged file or
    project from stalling the clock. A file or project without an offset, or with one
    that is not a number, reads as the default. */
constexpr int minClockOffsetMs = -30;
constexpr int maxClockOffsetMs = 100;
constexpr int defaultClockOffsetMs = 0;

/** Who sends the clock and how far it is shifted. Written on the message thread (the
    settings page, the per-user settings file, a project load), read by the audio thread for
    every block; each value is an atomic of its own and may be a block out of date. */
struct ClockSettings
{
    std::atomic<ClockSource> source { ClockSource::Plugin };
    std::atomic<float> offsetMs { (float) defaultClockOffsetMs }; ///< negative makes the device earlier

    bool pluginSendsClock() const noexcept { return source.load() == ClockSource::Plugin; }
};

static_assert (std::atomic<ClockSource>::is_always_lock_free, "the audio thread reads the source every block");
} // namespace kiv
