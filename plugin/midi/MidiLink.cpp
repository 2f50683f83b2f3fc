// The link as a whole: its threads' start and stop, and the two ports found by name.
// Device enumeration and opening run without a lock. The output is swapped in with an
// atomic exchange, and the old one is destroyed here, on the message thread, once the
// clock thread is no longer inside it: the clock thread never waits for a port change.

#include "midi/MidiLink.h"
#include "midi/OutputClaims.h"

#include <chrono>
#include <thread>

namespace kiv
{
namespace
{
/** The identifier of the first device called `name`, or empty when there is none or
    the first one has no identifier (such a device cannot be opened). */
juce::String firstIdentifierNamed (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    for (const auto& device : devices)
        if (device.name == name)
            return device.identifier;
    return {};
}

bool listed (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& device : devices)
        if (device.identifier == identifier)
            return true;
    return false;
}

juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}
} // namespace

bool MidiLink::startRealtime (juce::Thread& thread)
{
    // Linux: SCHED_RR at the lowest real-time priority, 1 of 99: above every
    // time-shared thread, below every real-time one. Before the first block there is
    // no clock byte to send; from then on the clock sits just above the host's audio
    // thread (ClockPlacement). Refused unless the user may use real-time scheduling
    // (then the thread is not created at all). macOS: the time-constraint policy,
    // which any user may have.
    juce::Thread::RealtimeOptions options;
#if JUCE_LINUX
    options.priority = 0;
#else
    options.priority = 8;
#endif
    options.workDurationMs = 1;
    return thread.startRealtimeThread (options);
}

MidiLink::MidiLink (Tracker& trackerToUse, const RealtimeStart& realtimeStart)
    : tracker (trackerToUse),
      sender (*this),
      clock (*this)
{
    sender.startThread (juce::Thread::Priority::normal);

    clockAskedRealtime = true;
    if (! realtimeStart (clock))
    {
        clockAskedRealtime = false;
        clock.startThread (juce::Thread::Priority::highest);
    }

    // The thread reports what the system gave it as its first act; waiting for that
    // here (a fraction of a millisecond) means status() never shows a guess.
    for (int i = 0; i < 2000 && ! clockSettled.load(); ++i)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

MidiLink::~MidiLink()
{
    // Each thread's exit signal also wakes it (WakeOnExit): neither sleeps on.
    clock.signalThreadShouldExit();
    sender.signalThreadShouldExit();

    clock.stopThread (2000);
    sender.stopThread (2000);

    closeInput();
    closeOutput();
}

juce::StringArray MidiLink::outputNames() { return namesOf (MidiService::get().outputs()); }

juce::StringArray MidiLink::inputNames() { return namesOf (MidiService::get().inputs()); }

// A device that went and came back between two scans may be listed under the same
// identifier again (on Linux a replugged USB interface gets its old sequencer client
// number back), yet the system dropped our connection to it when it went: the port
// itself knows.
bool MidiLink::outputVanished() const
{
    if (! outputIsOpen.load())
        return false;
    if (! listed (MidiService::get().outputs(), outputIdentifier))
        return true;
    // Only this thread swaps the port, so it stays alive while it is asked.
    const auto* port = output.load (std::memory_order_acquire);
    return port != nullptr && ! port->connected();
}

bool MidiLink::inputVanished() const
{
    if (! inputIsOpen.load())
        return false;
    if (! listed (MidiService::get().inputs(), inputIdentifier))
        return true;
    const juce::ScopedLock sl (inLock);
    return input != nullptr && ! input->connected();
}

void MidiLink::openOutput (const juce::String& name)
{
    std::unique_ptr<MidiOutputPort> port;
    auto& claims = OutputClaims::get();
    bool busy = false;
    juce::String identifier;

    if (name.isNotEmpty() && ! claims.claim (name, this))
    {
        busy = true; // another instance drives the KIV there: two clocks would reach it
    }
    else if (name.isNotEmpty())
    {
        auto& service = MidiService::get();
        identifier = firstIdentifierNamed (service.outputs(), name);
        if (identifier.isNotEmpty())
            port = service.openOutput (identifier);
    }

    const bool opened = port != nullptr;

    swapOutput (std::move (port));
    outputName = opened ? name : juce::String();
    outputIdentifier = opened ? identifier : juce::String();
    outputIsOpen = opened;
    outputChanged = true;

    // Only the port open now stays claimed, and only once the old one is gone may
    // another instance take its name.
    claims.keepOnly (this, outputName);
    outputIsBusy = busy;
}

void MidiLink::closeOutput()
{
    swapOutput (nullptr);
    outputName = {};
    outputIdentifier = {};
    outputIsOpen = false;
    OutputClaims::get().keepOnly (this, {});
    outputIsBusy = false;
}

void MidiLink::swapOutput (std::unique_ptr<MidiOutputPort> next)
{
    // Sequentially consistent on both sides: either the clock thread announced its send
    // before this exchange (and this thread sees it writing and waits), or its load
    // comes after the exchange and finds the new port. The wait is on the clock
    // thread, which never waits for this one, and lasts one write at most.
    std::unique_ptr<MidiOutputPort> old (output.exchange (next.release(), std::memory_order_seq_cst));
    while (clockWriting.load (std::memory_order_seq_cst))
        std::this_thread::yield();
}

void MidiLink::openInput (const juce::String& name)
{
    closeInput();

    std::unique_ptr<MidiInputPort> port;
    juce::String identifier;

    if (name.isNotEmpty())
    {
        auto& service = MidiService::get();
        identifier = firstIdentifierNamed (service.inputs(), name);
        if (identifier.isNotEmpty())
            port = service.openInput (identifier, this);
        if (port != nullptr)
            port->start();
    }

    const bool opened = port != nullptr;

    const juce::ScopedLock sl (inLock);
    input = std::move (port);
    inputName = opened ? name : juce::String();
    inputIdentifier = opened ? identifier : juce::String();
    inputIsOpen = opened;
}

void MidiLink::closeInput()
{
    std::unique_ptr<MidiInputPort> port;
    {
        const juce::ScopedLock sl (inLock);
        port = std::move (input);
        inputName = {};
        inputIdentifier = {};
        inputIsOpen = false;
    }

    // Stopped outside the lock: the input thread may be inside a callback right now,
    // and stop() waits for it.
    if (port != nullptr)
        port->stop();
}

void MidiLink::sendNow (const unsigned char* data, int size) noexcept
{
    clockWriting.store (true, std::memory_order_seq_cst);
    if (auto* port = output.load (std::memory_order_seq_cst))
        port->sendNow (data, size);
    clockWriting.store (false, std::memory_order_release);
}

void MidiLink::queue (const MessageList& messages)
{
    if (messages.empty())
        return;

    {
        const juce::ScopedLock sl (queueLock);
        for (const auto& message : messages)
            if (! message.empty())
                pending.push_back (message);
        pendingMessages = (int) pending.size();
    }

    senderWakeup.wake (Wakeup::Urgency::urgent);
}

void MidiLink::watchAudioThread (double now) noexcept
{
    // A host may move its blocks to another thread (a render, a new device); once a
    // second is soon enough to follow, and cheap enough for the audio thread.
    constexpr double lookEveryMs = 1000.0;
    if (now - audioThreadLookedAt < lookEveryMs && now >= audioThreadLookedAt)
        return;
    audioThreadLookedAt = now;
    const int priority = ClockPlacement::currentThreadPriority();
    if (audioThreadPriority.exchange (priority, std::memory_order_relaxed) != priority)
        clockEvents.consumerWakeup().wake (Wakeup::Urgency::routine); // an idle clock moves now
}

int MidiLink::pendingCount() const noexcept
{
    // Read in this order, a message moving from one count to the next is counted once
    // or twice, never missed, so the result is 0 only when everything has been written.
    const int done = pacedDone.load();
    const int queuedNow = pendingMessages.load();
    const int taken = pacedTaken.load();
    return queuedNow + taken - done;
}

LinkStatus MidiLink::status() const
{
    // The names are only ever written on the message thread, which is the caller here.
    return { outputName,     inputName,           outputIsOpen.load(),    inputIsOpen.load(),
             pendingCount(), lastIncoming.load(), clockScheduling.load(), outputIsBusy.load() };
}
} // namespace kiv
