#include "midi/MidiService.h"
namespace kiv {
MidiService& MidiService::get() { static struct : MidiService {
  juce::Array<juce::MidiDeviceInfo> outputs() override { return {}; }
  juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
  std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override { return {}; }
  std::unique_ptr<MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; } } s; return s; }
void MidiService::install (MidiService*) {}
}
