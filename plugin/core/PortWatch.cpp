#include "core/PortWatch.h"

namespace kiv
{
void PortWatch::choose (const juce::String& outName, const juce::String& inName)
{
    out = outName;
    in = inName;
    scanSoon();
}

void PortWatch::chooseOutput (const juce::String& name) { out = name; }

void PortWatch::chooseInput (const juce::String& name) { in = name; }

bool PortWatch::due (const DeviceLink& link, double now)
{
    // Every new piece of news puts the scan off until the burst it belongs to is over.
    const uint32_t changes = link.deviceChanges();
    if (changes != changesSeen)
    {
        changesSeen = changes;
        newsWaiting = true;
        newsSettledAt = now + settleMs;
    }
    return now >= nextScanAt || (newsWaiting && now >= newsSettledAt);
}

bool PortWatch::run (DeviceLink& link, double now)
{
    if (! due (link, now))
        return false;

    // This scan sees everything announced until now; the interval starts again.
    newsWaiting = false;
    nextScanAt = now + scanIntervalMs;

    bool reopened = false;

    if (out.isEmpty())
    {
        outGone = false;
    }
    else
    {
        outGone = ! link.listOutputs().contains (out);

        if (outGone && link.outputOpen())
            link.closeOutput();
        else if (! outGone && ! link.outputOpen())
            link.openOutput (out);
        else if (! outGone && link.outputVanished())
        {
            link.openOutput (out); // a replug between two scans leaves the old port dead
            reopened = true;
        }
    }

    if (in.isEmpty())
    {
        inGone = false;
    }
    else
    {
        inGone = ! link.listInputs().contains (in);

        if (inGone && link.inputOpen())
            link.closeInput();
        else if (! inGone && (! link.inputOpen() || link.inputVanished()))
            link.openInput (in);
    }

    return reopened;
}
} // namespace kiv
