#pragma once

#include "device/Encoder.h"
#include "device/Tracker.h"
#include "midi/IncomingAnalysis.h"
#include "midi/ClockFifo.h"
#include "midi/ClockPlacement.h"
#include "midi/DeviceLink.h"
#include "midi/MidiService.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kiv
{
/** The two MIDI ports of one plug-in instance, the paced send queue with its sender
    thread, the clock FIFO with its real-time clock thread, and the analysis of what the
    device sends back.

    Threads:
    - message thread: opens and closes the ports, queues messages, reads status();
    - audio thread: pushes into clockFifo(), nothing else;
    - sender thread (normal priority): drains the queue, drops repeated row selects
      and hands one message at a time to the clock thread;
    - clock thread (real-time where the system allows it, one step above the host's
      audio thread, see ClockPlacement): drains the clock FIFO, books each byte in the
      tracker's ring and sends it at its due time, and writes the sender's messages in
      the gaps, at least 10 ms apart;
    - MIDI input thread: handleIncomingMidiMessage, into its IncomingAnalysis, which
      publishes what it learns in the tracker.

    The clock thread is the only writer of the output port and never waits for any
    other thread: the sender's messages reach it through a one-slot lock-free mailbox,
    and a new port is swapped in with one atomic exchange; whoever swaps a port out
    waits (on its own, lower-priority thread) until no send is inside the old one
    before destroying it.

    Neither link thread polls: each sleeps on a Wakeup until it has work (the clock
    thread also until its next due time), and whoever gives it work wakes it.

    Ports are found by device name only. Enumeration and opening happen outside every
    lock.
*/
class MidiLink : public DeviceLink, private juce::MidiInputCallback
{
public:
    /** How the clock thread is started as a real-time thread: true when the system
        granted it. Tests pass one that refuses, to see the link fall back. */
    using RealtimeStart = std::function<bool (juce::Thread&)>;
    static bool startRealtime (juce::Thread& thread);

    explicit MidiLink (Tracker& trackerToUse, const RealtimeStart& realtimeStart = startRealtime);
    ~MidiLink() override;

    /** Device names in the system's order, duplicates kept. Any thread but the audio one. */
    static juce::StringArray outputNames();
    static juce::StringArray inputNames();

    // Message thread ----------------------------------------------------------------
    /** Opens the first output device called `name` (replacing any open one); an empty or
        unknown name leaves the output closed, and so does a name another instance in
        this process sends to already (see OutputClaims; status().outputBusy says so). */
    void openOutput (const juce::String& name) override;
    void openInput (const juce::String& name) override;
    void closeOutput() override;
    void closeInput() override;

    /** Appends complete messages to the paced send queue. */
    void queue (const MessageList& messages) override;

    juce::StringArray listOutputs() const override { return outputNames(); }
    juce::StringArray listInputs() const override { return inputNames(); }
    bool outputVanished() const override;
    bool inputVanished() const override;
    /** The system's news of devices (MidiService::deviceChanges) and the send ports
        other instances of this process gave up, in one count. */
    uint32_t deviceChanges() const noexcept override;

    LinkStatus status() const override;

    // Any thread --------------------------------------------------------------------
    bool outputOpen() const noexcept override { return outputIsOpen.load(); }
    bool inputOpen() const noexcept override { return inputIsOpen.load(); }
    /** Configuration messages queued or on their way through the clock thread. */
    int pendingCount() const noexcept;
    double lastIncomingMs() const noexcept override { return lastIncoming.load(); }

    /** True once the clock thread has finished starting up and waits for records: from
        then on it allocates nothing. */
    bool clockThreadSettled() const noexcept { return clockSettled.load(); }

    /** The scheduling the clock thread got from the system; known from the end of the
        constructor on. */
    ClockPriority clockPriority() const noexcept { return clockScheduling.load(); }

    /** The clock thread's real-time priority (0: time-shared); it follows the audio
        thread's, see watchAudioThread. */
    int clockThreadPriority() const noexcept { return clock.placement.priority(); }

    // Audio thread ------------------------------------------------------------------
    /** The audio thread's end of the clock FIFO: push only. */
    ClockFifo& clockFifo() noexcept { return clockEvents; }

    /** Called by the thread that runs the host's blocks, every block: about once a
        second it tells the clock thread its real-time priority, so that the clock
        can sit just above it. Two system calls then, an atomic store; no lock. */
    void watchAudioThread (double now) noexcept;

    /** The work of the input callback with the arrival time passed in, so that tests can
        replay what a device sent at chosen moments. MIDI input thread. */
    void analyseIncoming (const juce::uint8* data, int size, double now);

private:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Writes one complete message to the output, if one is open. Clock thread only,
        or any thread once the clock thread has stopped. Takes no lock. */
    void sendNow (const unsigned char* data, int size) noexcept;

    /** Puts `next` in place of the current output and destroys the old one once no
        send is inside it. Message thread. */
    void swapOutput (std::unique_ptr<MidiOutputPort> next);

    /** The sender's hand-over to the clock thread: one complete message at a time.
        Single producer (sender), single consumer (clock); no lock, no allocation. */
    struct PacedMailbox
    {
        static constexpr int maxBytes = 64; // configuration messages are 2 or 3 bytes
        std::atomic<bool> full { false };
        int size = 0;
        unsigned char bytes[maxBytes] {};
    };

    /** The least time between two configuration messages on the wire: the device drops
        commands that arrive faster than it can act on them. */
    static constexpr double pacedGapMs = 10.0;

    /** Wakes a link thread's Wakeup when the thread is told to stop. */
    struct WakeOnExit : juce::Thread::Listener
    {
        explicit WakeOnExit (Wakeup& w) : wakeup (w) {}
        void exitSignalSent() override { wakeup.wake (Wakeup::Urgency::urgent); }
        Wakeup& wakeup;
    };

    class Sender : public juce::Thread
    {
    public:
        explicit Sender (MidiLink& owner);
        ~Sender() override;
        void run() override;

    private:
        /** Sleeps until the mailbox is free; false when told to stop meanwhile. */
        bool waitForMailbox();

        MidiLink& link;
        unsigned char lastProgramStatus = 0;
        unsigned char lastProgramValue = 255;
        double lastSendMs = 0.0;
        WakeOnExit stopWakes;
    };

    class Clock : public juce::Thread
    {
    public:
        explicit Clock (MidiLink& owner);
        ~Clock() override;
        void run() override;

    private:
        void book (const ClockEvent& event, double at) noexcept;
        void noteScheduling() noexcept;

        MidiLink& link;
        WakeOnExit stopWakes;
        ClockPlacement placement; // this thread's
        friend class MidiLink;
    };

    friend struct LinkProbe; // tests: hold the threads and look at the queues

    Tracker& tracker;
    IncomingAnalysis analysis { tracker }; // the MIDI input thread's

    // Owned: a raw pointer so the clock thread can read it in one atomic load.
    std::atomic<MidiOutputPort*> output { nullptr };
    std::atomic<bool> clockWriting { false }; // the clock thread is inside output->sendNow
    juce::String outputName;                  // message thread
    juce::String outputIdentifier;            // message thread
    std::atomic<bool> outputIsOpen { false };
    std::atomic<bool> outputIsBusy { false }; // the last open was refused its claim

    juce::CriticalSection inLock;
    std::unique_ptr<MidiInputPort> input; // guarded by inLock
    juce::String inputName;               // message thread
    juce::String inputIdentifier;         // message thread
    std::atomic<bool> inputIsOpen { false };

    std::atomic<double> lastIncoming { 0.0 };

    juce::CriticalSection queueLock;
    std::deque<std::vector<unsigned char>> pending; // guarded by queueLock
    std::atomic<int> pendingMessages { 0 };
    // Messages the sender has taken from the queue, and of those the ones written (or
    // dropped as a repeated row select): the difference is still on its way.
    std::atomic<int> pacedTaken { 0 }, pacedDone { 0 };
    std::atomic<bool> outputChanged { true };
    // The sender sleeps here with nothing to do: woken by queue(), and by the clock
    // thread when it has taken the message in the mailbox.
    Wakeup senderWakeup;

    Sender sender;

    PacedMailbox paced;

    ClockFifo clockEvents;
    std::atomic<bool> clockSettled { false };
    std::atomic<bool> clockAskedRealtime { false };
    std::atomic<ClockPriority> clockScheduling { ClockPriority::normal };
    std::atomic<int> audioThreadPriority { -1 }; // -1 until a block has run
    double audioThreadLookedAt = -1.0e9;         // audio thread

    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (MidiLink)
};
} // namespace kiv
