// The studio's own settings, shared by every instance through one per-user file: the
// ports leading to the KIV, who sends clock, the clock offset, the remote channel and
// the cable check. A project overrides the ports and clock when it loads.

#include "core/ParseInt.h"
#include "core/PluginProcessor.h"

juce::PropertiesFile::Options KIVRemoteProcessor::defaultsFileOptions()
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
int storedInt (juce::PropertiesFile& file, const char* key, int missing)
{
    return file.containsKey (key) ? kiv::parseLeadingInt (file.getValue (key)) : missing;
}
} // namespace

void KIVRemoteProcessor::loadDefaults()
{
    props = std::make_unique<juce::PropertiesFile> (defaultsFileOptions());

    cableCheck = props->getBoolValue ("cableCheck", true);
    outPortName = props->getValue ("outPort");
    inPortName = props->getValue ("inPort");
    clockSource.store (storedInt (*props, "clockSource", 0) == 1 ? 1 : 0);
    clockOffset.store (static_cast<float> (juce::jlimit (-30, 100, storedInt (*props, "clockOffset", 0))));

    const int channel = juce::jlimit (1, 16, storedInt (*props, "remoteChannel", 16));
    if (channel != remoteCh->get())
        setPlainNotifying (remoteCh, channel);
}

void KIVRemoteProcessor::saveAsDefaults()
{
    if (props == nullptr)
        return;

    props->setValue ("outPort", outPortName);
    props->setValue ("inPort", inPortName);
    props->setValue ("clockSource", clockSource.load());
    props->setValue ("clockOffset", juce::roundToInt (clockOffset.load()));
    props->setValue ("remoteChannel", remoteCh->get());
    props->saveIfNeeded();
}
