// Everything the device sends back arrives here, on the input port's own thread.

#include "midi/IncomingAnalysis.h"
#include "midi/MidiLink.h"

namespace kiv
{
void MidiLink::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    analyseIncoming (message.getRawData(), message.getRawDataSize(), juce::Time::getMillisecondCounterHiRes());
}

void MidiLink::analyseIncoming (const juce::uint8* data, int size, double now)
{
    if (data == nullptr || size <= 0)
        return;

    // Active Sensing comes from the MIDI interface as much as from the device, so it
    // proves nothing about the device being alive.
    if (isSignOfLife (data, size))
        lastIncoming = now;

    // Whether it follows our clock, which row and step sounded, and the step's knob value.
    analysis.analyse (data, size, now);
}
} // namespace kiv
