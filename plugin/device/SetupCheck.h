#pragma once

#include "device/RemoteChannel.h"
#include "device/DeviceFacts.h"

#include <array>
#include <string>

namespace kiv
{
/** The state of one checklist or footer light. */
enum class SetupLight
{
    Idle = 0,     // not decided yet, waiting, or not applicable
    Good = 1,     // this step is fine
    Warn = 2,     // the user must act
    Bad = 3,      // the KIV runs on its own clock
    Unplugged = 4 // the chosen port's device is not connected
};

/** One line of the setup checklist: a light and a sentence (UTF-8). */
struct SetupLine
{
    SetupLight light = SetupLight::Idle;
    bool dim = false; // the step does not apply yet; drawn faded
    std::string text;

    bool operator== (const SetupLine& other) const
    {
        return light == other.light && dim == other.dim && text == other.text;
    }
    bool operator!= (const SetupLine& other) const { return ! (*this == other); }
};

/** The four checklist lines, in the order the page shows them. */
struct SetupCheck
{
    SetupLine sendPort, listenPort, answers, followsClock;

    bool operator== (const SetupCheck& other) const
    {
        return sendPort == other.sendPort && listenPort == other.listenPort && answers == other.answers
            && followsClock == other.followsClock;
    }
    bool operator!= (const SetupCheck& other) const { return ! (*this == other); }
};

/** A snapshot of everything the checklist is judged from, gathered on the message thread. */
struct SetupInput
{
    std::string outName;     // chosen output port name, empty when none
    std::string inName;      // chosen input port name, empty when none
    bool outMissing = false; // the output's device is not connected
    bool outOpen = false;
    bool outBusy = false; // another KIV Remote in this process sends to the output
    bool inMissing = false;
    bool inOpen = false;
    bool playing = false;  // the host plays and the audio callback is alive
    bool answered = false; // the KIV has been heard
    bool arriving = false; // ... and its last message is recent
    bool silent = false;   // the cable check found nothing arriving
    bool ownClock = false; // the cable check found the KIV on its own clock
    FollowVerdict followVerdict = FollowVerdict::Unknown;
    bool pluginClock = true;      // the plug-in (not the host) sends the clock
    bool settingsIgnored = false; // the KIV plays other settings than it was sent
    int kivChannel = 0;           // ... and takes them on this channel, not ours (0: not known)
    int remoteChannel = defaultRemoteChannel; // the channel the plug-in sends the settings on
    std::array<int, 3> rowChannel {};         // each row's MIDI CH, 0 while it keeps the KIV's
    std::string host;             // the host as JUCE names it (see HostTexts), empty when unknown
};

/** The line for one port; whenEmpty is shown while no port is chosen. */
SetupLine portLine (const std::string& name, bool missing, bool open, const char* whenEmpty);

/** Judges the whole checklist. Pure: the same facts always give the same lines. */
SetupCheck checkSetup (const SetupInput& in);
} // namespace kiv
