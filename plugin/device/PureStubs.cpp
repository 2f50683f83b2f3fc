/*
 * Defines encoder, chain, tracker and name-table functions that ignore their inputs or pass them
 * through, and give fixed results. Message lists come back empty, and no tracker state is changed.
 * NameTables.cpp and RowSettings.cpp define some of the same functions, so linking them into one
 * program with these would clash.
 */
#include "device/Chain.h"
#include "device/Encoder.h"
#include "device/Tracker.h"
#include "core/NameTables.h"
namespace kiv {
MessageList Encoder::rowOn (int, bool) const { return {}; }
MessageList Encoder::step (int, int, bool) const { return {}; }
MessageList Encoder::mode (int, int) const { return {}; }
MessageList Encoder::event (int, int) const { return {}; }
MessageList Encoder::first (int, int) const { return {}; }
MessageList Encoder::last (int, int) const { return {}; }
MessageList Encoder::channel (int, int) const { return {}; }
MessageList Encoder::synthSound (int, int) const { return {}; }
unsigned char Encoder::programStatus() const { return 0xC0; }
unsigned char Encoder::controlStatus() const { return 0xB0; }
// The vector is static because the function returns a reference, which must outlive the call.
const std::vector<int>& chainRows (int) { static std::vector<int> e; return e; }
bool inChain (int, int) { return false; }
EuclidPattern euclidPattern (int, int, int, int) { return {}; }
std::array<ChainRowSettings, 3> chainReaction (int, const std::array<ChainRowSettings, 3>& c, std::array<BeforeChain, 3>&) { return c; }
// operator!= negates this, so no two configurations ever count as different.
bool TrackerConfig::operator== (const TrackerConfig&) const { return true; }
Tracker::Tracker() {}
int Tracker::playheadStep (int) { return 0; }
void Tracker::resetRow (int) {}
bool Tracker::newestStamp (ClockStamp&) const { return false; }
void Tracker::bumpGenerations() {}
int stepOffset (int, int64_t, int) { return 0; }
int maxCyclicGap (const bool*, int) { return 0; }
// Holds 14 null pointers, not empty strings; modeNames() and modeHelp() both return this array.
static const std::array<const char*, 14> names {};
const std::array<const char*, 14>& modeNames() { return names; }
const std::array<const char*, 14>& modeHelp() { return names; }
static const std::array<int, 32> ccs {};
const std::array<int, 32>& ccList() { return ccs; }
const char* ccName (int) { return ""; }
std::vector<std::string> eventNames() { return std::vector<std::string> (49, "x"); }
}
