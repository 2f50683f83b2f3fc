#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <memory>

namespace kiv
{
/** An open output port: sends one complete message at once on the calling thread. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendNow (const unsigned char* data, int size) = 0;

    /** False once the device this port was opened on has gone, even when a device has
        come back under the same identifier since: the system keeps no connection across
        a replug, so this port now sends into nothing. Message thread. */
    virtual bool connected() const { return true; }
};

/** An open input port delivering to the callback it was opened with. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;

    /** False once the device this port was opened on has gone (see MidiOutputPort). */
    virtual bool connected() const { return true; }
};

/** The system's MIDI devices, as the link sees them.

    The default service is the system's: on Linux the ALSA sequencer, reached directly
    (AlsaMidiService); elsewhere juce::MidiOutput / juce::MidiInput, CoreMIDI on macOS. Tests and the demo install an
    in-process virtual service instead. Device lists come in the system's order with
    duplicate names kept; opening is by identifier.
*/
class MidiService
{
public:
    virtual ~MidiService() = default;

    virtual juce::Array<juce::MidiDeviceInfo> outputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> inputs() = 0;

    /** The opened port, or null when the device refuses or is gone. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier,
                                                      juce::MidiInputCallback* callback) = 0;

    /** The service every link uses: the system's unless one was installed. */
    static MidiService& get();

    /** Installs a service for the whole process (null restores the system's). The
        installed service must outlive every link that uses it. */
    static void install (MidiService* service);
};
} // namespace kiv
