#pragma once

#include "device/Tracker.h"

#include <mutex>

namespace kiv::test
{
/** What the MIDI input thread does first with its next message: carries out the
    forgetting the sync engine asked for. Display tests that write what the device
    "played" straight into the tracker call it first, as the input thread would. */
inline void inputThreadCatchesUp (Tracker& tracker)
{
    const std::lock_guard<std::mutex> lock (tracker.configLock);
    tracker.applyForgets();
}
} // namespace kiv::test
