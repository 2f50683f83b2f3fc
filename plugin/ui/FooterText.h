#pragma once

#include "core/FooterFacts.h"
#include "device/SetupCheck.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace kiv::ui
{
using kiv::FooterFacts;

/** Whether a footer line fits the room left of the lights. */
using LineFits = std::function<bool (const juce::String&)>;

/** The normal footer line: open ports, clock source, the rows (joined ones as one
    entry) and, while the queue drains, how many messages are left, else while the clock
    is stopped that the knobs shown are the ones last heard.

    With `fits`, port names too long for the room are cut short with an ellipsis, the
    longer one first, so the clock and the rows stay in view and nothing runs into the
    lights. */
juce::String statusLine (const FooterFacts& f, const LineFits& fits = {});

/** The footer's alarm, or "" when nothing needs the user's attention. A port name too
    long for `fits` is cut short with an ellipsis. */
juce::String alertLine (const FooterFacts& f, const LineFits& fits = {});

/** State 0..4 of the TO KIV and FROM KIV lights: 0 nothing heard yet, 1 heard,
    2 silent (TO KIV also: its settings are ignored), 3 port not usable, 4 (TO KIV only)
    the KIV runs on its own clock. */
int toLightState (const FooterFacts& f);
int fromLightState (const FooterFacts& f);

/** How a footer light state is drawn; states outside 0..4 are limited to it. */
kiv::SetupLight footerLight (int state);
} // namespace kiv::ui
