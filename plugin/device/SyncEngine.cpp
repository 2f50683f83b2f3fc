#include "core/PluginProcessor.h"

void KIVRemoteProcessor::tick (double) {}
void KIVRemoteProcessor::sendAll() {}
void KIVRemoteProcessor::cableCheckTick (double) {}
void KIVRemoteProcessor::getStateInformation (juce::MemoryBlock&) {}
void KIVRemoteProcessor::setStateInformation (const void*, int) {}
void KIVRemoteProcessor::chainChanged() {}
void KIVRemoteProcessor::copyFromLeader (const char*) {}
void KIVRemoteProcessor::applyEuclid (int) {}
void KIVRemoteProcessor::pushTrackerConfig() {}
kiv::TrackerConfig KIVRemoteProcessor::currentTrackerConfig() const { return {}; }
double KIVRemoteProcessor::expectedGapMs() const { return -1.0; }
