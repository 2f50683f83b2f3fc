#include "core/StoredDefaults.h"

#include "core/ClockSettings.h"
#include "core/ParseInt.h"

namespace kiv
{
juce::PropertiesFile::Options StoredDefaults::fileOptions()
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
} // namespace

StoredDefaults::StoredDefaults() : props (std::make_unique<juce::PropertiesFile> (fileOptions())) {}

UserDefaults StoredDefaults::load() const
{
    UserDefaults d;
    d.cableCheck = props->getBoolValue ("cableCheck", true);
    d.outPort = props->getValue ("outPort");
    d.inPort = props->getValue ("inPort");
    d.clockSource = (int) clockSourceFromStored (storedInt (*props, "clockSource", 0));
    d.clockOffset = juce::jlimit ((int) minClockOffsetMs, (int) maxClockOffsetMs, storedInt (*props, "clockOffset", 0));
    d.remoteChannel = juce::jlimit (1, 16, storedInt (*props, "remoteChannel", 16));
    return d;
}

void StoredDefaults::saveAsDefaults (const UserDefaults& values)
{
    props->setValue ("outPort", values.outPort);
    props->setValue ("inPort", values.inPort);
    props->setValue ("clockSource", values.clockSource);
    props->setValue ("clockOffset", values.clockOffset);
    props->setValue ("remoteChannel", values.remoteChannel);
    props->saveIfNeeded();
}

void StoredDefaults::saveCableCheck (bool on)
{
    props->setValue ("cableCheck", on);
    props->saveIfNeeded();
}

double StoredDefaults::scale (double missing) const
{
    return props->getDoubleValue ("scale", missing);
}

void StoredDefaults::setScale (double scale)
{
    props->setValue ("scale", scale);
}

void StoredDefaults::flush()
{
    props->saveIfNeeded();
}
} // namespace kiv
