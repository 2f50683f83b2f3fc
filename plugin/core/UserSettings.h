#pragma once

#include "core/ClockSettings.h"
#include "device/CableCheck.h"
#include "device/DeviceFacts.h"
#include "device/RemoteChannel.h"

#include <juce_data_structures/juce_data_structures.h>

namespace kiv
{
/** The studio's own settings as plain values, shared by every instance through one
    per-user file (UserSettingsFile): the ports leading to the KIV, who sends clock, the
    clock offset, the remote channel and the cable check. The editor's "scale" lives in
    the same file but is the editor's business. */
struct UserSettings
{
    bool cableCheck = CableCheck::onByDefault;
    juce::String outPort, inPort;
    ClockSource clockSource = ClockSource::Plugin; ///< stored 0 / 1
    int clockOffset = defaultClockOffsetMs;        ///< whole ms, minClockOffsetMs..maxClockOffsetMs when read
    int remoteChannel = defaultRemoteChannel;      ///< minRemoteChannel..maxRemoteChannel when read
};

/** Where the file lives and how it is written: "KIV Remote.settings" in
    userSettingsFolder() (SettingsLocation.h), XML, saved 3 s after an unsaved change. */
juce::PropertiesFile::Options userSettingsFileOptions();

/** The file's settings, missing keys taking the defaults above. Numbers, the cable
    check's 0 / 1 among them, are read like atoi (parseLeadingInt); "clockSource" other
    than exactly 1 counts as 0 (clockSourceFromStored) and the offset and channel are
    limited to their ranges, so a damaged file cannot stall the clock or mute the device. */
UserSettings readUserSettings (const juce::PropertiesFile& file);

/** Sets "outPort", "inPort", "clockSource", "clockOffset" and "remoteChannel", then
    saves the file at once when anything changed. A port name beginning with '<' is not
    stored (its key is removed): JUCE would take it for an XML document. "cableCheck" and "scale" are left as
    they are: the settings page and the editor write those on their own, so one
    instance saving its ports never flips another's cable check. */
void writeUserSettings (juce::PropertiesFile& file, const UserSettings& settings);
} // namespace kiv
