#pragma once

#include "emulation/EmulatedKiv.h"

namespace kiv::emulation
{
/** Rows worth watching, for the demo and for kiv-device: three step lengths against one
    clock (a sixteenth, a thirty-second and an eighth note a step) and knobs that make
    a melody, a sine sweep and a ramp. */
void setUpShowcaseRows (EmulatedKiv& kiv);
} // namespace kiv::emulation
