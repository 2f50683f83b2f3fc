#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace kiv::test
{
/** Runs `work` on a thread of its own and waits at most `limit` for it to return. Work
    that does not return in time fails the test and ends the process at once: it may be
    stuck in a loop nothing can interrupt, and the suite must fail, not hang, on it. */
template <typename Work>
void returnsWithin (std::chrono::milliseconds limit, const char* what, Work&& work)
{
    std::packaged_task<void()> task (std::forward<Work> (work));
    auto done = task.get_future();
    std::thread worker (std::move (task));
    if (done.wait_for (limit) == std::future_status::timeout)
    {
        ADD_FAILURE() << what << " did not return within " << limit.count() << " ms";
        std::fflush (stdout);
        std::fflush (stderr);
        std::_Exit (1);
    }
    worker.join();
    done.get();
}

/** Long enough for a slow sanitizer build on a busy machine, far beyond what any of the
    parses bounded by it take. */
inline constexpr std::chrono::milliseconds parseLimit { 10000 };
} // namespace kiv::test
