#pragma once

#include "device/Tracker.h"
#include "midi/ClockEvent.h"
#include "midi/MidiService.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

/** The two MIDI ports of one plug-in instance, the paced send queue with its sender
    thread, the clock FIFO with its real-time clock thread, and the analysis of what the
    device sends back.

    Ports are found by device name only. Device enumeration and opening happen outside
    every lock; only the pointer swaps are done under outLock / inLock, so the clock
    thread never waits behind a port scan.
*/
class MidiLink : public juce::MidiInputCallback
{
public:
    explicit MidiLink (kiv::Tracker& trackerToUse);
    ~MidiLink() override;

    static juce::StringArray outputNames();
    static juce::StringArray inputNames();

    void openOutput (const juce::String& name);
    void openInput (const juce::String& name);
    void closeInput();
    /** Closes the output: the port watch and the destructor use it. */
    void closeOutput();

    void sendNow (const unsigned char* data, int size);
    void queue (const std::vector<std::vector<unsigned char>>& messages);

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** The work of handleIncomingMidiMessage with the arrival time passed in, so that
        tests can replay what a device sent at chosen moments. */
    void analyseIncoming (const juce::uint8* data, int size, double now);

    class Sender : public juce::Thread
    {
    public:
        explicit Sender (MidiLink& owner);
        void run() override;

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

        MidiLink& link;
    };

    static constexpr int clockFifoSize = 4096;

    kiv::Tracker& tracker;

    juce::CriticalSection outLock;
    std::unique_ptr<kiv::MidiOutputPort> output;
    juce::String outputName;
    std::atomic<bool> outputOpen { false };

    juce::CriticalSection inLock;
    std::unique_ptr<kiv::MidiInputPort> input;
    juce::String inputName;
    std::atomic<bool> inputOpen { false };

    std::atomic<double> lastIncomingMs { 0.0 };

    juce::CriticalSection queueLock;
    std::deque<std::vector<unsigned char>> pending;
    std::atomic<int> pendingCount { 0 };
    std::atomic<bool> outputChanged { true };
    juce::WaitableEvent queued;

    Sender sender;

    juce::AbstractFifo clockFifo { clockFifoSize };
    ClockEvent clockEvents[clockFifoSize];

    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (MidiLink)
};
