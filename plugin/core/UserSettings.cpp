// The per-user settings file, read and written as plain values. A project overrides
// the ports and clock when it loads; this file only says how a new instance starts.

#include "core/UserSettings.h"
#include "core/ParseNumber.h"
#include "core/SettingsLocation.h"

namespace kiv
{
juce::PropertiesFile::Options userSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KIV Remote";
    options.filenameSuffix = "settings";
    // An absolute folder, taken as it is (see SettingsLocation): on Linux under
    // $XDG_CONFIG_HOME, not a folder of its own in the home folder.
    options.folderName = userSettingsFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

namespace
{
int storedInt (const juce::PropertiesFile& file, const char* key, int missing)
{
    return file.containsKey (key) ? parseLeadingInt (file.getValue (key)) : missing;
}

// When it saves, JUCE hands every value to its XML reader to see whether it holds a
// document, and stores it as one when it does. A port name that begins with '<' (a
// shared project can carry any name) could hang that reader or come back changed, so
// such a name is not stored at all: the next instance starts without that port.
void setName (juce::PropertiesFile& file, const char* key, const juce::String& name)
{
    if (name.trimStart().startsWithChar ('<'))
        file.removeValue (key);
    else
        file.setValue (key, name);
}
} // namespace

UserSettings readUserSettings (const juce::PropertiesFile& file)
{
    const UserSettings missing;
    UserSettings d;
    d.cableCheck = storedInt (file, "cableCheck", missing.cableCheck ? 1 : 0) != 0;
    d.outPort = file.getValue ("outPort");
    d.inPort = file.getValue ("inPort");
    d.clockSource = clockSourceFromStored (storedInt (file, "clockSource", 0));
    d.clockOffset =
        juce::jlimit (minClockOffsetMs, maxClockOffsetMs, storedInt (file, "clockOffset", missing.clockOffset));
    d.remoteChannel =
        juce::jlimit (minRemoteChannel, maxRemoteChannel, storedInt (file, "remoteChannel", missing.remoteChannel));
    return d;
}

void writeUserSettings (juce::PropertiesFile& file, const UserSettings& settings)
{
    setName (file, "outPort", settings.outPort);
    setName (file, "inPort", settings.inPort);
    file.setValue ("clockSource", storedClockSource (settings.clockSource));
    file.setValue ("clockOffset", settings.clockOffset);
    file.setValue ("remoteChannel", settings.remoteChannel);
    file.saveIfNeeded();
}
} // namespace kiv
