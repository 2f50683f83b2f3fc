#pragma once

#include <array>
#include <string>
#include <vector>

namespace kiv
{
/** The 14 direction choices ("Keep KIV setting", "Forward", ...). */
const std::array<const char*, 14>& modeNames();

/** One help sentence per direction choice, same order as modeNames(). */
const std::array<const char*, 14>& modeHelp();

/** The 32 controller numbers behind sound indexes 17..48. */
const std::array<int, 32>& ccList();

/** The signature of the messages a row with sound `event` plays, as the input analysis
    reads each channel (kind x 256 + controller): 0x100 notes (1..10), 0x300 pitch bend
    (11..13), 0x400 program change (14), 0x200 + the controller (17..48); 0 for the
    device's own sound (0) and for the two that steer row 1 and play nothing (15, 16). */
int soundSignature (int event);

/** The controller's common name, or "" for an unnamed number. Never null. */
const char* ccName (int cc);

/** The 49 sound texts, built afresh on every call. */
std::vector<std::string> eventNames();
} // namespace kiv
