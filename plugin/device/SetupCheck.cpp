#include "device/SetupCheck.h"
#include "device/DeviceFacts.h"
#include "device/HostTexts.h"

#include <vector>

namespace kiv
{
SetupLine portLine (const std::string& name, bool missing, bool open, const char* whenEmpty)
{
    // An empty name is the first-use state, not a fault, so it stays Idle.
    if (name.empty())
        return { SetupLight::Idle, false, whenEmpty != nullptr ? whenEmpty : "" };

    if (missing)
        return { SetupLight::Unplugged, false, name + " is unplugged. Plug it back in, it reconnects by itself." };

    if (! open)
        return { SetupLight::Warn, false, "Can't open " + name + ". Press RESCAN and pick it again." };

    return { SetupLight::Good, false, name + " is open." };
}

namespace
{
SetupLine answersLine (const SetupInput& in, const HostTexts& host, bool portsGood)
{
    if (! portsGood)
        return { SetupLight::Idle, true, "Needs both ports first." };

    // Silence is judged first: a message still under 3 s old must not hide a pulled cable.
    if (in.silent)
        return { SetupLight::Warn, false, "Nothing arrives. Is the KIV on, are both cables in, does it show EtC?" };

    if (in.arriving)
        return { SetupLight::Good, false, "Data is arriving from the KIV." };

    if (in.answered)
        return { SetupLight::Good, false, "The KIV answered. Press play to check again." };

    if (in.playing)
        return { SetupLight::Idle, false, "Listening... the KIV must be on and show EtC." };

    return { SetupLight::Idle, false, host.pressPlay };
}

SetupLine followsClockLine (const SetupInput& in, const HostTexts& host, bool answersGood)
{
    if (! in.pluginClock)
        return { SetupLight::Idle, true, host.notChecked };

    if (! answersGood)
        return { SetupLight::Idle, true, "Checked a few seconds after the KIV answers." };

    // The tracker's verdict is stale once the transport stops, so it only counts while playing;
    // the cable check's own-clock flag is kept until it clears itself.
    if (in.ownClock || (in.followVerdict == FollowVerdict::OwnClock && in.playing))
        return { SetupLight::Bad, false,
                 "It runs on its own clock. Check the cable into its MIDI IN, and that it shows EtC." };

    if (in.followVerdict == FollowVerdict::Follows)
        return { SetupLight::Good, false, host.lockedToTempo };

    if (in.playing)
        return { SetupLight::Idle, false, "Checking... this takes a few seconds." };

    return { SetupLight::Idle, false, host.pressPlay };
}
} // namespace

namespace
{
/** "Row 2 is" or "Rows 1 and 3 are": the rows whose MIDI CH is the remote channel;
    empty when none is. */
std::string rowsOnRemoteChannel (const SetupInput& in)
{
    std::vector<int> rows;
    for (int r = 1; r <= 3; ++r)
        if (in.rowChannel[(size_t) (r - 1)] == in.remoteChannel)
            rows.push_back (r);

    if (rows.empty())
        return {};
    if (rows.size() == 1)
        return "Row " + std::to_string (rows[0]) + " is";

    std::string list;
    for (size_t i = 0; i < rows.size(); ++i)
        list += (i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + std::to_string (rows[i]);
    return "Rows " + list + " are";
}
} // namespace

SetupCheck checkSetup (const SetupInput& in)
{
    SetupCheck c;
    c.sendPort = portLine (in.outName, in.outMissing, in.outOpen, "Pick the port wired to the KIV's MIDI IN, above.");
    // Held back on purpose, not failing: RESCAN would not help, the other instance letting go does.
    if (in.outBusy && c.sendPort.light == SetupLight::Warn)
        c.sendPort.text = "Another KIV Remote sends to " + in.outName + ". This one waits its turn.";
    c.listenPort = portLine (in.inName, in.inMissing, in.inOpen, "Pick the port wired to the KIV's MIDI OUT, above.");

    const bool portsGood = c.sendPort.light == SetupLight::Good && c.listenPort.light == SetupLight::Good;

    // The port works and the clock gets through; what is sent on it is not taken. The
    // later lines still hold, so they are judged on the port as it is.
    // When it was heard taking them on another channel, it is ours that moved away.
    if (in.settingsIgnored && c.sendPort.light == SetupLight::Good)
    {
        const auto channel = std::to_string (in.remoteChannel);
        c.sendPort = { SetupLight::Warn, false,
                       in.kivChannel != 0
                           ? "The KIV ignores channel " + channel + ". Set REMOTE CHANNEL back to "
                                 + std::to_string (in.kivChannel) + ", above."
                           : "The KIV ignores what is sent. Set REMOTE CHANNEL " + channel + " on the KIV itself." };
    }
    // A row playing on the remote channel plays into the KIV's settings channel: the
    // port works, the setup does not.
    if (c.sendPort.light == SetupLight::Good)
        if (const auto rows = rowsOnRemoteChannel (in); ! rows.empty())
        {
            const bool several = rows.rfind ("Rows", 0) == 0;
            c.sendPort = { SetupLight::Warn, false,
                           rows + " on MIDI CH " + std::to_string (in.remoteChannel) + ", the remote channel. "
                               + (several ? "Give them others." : "Give it another one.") };
        }

    const auto host = hostTexts (in.host);
    c.answers = answersLine (in, host, portsGood);
    c.followsClock = followsClockLine (in, host, c.answers.light == SetupLight::Good);
    return c;
}
} // namespace kiv
