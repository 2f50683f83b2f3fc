#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kiv
{
/** Calls a function on the message thread at a pace the caller sets: the processor's
    heartbeat.

    Why not a juce::Timer: JUCE's shared timer thread wakes at least every 100 ms while
    any timer exists, and three to five times for each callback it hands over (it
    waits for the message thread to take each one). At the heartbeat's 10 ms that was
    some 450 wake-ups a second on top of the message thread's 100; here a beat costs one
    wake-up of this thread and one of the message thread, and an instance whose editor
    never opened never starts JUCE's timer thread at all.

    Threads: a thread of its own ("KIV heartbeat") sleeps to each beat's due moment on
    an absolute deadline and posts one message; it posts the next only once the message
    thread has handled that one, so a busy or blocked message thread never finds a
    backlog (a beat that falls due meanwhile is skipped, as a juce::Timer's would be).
    Construction, `setIntervalMs` and destruction belong to the message thread;
    the beat runs there. A message still queued when its heartbeat is destroyed does
    nothing.
*/
class Heartbeat
{
public:
    Heartbeat (std::function<void()> beat, int intervalMs);
    ~Heartbeat();

    /** The pace from now on: the next beat falls `ms` after the last one (at once, if
        that moment has passed). */
    void setIntervalMs (int ms);

    int intervalMs() const noexcept { return pace.load(); }

    /** Beats handed to the message thread so far (for tests). */
    uint64_t beatsPosted() const noexcept { return posted.load(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Beat;

    void run();
    void deliver();

    std::function<void()> beat;
    std::atomic<int> pace;
    std::atomic<uint64_t> posted { 0 };

    // The thread's schedule, under `lock`.
    std::mutex lock;
    std::condition_variable changed;
    Clock::time_point due;
    bool rescheduled = false;
    // When the message thread last took a beat; written there without the lock, so a
    // beat never waits for this thread.
    std::atomic<Clock::rep> lastBeat;
    bool quit = false;

    // Set by this thread when it posts, cleared by the message thread once handled.
    std::atomic<bool> inFlight { false };
    juce::ReferenceCountedObjectPtr<Beat> message;
    std::thread thread;

    Heartbeat (const Heartbeat&) = delete;
    Heartbeat& operator= (const Heartbeat&) = delete;
};
} // namespace kiv
