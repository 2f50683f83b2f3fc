/*
 * Acts out a user's handling of the emulated device: each toggle reads the present state from the
 * device or its ports and switches to the opposite. The rows set up at the start are kept, so
 * setUpRows() has to run before a change of remote channel can put them back.
 */
#include "DemoDevice.h"

#include <cmath>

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
    // A sixteenth, a thirty-second and an eighth note a step: three speeds against one clock.
    kiv.setPulsesPerStep (1, 6);
    kiv.setPulsesPerStep (2, 3);
    kiv.setPulsesPerStep (3, 12);

    static const int melody[16] { 0, 27, 53, 64, 90, 53, 117, 27, 0, 37, 64, 80, 106, 127, 90, 48 };

    for (int s = 1; s <= 16; ++s)
    {
        kiv.setKnob (1, s, melody[s - 1]);
        kiv.setKnob (2, s,
                     64 + (int) std::lround (56.0 * std::sin (juce::MathConstants<double>::twoPi * (s - 1) / 16.0)));
        // Step 16 would give 128, one above the top knob value.
        kiv.setKnob (3, s, juce::jmin (127, 8 * s));
    }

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

    // One channel down, or 2 when the plug-in is on 1, so the result always differs from the
    // plug-in's and stays at 1 or above.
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
