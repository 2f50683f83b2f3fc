#pragma once

#include "emulation/EmulatedKiv.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kiv::emulation
{
/** Wires an EmulatedKiv to the system's real MIDI ports on Linux, through the ALSA
    sequencer, so that the plug-in (in a DAW, or in a test) talks to it exactly as to
    the hardware. Two ways:

    - ports of its own (the default): a sequencer client "KIV 16/3" with the port
      "KIV 16/3 MIDI In", which the plug-in sends to, and "KIV 16/3 MIDI Out", which it
      listens to. What arrives is stamped by the kernel as it passes through the
      sequencer (a queue of the client's own, in real time), so a stamp is the moment
      the sender wrote it, whatever this process's scheduling;
    - behind a raw MIDI device (`rawMidi`, such as "hw:0,0" of the virtual MIDI
      driver), as the KIV sits behind a USB MIDI interface: the plug-in sends to and
      listens on the interface's sequencer port ("VirMIDI 0-0"), and the KIV reads and
      writes the interface's raw bytes. Unbinding the driver pulls the interface out,
      the way the kernel removes a USB one; unplug() first, as nothing can hold the
      device open while it goes. Stamps are taken as the bytes are read.

    On its own ports the device is wired as through a DIN cable
    (EmulatedKivPorts::wireMsPerByte a byte): it hears a message once its bytes are in,
    and what it sends is scheduled on its queue for when its bytes are out, one message
    after the other, so an answer reaches the plug-in a little over a millisecond after
    the pulse, as from the hardware (the plug-in takes an answer sooner than a device can
    react for one to the pulse before). Behind a raw device its answers go out at once.

    This is the emulation's own way to the sequencer, written apart from the plug-in's
    (plugin/midi/AlsaMidiService): a test over real ports compares two independent
    ends. Threads: plug() and unplug() on one thread; one reader thread of its own
    ("KIV device") feeds EmulatedKiv::receive and sends its answers.
*/
class AlsaKivPorts
{
public:
    static constexpr const char* clientName = "KIV 16/3";
    static constexpr const char* toDeviceName = "KIV 16/3 MIDI In";
    static constexpr const char* fromDeviceName = "KIV 16/3 MIDI Out";

    /** Called on the reader thread with every message the device receives, stamped in
        juce::Time::getMillisecondCounterHiRes() milliseconds. Set before plug(). */
    using Received = std::function<void (const unsigned char* data, int size, double timeMs)>;

    explicit AlsaKivPorts (EmulatedKiv& device, juce::String rawMidiDevice = {});
    ~AlsaKivPorts();

    /** Opens the ports (or the raw device) and starts reading; false with error() set
        when the system refuses. */
    bool plug();
    void unplug();
    bool isPlugged() const { return reader.joinable(); }
    juce::String error() const { return lastError; }

    Received onReceived;

    /** Where a row's playhead is, as the reader thread left it after the last message
        it handed the device. Readable from any thread without taking the device's lock:
        asking the device itself, often, holds it up, and its answers come late, which no
        real KIV does for being looked at. */
    struct RowPlaying
    {
        int step = 0;     ///< EmulatedKiv::RowPlay::currentStep while playing, else 0
        int64_t walked = 0; ///< EmulatedKiv::RowPlay::stepsWalked
    };
    RowPlaying playing (int row) const;

    struct Connection;

private:
    void read();
    void publishPlaying(); // reader thread

    EmulatedKiv& kiv;
    const juce::String rawMidi;
    std::unique_ptr<Connection> connection;
    std::atomic<bool> quit { false };
    std::atomic<int> steps[EmulatedKiv::numRows] {};
    std::atomic<int64_t> walks[EmulatedKiv::numRows] {};
    std::thread reader;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (AlsaKivPorts)
};

/** Splits a raw MIDI byte stream into complete messages, as a device's MIDI IN does:
    real-time bytes stand alone even inside another message, running status is
    followed, system exclusive is passed over. */
class MidiByteReader
{
public:
    /** Feeds one byte; true when `message`/`size` now hold a complete message. */
    bool feed (unsigned char byte, const unsigned char*& message, int& size);

private:
    unsigned char bytes[3] {};
    int have = 0, need = 0;
    unsigned char running = 0;
    bool inSysex = false;
    unsigned char realtime = 0;
};
} // namespace kiv::emulation
