/*
 * Fills rows 1 to 3 of the device, 16 knobs each, through its setters.
 */
#include "emulation/ShowcaseRows.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace kiv::emulation
{
void setUpShowcaseRows (EmulatedKiv& kiv)
{
    kiv.setPulsesPerStep (1, 6);
    kiv.setPulsesPerStep (2, 3);
    kiv.setPulsesPerStep (3, 12);

    static const int melody[16] { 0, 27, 53, 64, 90, 53, 117, 27, 0, 37, 64, 80, 106, 127, 90, 48 };

    for (int s = 1; s <= 16; ++s)
    {
        kiv.setKnob (1, s, melody[s - 1]);
        // Swings 56 either side of 64: knob 5 gets 120, knob 13 gets 8.
        kiv.setKnob (2, s,
                     64 + (int) std::lround (56.0 * std::sin (juce::MathConstants<double>::twoPi * (s - 1) / 16.0)));
        // Knob 16 would reach 128, so it is capped at 127.
        kiv.setKnob (3, s, juce::jmin (127, 8 * s));
    }
}
} // namespace kiv::emulation
