#pragma once

#include "device/SetupCheck.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace ui
{
/** What the front panel's footer is made from, gathered on the message thread. Kept
    free of any component so the texts and lights can be checked case by case. */
struct FooterFacts
{
    juce::String openOut, openIn;          ///< names of the ports open now, empty when closed
    int clockSource = 0;                   ///< 0 the plug-in sends clock, 1 the host
    int chain = 0;                         ///< index of the chain parameter
    int first[3] { 1, 1, 1 }, last[3] { 16, 16, 16 };
    int pending = 0;                       ///< messages still queued for the device

    juce::String outPortName, inPortName;  ///< the chosen ports
    bool outMissing = false, inMissing = false;
    bool outputOpen = false, inputOpen = false;
    bool silent = false, heard = false, ownClock = false;
};

/** Whether a footer line fits the room left of the lights. */
using LineFits = std::function<bool (const juce::String&)>;

/** The normal footer line: open ports, clock source, the rows (joined ones as one
    entry) and, while the queue drains, how many messages are left.

    With `fits`, port names too long for the room are cut short with an ellipsis, the
    longer one first, so the clock and the rows stay in view and nothing runs into the
    lights. */
juce::String statusLine (const FooterFacts& f, const LineFits& fits = {});

/** The footer's alarm, or "" when nothing needs the user's attention. A port name too
    long for `fits` is cut short with an ellipsis. */
juce::String alertLine (const FooterFacts& f, const LineFits& fits = {});

/** State 0..4 of the TO KIV and FROM KIV lights: 0 nothing heard yet, 1 heard,
    2 silent, 3 port not usable, 4 (TO KIV only) the KIV runs on its own clock. */
int toLightState (const FooterFacts& f);
int fromLightState (const FooterFacts& f);

/** How a footer light state is drawn; states outside 0..4 are limited to it. */
kiv::SetupLight footerLight (int state);
} // namespace ui
