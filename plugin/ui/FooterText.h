#pragma once

#include "core/FooterFacts.h"
#include "device/SetupCheck.h"

#include <juce_core/juce_core.h>

namespace kiv::ui
{
using kiv::FooterFacts;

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
} // namespace kiv::ui
