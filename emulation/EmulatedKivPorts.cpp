#include "emulation/EmulatedKivPorts.h"

#include <algorithm>
#include <chrono>

namespace kiv::emulation
{
EmulatedKivPorts::EmulatedKivPorts (EmulatedKiv& device, VirtualMidiService& service, juce::String toDevice,
                                    juce::String fromDevice)
    : toDeviceName (std::move (toDevice)),
      fromDeviceName (std::move (fromDevice)),
      kiv (device),
      midi (service)
{
    // A DIN cable carries one byte every 0.32 ms: the device hears a clock pulse only once
    // its byte is in, and its answer arrives once the answer's last byte is out, after
    // whatever it sent before. The device calls onSend in order, one call at a time.
    kiv.onSend = [this] (const unsigned char* data, int size, double nowMs) {
        const double heard = nowMs + wireMsPerByte;
        wireFreeAt = std::max (wireFreeAt, heard) + size * wireMsPerByte;
        midi.sendToInput (fromDeviceName, juce::MidiMessage (data, size, nowMs), wireFreeAt);
    };

    listenerId = midi.addOutputListener (toDeviceName, [this] (const unsigned char* data, int size, double timeMs) {
        kiv.receive (data, size, timeMs);
    });
    plug();
}

EmulatedKivPorts::~EmulatedKivPorts()
{
    stopClockThread();
    midi.removeOutputListener (listenerId);
    kiv.onSend = nullptr;
}

void EmulatedKivPorts::plug()
{
    if (plugged)
        return;
    outputKey = midi.plugOutput (toDeviceName);
    inputKey = midi.plugInput (fromDeviceName);
    kiv.setPlugged (true);
    plugged = true;
}

void EmulatedKivPorts::unplug()
{
    if (! plugged)
        return;
    kiv.setPlugged (false);
    midi.unplugAll (toDeviceName);
    midi.unplugAll (fromDeviceName);
    plugged = false;
}

void EmulatedKivPorts::replugQuickly()
{
    if (! plugged)
        return;
    outputKey = midi.replugSameIdentifier (outputKey);
    inputKey = midi.replugSameIdentifier (inputKey);
}

void EmulatedKivPorts::runOwnClock (double bpm)
{
    stopClockThread();
    kiv.setOwnClock (bpm, juce::Time::getMillisecondCounterHiRes());
    clockRuns = true;
    clockThread = std::thread ([this] {
        while (clockRuns)
        {
            kiv.advance (juce::Time::getMillisecondCounterHiRes());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
}

void EmulatedKivPorts::followIncomingClock()
{
    stopClockThread();
    kiv.followIncomingClock();
}

void EmulatedKivPorts::stopClockThread()
{
    clockRuns = false;
    if (clockThread.joinable())
        clockThread.join();
}
} // namespace kiv::emulation
