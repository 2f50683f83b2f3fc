#pragma once

#include "device/SetupCheck.h"

#include <juce_core/juce_core.h>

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

/** The normal footer line: open ports, clock source, the rows (joined ones as one
    entry) and, while the queue drains, how many messages are left. */
juce::String statusLine (const FooterFacts& f);

/** The footer's alarm, or "" when nothing needs the user's attention. */
juce::String alertLine (const FooterFacts& f);

/** State 0..4 of the TO KIV and FROM KIV lights: 0 nothing heard yet, 1 heard,
    2 silent, 3 port not usable, 4 (TO KIV only) the KIV runs on its own clock. */
int toLightState (const FooterFacts& f);
int fromLightState (const FooterFacts& f);

/** How a footer light state is drawn; states outside 0..4 are limited to it. */
kiv::SetupLight footerLight (int state);
} // namespace ui
