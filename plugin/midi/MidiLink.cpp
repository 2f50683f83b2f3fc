#include "midi/MidiLink.h"

MidiLink::Sender::Sender (MidiLink& owner) : juce::Thread ("KIV sender"), link (owner) {}
void MidiLink::Sender::run() {}
MidiLink::Clock::Clock (MidiLink& owner) : juce::Thread ("KIV clock"), link (owner) {}
void MidiLink::Clock::run() {}

MidiLink::MidiLink (kiv::Tracker& trackerToUse) : tracker (trackerToUse), sender (*this), clock (*this) {}
MidiLink::~MidiLink() = default;
juce::StringArray MidiLink::outputNames() { return {}; }
juce::StringArray MidiLink::inputNames() { return {}; }
void MidiLink::openOutput (const juce::String&) {}
void MidiLink::openInput (const juce::String&) {}
void MidiLink::closeInput() {}
void MidiLink::closeOutput() {}
void MidiLink::sendNow (const unsigned char*, int) {}
void MidiLink::queue (const std::vector<std::vector<unsigned char>>&) {}
void MidiLink::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) {}
