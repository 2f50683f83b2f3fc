#pragma once

#include "device/Sounds.h"

#include <array>
#include <string>
#include <vector>

namespace kiv
{
/** The 14 direction choices ("Keep KIV setting", "Forward", ...). */
const std::array<const char*, 14>& directionNames();

/** One help sentence per direction choice, same order as directionNames(). */
const std::array<const char*, 14>& modeHelp();

/** The controller's common name, or "" for an unnamed number. Never null. */
const char* ccName (int cc);

/** The 49 sound texts, built afresh on every call. */
std::vector<std::string> eventNames();
} // namespace kiv
