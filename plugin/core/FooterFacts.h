#pragma once

#include "device/RemoteChannel.h"
#include "device/DeviceFacts.h"

#include <juce_core/juce_core.h>

namespace kiv
{
/** What the front panel's footer is made from, gathered on the message thread. Kept
    free of any component so the texts and lights can be checked case by case. */
struct FooterFacts
{
    juce::String openOut, openIn; ///< names of the ports open now, empty when closed
    ClockSource clockSource = ClockSource::Plugin;
    juce::String host; ///< the host as JUCE names it (see HostTexts)
    int chain = 0;     ///< index of the chain parameter
    int first[3] { 1, 1, 1 }, last[3] { 16, 16, 16 };
    int pending = 0; ///< messages still queued for the device

    juce::String outPortName, inPortName; ///< the chosen ports
    bool outMissing = false, inMissing = false;
    bool outputOpen = false, inputOpen = false;
    bool outBusy = false; ///< another KIV Remote in this process sends to the output
    bool silent = false, heard = false, ownClock = false;
    bool settingsIgnored = false; ///< the KIV plays other settings than it was sent
    int kivChannel = 0;          ///< ... and takes them on this channel, not ours (0: not known)
    int remoteChannel = defaultRemoteChannel; ///< the channel the plug-in sends the settings on
    bool knobsLastHeard = false; ///< the clock is stopped and the rows show knobs heard before
};
} // namespace kiv
