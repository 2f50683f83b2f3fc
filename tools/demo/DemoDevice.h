#pragma once

#include "emulation/EmulatedKiv.h"
#include "emulation/EmulatedKivPorts.h"
#include "emulation/VirtualMidiService.h"

#include <array>
#include <random>

namespace demo
{
/** The emulated KIV 16/3 on its USB MIDI interface, with what a user does to a real one:
    turning knobs, switching it to its own clock, switching it off, pulling the
    interface out. Its interface shows up as the two ports below. */
class DemoDevice
{
public:
    /** The port that leads to the KIV's MIDI IN (the plug-in sends on it) and the one
        that comes from its MIDI OUT (the plug-in listens on it). */
    static constexpr const char* toKivPort = "KIV 16/3 IN";
    static constexpr const char* fromKivPort = "KIV 16/3 OUT";

    /** The tempo the KIV's own clock runs at: not the host's, so it drifts visibly. */
    static constexpr double ownClockBpm = 112.0;

    DemoDevice (kiv::emulation::VirtualMidiService& service, int remoteChannel, juce::uint32 seed);

    /** Different step lengths per row and a knob pattern worth looking at. */
    void setUpRows();

    /** Turns one random knob by a small random amount. */
    void turnRandomKnob();

    void toggleOwnClock();
    void togglePower();
    void togglePlugged();

    /** Puts the KIV on another remote channel than `pluginChannel`, playing the rows as
        it had them before the plug-in set them up (a KIV set up by hand, on its own
        channel); or back on `pluginChannel`, where it takes what it is sent next. */
    void toggleRemoteChannel (int pluginChannel);
    bool listensOn (int channel) const { return kiv.remoteChannel() == channel; }

    bool ownClock() const { return kiv.usesOwnClock(); }
    bool powered() const { return kiv.powered(); }
    bool plugged() const { return ports.isPlugged(); }

    kiv::emulation::EmulatedKiv kiv;
    kiv::emulation::EmulatedKivPorts ports;

private:
    std::mt19937 random;
    /** The rows as the KIV had them before anything was sent: its own settings. */
    std::array<kiv::emulation::EmulatedKiv::RowSettings, 3> ownRows;
};
} // namespace demo
