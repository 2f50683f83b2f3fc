#include "support/PanelAgreement.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

namespace kiv::test
{
int knobTolerance (int sound)
{
    if (sound >= 1 && sound <= 10)
        return (int) std::ceil (127.0 / (24.0 * (sound <= 5 ? sound : sound - 5)));
    return sound >= 11 && sound <= 13 ? 1 : 0;
}

int shownKnob (int sound, int knob)
{
    if (sound == 12)
        return (int) std::lround ((8192.0 + std::lround (knob * 8191.0 / 127.0)) / 16383.0 * 127.0);
    if (sound == 13)
        return (int) std::lround ((8192.0 - std::lround (knob * 8192.0 / 127.0)) / 16383.0 * 127.0);
    return knob;
}

std::string rowDisagreement (const Tracker& t, const emulation::EmulatedKiv& kiv, int r, bool knobs)
{
    const auto chain = kiv.chainRows();
    const auto at = "row " + std::to_string (r) + ": ";
    const auto settings = kiv.row (r);
    // A chain steps at its leader's length, learned for the chain as a whole.
    const bool chained = std::find (chain.begin(), chain.end(), r) != chain.end();
    const int64_t learned = t.learnedPeriod (chained ? 3 : r - 1);
    const int plays = chained ? kiv.row (chain.front()).pulsesPerStep : settings.pulsesPerStep;
    if (learned != plays)
        return at + "learned " + std::to_string (learned) + " pulses a step, the KIV plays " + std::to_string (plays);
    if (! knobs)
        return {};

    const int lo = std::min (settings.first, settings.last), hi = std::max (settings.first, settings.last);
    const auto heard = t.heardRow (r - 1);
    for (int s = lo; s <= hi; ++s)
    {
        if (! settings.steps[(size_t) s - 1])
            continue;
        const float v = heard.value[(size_t) s - 1];
        const int knob = shownKnob (settings.sound, kiv.knob (r, s));
        if (v < 0.0f || std::abs ((int) std::lround (v * 127.0f) - knob) > knobTolerance (settings.sound))
            return at + "step " + std::to_string (s) + " shows "
                + (v < 0.0f ? std::string ("nothing") : std::to_string (std::lround (v * 127.0f))) + ", the knob is at "
                + std::to_string (knob);
    }
    return {};
}

std::string panelDisagreement (const Tracker& t, const emulation::EmulatedKiv& kiv, bool knobs, double waitMs)
{
    for (int r = 1; r <= 3; ++r)
        if (auto problem = rowDisagreement (t, kiv, r, knobs); ! problem.empty())
            return problem;

    // The playheads, read while no clock pulse is under way: the KIV has played every pulse
    // we booked. It counts them as we do since our last Start; after a time without our
    // clock it counts fewer, a steady number fewer, the least of which is seen once it
    // has played one more.
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    int64_t fewest = -1, firstPulses = -1;
    for (const double until = now() + waitMs; now() < until;)
    {
        const auto count = t.ring.count();
        const auto pulses = kiv.pulsesSinceStart();
        std::array<int, 3> device {}, plugin {};
        for (int r = 1; r <= 3; ++r)
        {
            const auto play = kiv.play (r);
            device[(size_t) r - 1] = play.playing ? play.currentStep : 0; // a row played once plays none after
            plugin[(size_t) r - 1] = t.playheadStep (r - 1);
        }
        ClockStamp newest;
        const bool quiet = t.ring.newestStamp (newest) && count == t.ring.count() && pulses == kiv.pulsesSinceStart();
        const int64_t fewer = newest.tick + 1 - pulses;
        firstPulses = firstPulses < 0 ? pulses : firstPulses;
        fewest = fewest < 0 ? fewer : std::min (fewest, fewer);
        if (quiet && pulses > 0 && (fewer == 0 || (fewer == fewest && pulses > firstPulses)))
        {
            for (int r = 1; r <= 3; ++r)
                if (device[(size_t) r - 1] != plugin[(size_t) r - 1])
                    return "row " + std::to_string (r) + ": playhead on step " + std::to_string (plugin[(size_t) r - 1])
                        + ", the KIV on " + std::to_string (device[(size_t) r - 1]);
            return {};
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    return "the KIV and the clock never stood still long enough to compare the playheads";
}
} // namespace kiv::test
