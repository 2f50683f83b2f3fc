// Closes a port whose device has vanished and reopens it when a device of the same
// name is back, so that pulling and replugging a MIDI interface needs no user action.

#include "core/PluginProcessor.h"

namespace
{
constexpr double scanIntervalMs = 2000.0;
} // namespace

void KIVRemoteProcessor::runPortWatch (double now)
{
    if (now < nextPortScanAt)
        return;

    nextPortScanAt = now + scanIntervalMs;

    if (outPortName.isEmpty())
    {
        outMissing = false;
    }
    else
    {
        outMissing = ! MidiLink::outputNames().contains (outPortName);

        if (outMissing && link.outputOpen)
            link.closeOutput();
        else if (! outMissing && ! link.outputOpen)
            link.openOutput (outPortName);
    }

    if (inPortName.isEmpty())
    {
        inMissing = false;
    }
    else
    {
        inMissing = ! MidiLink::inputNames().contains (inPortName);

        if (inMissing && link.inputOpen)
            link.closeInput();
        else if (! inMissing && ! link.inputOpen)
            link.openInput (inPortName);
    }
}
