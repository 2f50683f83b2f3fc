/*
 * Asks the Linux scheduler about the calling thread (pid 0) and changes its priority, so prepare
 * and follow must run on the clock thread itself. prepare comes first: until it finds a real-time
 * policy, follow does nothing.
 */
#include "midi/ClockPlacement.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if JUCE_LINUX
# include <sched.h>
# include <sys/resource.h>
# include <unistd.h>
#endif

namespace kiv
{
int ClockPlacement::priorityAbove (int audioPriority, int lowest, int highest) noexcept
{
    // std::clamp is undefined when the bounds are reversed.
    if (highest < lowest)
        return lowest;
    // Within 1..99, audio at 80 gives 81, 99 stays 99, and a negative value counts as 0 and gives
    // 1.
    return std::clamp (std::max (audioPriority, 0) + 1, lowest, highest);
}

int ClockPlacement::currentThreadPriority() noexcept
{
#if JUCE_LINUX
    const int policy = sched_getscheduler (0);
    if (policy != SCHED_FIFO && policy != SCHED_RR)
        return 0;
    sched_param param {};
    return sched_getparam (0, &param) == 0 ? param.sched_priority : 0;
#else
    return 0;
#endif
}

void ClockPlacement::prepare() noexcept
{
#if JUCE_LINUX
    policy = sched_getscheduler (0);
    realtime = policy == SCHED_FIFO || policy == SCHED_RR;
    if (! realtime)
        return;

    sched_param param {};
    if (sched_getparam (0, &param) == 0)
        placedAt = param.sched_priority;

    lowest = std::max (1, sched_get_priority_min (policy));
    highest = sched_get_priority_max (policy);
    // Without the right to any priority, only up to the user's rtprio limit; with it
    // (root, CAP_SYS_NICE) the kernel refuses nothing and the attempt below tells.
    rlimit limit {};
    if (getrlimit (RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && geteuid() != 0)
        highest = std::min (highest, (int) limit.rlim_cur);
    // A limit below the priority already held, say 0 against 10, must not leave the range empty or
    // force a move down.
    highest = std::max (highest, placedAt.load());
#endif
}

bool ClockPlacement::follow (int audioPriority) noexcept
{
#if JUCE_LINUX
    if (! realtime || audioPriority < 0 || audioPriority == followed)
        return false;
    // Stored before the attempt, so a refused priority is not tried again until the audio thread's
    // changes.
    followed = audioPriority;

    sched_param param {};
    param.sched_priority = priorityAbove (audioPriority, lowest, highest);
    if (param.sched_priority == placedAt.load() || sched_setparam (0, &param) != 0)
        return false;
    placedAt = param.sched_priority;
    return true;
#else
    juce::ignoreUnused (audioPriority);
    return false;
#endif
}
} // namespace kiv
