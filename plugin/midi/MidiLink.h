#pragma once

#include "device/Encoder.h"
#include "device/Tracker.h"
#include "midi/ClockFifo.h"
#include "midi/DeviceLink.h"
#include "midi/MidiService.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <deque>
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
    - sender thread (normal priority): drains the queue, one message every 10 ms;
    - clock thread (highest priority): drains the clock FIFO, books each byte in the
      tracker's ring and sends it at its due time;
    - MIDI input thread: handleIncomingMidiMessage, into the tracker's analysis.

    Ports are found by device name only. Enumeration and opening happen outside every
    lock; only the pointer swaps are done under the port locks, which nothing outside
    this class can take.
*/
class MidiLink : public DeviceLink,
                 private juce::MidiInputCallback
{
public:
    explicit MidiLink (Tracker& trackerToUse);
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

    LinkStatus status() const override;

    // Any thread --------------------------------------------------------------------
    bool outputOpen() const noexcept override { return outputIsOpen.load(); }
    bool inputOpen() const noexcept override { return inputIsOpen.load(); }
    int pendingCount() const noexcept { return pendingMessages.load(); }
    double lastIncomingMs() const noexcept override { return lastIncoming.load(); }

    /** True once the clock thread has finished starting up and waits for records: from
        then on it allocates nothing. */
    bool clockThreadSettled() const noexcept { return clockSettled.load(); }

    // Audio thread ------------------------------------------------------------------
    /** The audio thread's end of the clock FIFO: push only. */
    ClockFifo& clockFifo() noexcept { return clockEvents; }

    /** The work of the input callback with the arrival time passed in, so that tests can
        replay what a device sent at chosen moments. MIDI input thread. */
    void analyseIncoming (const juce::uint8* data, int size, double now);

private:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Writes one complete message to the output, if one is open. Sender and clock threads. */
    void sendNow (const unsigned char* data, int size);

    class Sender : public juce::Thread
    {
    public:
        explicit Sender (MidiLink& owner);
        void run() override;

    private:
        MidiLink& link;
        unsigned char lastProgramStatus = 0;
        unsigned char lastProgramValue = 255;
        double lastSendMs = 0.0;
    };

    class Clock : public juce::Thread
    {
    public:
        explicit Clock (MidiLink& owner);
        void run() override;

    private:
        void book (const ClockEvent& event, double at) noexcept;

        MidiLink& link;
    };

    friend struct LinkProbe; // tests: hold the threads and look at the queues

    Tracker& tracker;

    juce::CriticalSection outLock;
    std::unique_ptr<MidiOutputPort> output;   // guarded by outLock
    juce::String outputName;                  // message thread
    std::atomic<bool> outputIsOpen { false };
    std::atomic<bool> outputIsBusy { false }; // the last open was refused its claim

    juce::CriticalSection inLock;
    std::unique_ptr<MidiInputPort> input;     // guarded by inLock
    juce::String inputName;                   // message thread
    std::atomic<bool> inputIsOpen { false };

    std::atomic<double> lastIncoming { 0.0 };

    juce::CriticalSection queueLock;
    std::deque<std::vector<unsigned char>> pending; // guarded by queueLock
    std::atomic<int> pendingMessages { 0 };
    std::atomic<bool> outputChanged { true };
    juce::WaitableEvent queued;

    Sender sender;

    ClockFifo clockEvents;
    std::atomic<bool> clockSettled { false };

    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (MidiLink)
};
} // namespace kiv
