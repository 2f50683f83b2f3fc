#pragma once

#include <chrono>
#include <thread>

namespace kiv::test
{
/** Polls `condition` every millisecond until it holds or `timeoutMs` has passed; returns
    its last value. Threaded tests wait with this rather than with fixed sleeps, so a
    busy machine makes them slower, not flaky. */
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace kiv::test
