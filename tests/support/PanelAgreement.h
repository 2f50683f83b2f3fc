#pragma once

#include "device/Tracker.h"
#include "emulation/EmulatedKiv.h"

#include <string>

namespace kiv::test
{
/** How far a knob read back from what the device plays may be off the knob: notes carry
    it in 12 semitones an octave, a bend in 14 bits. */
int knobTolerance (int sound);

/** The knob as the panel shows it, 0..127: a bend up or down only shows the bend, which
    starts from the middle. */
int shownKnob (int sound, int knob);

/** Empty when the plug-in shows row `r` (1..3) of the KIV as it is: its step length, and
    with `knobs` the values of its sounding steps; else the first difference. */
std::string rowDisagreement (const Tracker& tracker, const emulation::EmulatedKiv& kiv, int r, bool knobs);

/** Empty when the plug-in shows the KIV as it is: every row as rowDisagreement says, and
    the playheads, read at a moment when no clock pulse is under way (the KIV has played
    our newest one); else the first difference. Waits up to `waitMs` for such a moment. */
std::string panelDisagreement (const Tracker& tracker, const emulation::EmulatedKiv& kiv, bool knobs,
                               double waitMs = 150.0);
} // namespace kiv::test
