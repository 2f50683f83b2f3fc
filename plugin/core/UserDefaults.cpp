// The per-user defaults file, read and written as plain values. A project overrides
// the ports and clock when it loads; this file only says how a new instance starts.

#include "core/UserDefaults.h"
#include "core/ClockSettings.h"
#include "core/ParseInt.h"

namespace kiv
{
juce::PropertiesFile::Options userDefaultsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KIV Remote";
    options.filenameSuffix = "settings";
    options.folderName = "KIV Remote";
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

UserDefaults readUserDefaults (const juce::PropertiesFile& file)
{
    UserDefaults d;
    d.cableCheck = file.getBoolValue ("cableCheck", true);
    d.outPort = file.getValue ("outPort");
    d.inPort = file.getValue ("inPort");
    d.clockSource = clockSourceFromStored (storedInt (file, "clockSource", 0));
    d.clockOffset = juce::jlimit (minClockOffsetMs, maxClockOffsetMs, storedInt (file, "clockOffset", 0));
    d.remoteChannel = juce::jlimit (1, 16, storedInt (file, "remoteChannel", 16));
    return d;
}

void writeUserDefaults (juce::PropertiesFile& file, const UserDefaults& defaults)
{
    setName (file, "outPort", defaults.outPort);
    setName (file, "inPort", defaults.inPort);
    file.setValue ("clockSource", storedClockSource (defaults.clockSource));
    file.setValue ("clockOffset", defaults.clockOffset);
    file.setValue ("remoteChannel", defaults.remoteChannel);
    file.saveIfNeeded();
}
} // namespace kiv
