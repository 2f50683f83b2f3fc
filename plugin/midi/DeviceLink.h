#pragma once

#include "device/Encoder.h"

#include <juce_core/juce_core.h>

namespace kiv
{
/** How the system schedules the clock thread. */
enum class ClockPriority
{
    realtime, ///< a real-time class: other programs' load can't hold the clock back
    normal    ///< real-time was refused: ordinary time-sharing at the highest normal priority
};

/** What the message thread may know of the link at a glance. */
struct LinkStatus
{
    juce::String outputName, inputName; ///< the devices actually open, empty when closed
    bool outputOpen = false, inputOpen = false;
    int pending = 0;             ///< configuration messages still queued
    double lastIncomingMs = 0.0; ///< last sign of life from the device, 0 if none
    ClockPriority clock = ClockPriority::normal;
    bool outputBusy = false; ///< the last open found another instance sending there
};

/** What the sync engine needs of the way to the device: queue messages, open and close
    ports by name, list the devices, and see whether the ports are open and when the
    device last spoke. MidiLink is the real one; a test can put a plain recorder in its
    place and drive the engine without any thread. Message thread only.
*/
class DeviceLink
{
public:
    virtual ~DeviceLink() = default;

    virtual void queue (const MessageList& messages) = 0;

    virtual juce::StringArray listOutputs() const = 0;
    virtual juce::StringArray listInputs() const = 0;
    virtual void openOutput (const juce::String& name) = 0;
    virtual void openInput (const juce::String& name) = 0;
    virtual void closeOutput() = 0;
    virtual void closeInput() = 0;

    virtual bool outputOpen() const noexcept = 0;
    virtual bool inputOpen() const noexcept = 0;
    /** The device an open port was opened on is no longer listed, or the port lost its
        connection to it: it was unplugged, and a device of the same name (or even the
        same identifier) that is listed now is another plug. */
    virtual bool outputVanished() const = 0;
    virtual bool inputVanished() const = 0;
    virtual double lastIncomingMs() const noexcept = 0;
    virtual LinkStatus status() const = 0;
};
} // namespace kiv
