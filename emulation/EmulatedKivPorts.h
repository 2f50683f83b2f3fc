#pragma once

#include "emulation/EmulatedKiv.h"
#include "emulation/VirtualMidiService.h"

#include <atomic>
#include <thread>

namespace kiv::emulation
{
/** Wires an EmulatedKiv to the virtual MIDI service, as a USB MIDI interface wires the
    real device to a computer: an output device whose bytes reach the KIV's MIDI IN,
    and an input device that carries the KIV's MIDI OUT back.

    The plug-in sends on the output called toDeviceName and listens on the input
    called fromDeviceName. Bytes written to the output reach EmulatedKiv::receive on
    the writing thread, stamped with their arrival time; what the device sends is
    queued for the input and delivered on the service's own input thread.

    unplug() removes both devices from the service and marks the device unplugged;
    plug() adds them again (as new devices with new identifiers, like a re-plugged USB
    interface). Switching the device off is EmulatedKiv::setPowered: the interface stays.

    What the device sends reaches the input after the time a DIN MIDI cable takes
    (wireMsPerByte per byte, one message after the other), so a note played on a clock
    pulse arrives a little over a millisecond after the pulse left, as from real hardware.

    runOwnClock() puts the device on its own clock and drives it from a thread of its
    own against the real clock, for tests and demos that run in real time.
*/
class EmulatedKivPorts
{
public:
    EmulatedKivPorts (EmulatedKiv& device, VirtualMidiService& service, juce::String toDevice = "KIV 16/3 MIDI In",
                      juce::String fromDevice = "KIV 16/3 MIDI Out");
    ~EmulatedKivPorts();

    void plug();
    void unplug();
    /** Pulled and plugged straight back, as between two port scans, coming back under
        the same identifiers (as on Linux): only the ports' connections tell. */
    void replugQuickly();
    bool isPlugged() const { return plugged; }
    /** A port is open on the interface as plugged in now (not on an earlier plug), each way. */
    bool portsOpen() const { return plugged && midi.openPortCount (outputKey) > 0 && midi.openPortCount (inputKey) > 0; }

    void runOwnClock (double bpm);
    void followIncomingClock();

    const juce::String toDeviceName, fromDeviceName;

    /** 10 bits per byte at 31250 baud. */
    static constexpr double wireMsPerByte = 0.32;

private:
    void stopClockThread();

    EmulatedKiv& kiv;
    VirtualMidiService& midi;
    int listenerId = -1;
    bool plugged = false;
    VirtualMidiService::DeviceKey outputKey = 0, inputKey = 0;
    double wireFreeAt = 0.0; // when the cable back from the device is free; only onSend uses it
    std::atomic<bool> clockRuns { false };
    std::thread clockThread;

    JUCE_DECLARE_NON_COPYABLE (EmulatedKivPorts)
};
} // namespace kiv::emulation
