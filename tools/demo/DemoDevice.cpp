/*
 * Plays the user's hands on the emulated KIV: knobs, clock, power, cable and remote channel. The
 * toggles read the device's present state and switch to the other one. setUpRows has to run before
 * toggleRemoteChannel, which puts back the row settings stored there.
 */
#include "DemoDevice.h"
#include "emulation/ShowcaseRows.h"

using namespace kiv;

namespace demo
{
DemoDevice::DemoDevice (kiv::emulation::VirtualMidiService& service, int remoteChannel, juce::uint32 seed)
    : ports (kiv, service, toKivPort, fromKivPort),
      random (seed)
{
    kiv.setRemoteChannel (remoteChannel);
    kiv.setRandomSeed (seed);
}

void DemoDevice::setUpRows()
{
    kiv::emulation::setUpShowcaseRows (kiv);
    for (int r = 1; r <= 3; ++r)
        ownRows[(size_t) r - 1] = kiv.row (r);
}

void DemoDevice::turnRandomKnob()
{
    std::uniform_int_distribution<int> row (1, 3), step (1, 16), amount (-12, 12);
    const int r = row (random), s = step (random);
    kiv.setKnob (r, s, kiv.knob (r, s) + amount (random));
}

void DemoDevice::toggleOwnClock()
{
    if (kiv.usesOwnClock())
        ports.followIncomingClock();
    else
        ports.runOwnClock (ownClockBpm);
}

void DemoDevice::toggleRemoteChannel (int pluginChannel)
{
    if (! listensOn (pluginChannel))
    {
        kiv.setRemoteChannel (pluginChannel);
        return;
    }

    // One channel lower than the plug-in's, so 5 gives 4; for 1 that would be 0, so it takes 2
    // instead.
    kiv.setRemoteChannel (pluginChannel == 1 ? 2 : pluginChannel - 1);
    for (int r = 1; r <= 3; ++r)
        kiv.setRow (r, ownRows[(size_t) r - 1]);
}

void DemoDevice::togglePower() { kiv.setPowered (! kiv.powered()); }

void DemoDevice::togglePlugged()
{
    if (ports.isPlugged())
        ports.unplug();
    else
        ports.plug();
}
} // namespace demo
