#pragma once

#include "core/Parameters.h"

namespace demo
{
/** The rows as a user would set them up in the editor, to go with the emulated KIV's
    showcase rows (emulation/ShowcaseRows.h): row 1 notes over two octaves with a muted
    step, row 2 the filter cutoff bouncing, row 3 pitch bend walking backwards over
    steps 5 to 12 with a muted step. Each row then answers with a sound of its own, so
    the plug-in can tell them apart. The demo and the system test use it. */
void setUpShowcaseSettings (kiv::Parameters& parameters);
} // namespace demo
