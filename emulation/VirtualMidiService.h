#pragma once

#include "midi/MidiService.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kiv::emulation
{
/** An in-process MIDI service for tests, benchmarks and the demo.

    Devices are plugged and unplugged by the test. Each plug is a new device with an
    identifier of its own, as a re-plugged USB interface gets on macOS, so only its name
    ties it to an earlier one; replugSameIdentifier() plugs it back under its old
    identifier instead, as Linux gives a USB interface replugged between two scans its
    old sequencer client number. Either way ports opened on the old plug are dead.
    Device lists come in plug order with duplicate names kept.

    Two hooks connect something on the far side of the ports (an emulated device):

    - Output side: everything written to an output is recorded with the
      high-resolution time at which it arrived (`written`, `writtenTo`), and an
      OutputListener added for a device name is called with every message written to
      any output of that name, as it arrives. The listener runs on the writing thread
      (the link's sender or clock thread) while the link holds its output lock: keep it
      short, never call back into the link from it. Calling sendToInput from a listener
      is fine (it only queues).

    - Input side: sendToInput queues a message for a named input device. A delivery
      thread of the service's own passes the queued messages, in order, to the
      callback of every started port open on that device, just as a system MIDI input
      thread would. The `source` argument of the callback is null. Messages for a
      device that is unplugged by delivery time are lost.

    Everything here may be called from any thread.
*/
class VirtualMidiService final : public MidiService
{
public:
    /** A device handle; stays valid after the device is unplugged (it is then dead). */
    using DeviceKey = int;

    /** One message as it reached an output. */
    struct Arrival
    {
        double timeMs = 0.0; ///< juce::Time::getMillisecondCounterHiRes() on arrival
        DeviceKey device = 0;
        std::vector<unsigned char> bytes;
    };

    /** Called with every message written to an output of the listened name. */
    using OutputListener = std::function<void (const unsigned char* data, int size, double timeMs)>;

    VirtualMidiService();
    ~VirtualMidiService() override;

    //==============================================================================
    // kiv::MidiService
    juce::Array<juce::MidiDeviceInfo> outputs() override;
    juce::Array<juce::MidiDeviceInfo> inputs() override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier,
                                              juce::MidiInputCallback* callback) override;

    //==============================================================================
    // Devices
    DeviceKey plugOutput (const juce::String& name);
    DeviceKey plugInput (const juce::String& name);
    /** Removes the device from the lists. Ports open on it stay valid but go deaf and mute. */
    void unplug (DeviceKey device);
    /** Unplugs the device and plugs a new one of the same name under the same
        identifier, in the old one's place in the list: the lists read as before, but
        ports open on the old plug are dead (MidiOutputPort::connected() says so).
        Returns the new device, 0 for an unknown one. */
    DeviceKey replugSameIdentifier (DeviceKey device);
    /** Unplugs every device, input and output, with that name. */
    void unplugAll (const juce::String& name);
    /** The device stays listed but every open attempt fails. */
    void setRefusesToOpen (DeviceKey device, bool refuses);
    /** The device is listed with an empty identifier (then it can't be opened). */
    void setEmptyIdentifier (DeviceKey device, bool empty);
    juce::String identifierOf (DeviceKey device) const;
    bool isPlugged (DeviceKey device) const;
    /** Ports currently open on the device (not yet destroyed). */
    int openPortCount (DeviceKey device) const;
    /** Open attempts made on the device, successful or not. */
    int openAttempts (DeviceKey device) const;

    //==============================================================================
    // Output hook
    std::vector<Arrival> written() const;
    std::vector<Arrival> writtenTo (const juce::String& name) const;
    void clearWritten();
    /** Output ports destroyed while a sendNow on them was still running: always 0 for
        an owner that serialises its sends with the port's destruction. */
    int portsDestroyedWhileSending() const;
    /** Makes room for n arrivals up front, so that recording rarely touches the heap. */
    void reserveWritten (size_t n);

    /** Returns an id for removeOutputListener. */
    int addOutputListener (const juce::String& name, OutputListener listener);
    /** Returns once no call of that listener is in progress. */
    void removeOutputListener (int id);

    //==============================================================================
    // Input hook
    /** Queues a message for the first plugged input device called `name`; false when there is none. */
    bool sendToInput (const juce::String& name, const juce::MidiMessage& message);
    /** The same, delivered no earlier than deliverAtMs (high-resolution ms). Messages are
        delivered in the order they were queued, so a later one waits behind an earlier one. */
    bool sendToInput (const juce::String& name, const juce::MidiMessage& message, double deliverAtMs);
    bool sendToInput (DeviceKey device, const juce::MidiMessage& message);
    /** Waits until every queued input message has been delivered; false on timeout. */
    bool waitUntilDelivered (int timeoutMs);

    //==============================================================================
    // A busy machine, on purpose
    /** The input thread is held back for `ms` from now, as a system MIDI thread that
        the scheduler does not run: what arrives meanwhile is delivered late, at once. */
    void holdInputThread (double ms);
    /** Every write to an output in the next `ms` waits until then before it reaches the
        far side, as a writing thread preempted inside its write. */
    void holdWriters (double ms);

    struct Core;

private:
    // Shared with the ports, which may outlive the service object.
    std::shared_ptr<Core> core;
    // Plays the system's MIDI input thread; ends with the service.
    std::thread delivery;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiService)
};

/** Installs a fresh VirtualMidiService for the life of a test and restores the
    system's service afterwards. Destroy every MidiLink that used it first. */
class ScopedVirtualMidi
{
public:
    ScopedVirtualMidi() { MidiService::install (&service); }
    ~ScopedVirtualMidi() { MidiService::install (nullptr); }

    VirtualMidiService* operator->() { return &service; }
    const VirtualMidiService* operator->() const { return &service; }
    VirtualMidiService& operator*() { return service; }

    VirtualMidiService service;

    JUCE_DECLARE_NON_COPYABLE (ScopedVirtualMidi)
};
} // namespace kiv::emulation
