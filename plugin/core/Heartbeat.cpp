#include "core/Heartbeat.h"

namespace kiv
{
/** The message the thread posts. It outlives its heartbeat when it is still queued
    then: the heartbeat clears `owner` and the message does nothing. The lock matters
    only to a host that destroys the plug-in off the message thread while a beat runs:
    the destructor then waits for that beat. */
struct Heartbeat::Beat : juce::MessageManager::MessageBase
{
    explicit Beat (Heartbeat& h) : owner (&h) {}

    void messageCallback() override
    {
        const std::lock_guard<std::mutex> hold (ownerLock);
        if (owner != nullptr)
            owner->deliver();
    }

    void forget()
    {
        const std::lock_guard<std::mutex> hold (ownerLock);
        owner = nullptr;
    }

    std::mutex ownerLock;
    Heartbeat* owner;
};

Heartbeat::Heartbeat (std::function<void()> beatToCall, int intervalMs)
    : beat (std::move (beatToCall)),
      pace (intervalMs),
      message (new Beat (*this))
{
    const auto now = Clock::now();
    lastBeat = now.time_since_epoch().count();
    due = now + std::chrono::milliseconds (intervalMs);
    thread = std::thread ([this] { run(); });
}

Heartbeat::~Heartbeat()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quit = true;
    }
    changed.notify_one();
    thread.join();
    message->forget();
}

void Heartbeat::setIntervalMs (int ms)
{
    if (ms == pace.exchange (ms))
        return;

    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto sooner = Clock::time_point (Clock::duration (lastBeat.load())) + std::chrono::milliseconds (ms);
        if (sooner < due)
        {
            due = sooner;
            rescheduled = true;
        }
    }
    changed.notify_one();
}

void Heartbeat::deliver()
{
    lastBeat = Clock::now().time_since_epoch().count();
    inFlight.store (false);
    beat();
}

void Heartbeat::run()
{
    juce::Thread::setCurrentThreadName ("KIV heartbeat");

    std::unique_lock<std::mutex> hold (lock);
    while (! quit)
    {
        changed.wait_until (hold, due, [this] { return quit || rescheduled || Clock::now() >= due; });
        if (quit)
            break;
        if (rescheduled)
        {
            rescheduled = false;
            continue;
        }

        // Due. The next one is a whole interval on: a beat missed while the message
        // thread was busy is not made up for.
        due += std::chrono::milliseconds (pace.load());
        if (const auto now = Clock::now(); due <= now)
            due = now + std::chrono::milliseconds (pace.load());

        if (inFlight.exchange (true))
            continue;

        hold.unlock();
        const bool sent = message->post();
        hold.lock();
        if (sent)
            ++posted;
        else
            inFlight.store (false);
    }
}
} // namespace kiv
