#include "core/SettingsLocation.h"

namespace kiv
{
namespace
{
const char* const folderName = "KIV Remote";

juce::File settingsBase()
{
   #if JUCE_MAC
    return juce::File ("~/Library/Application Support");
   #elif JUCE_LINUX || JUCE_BSD
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    return juce::File::isAbsolutePath (configured) ? juce::File (configured) : juce::File ("~/.config");
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}
} // namespace

juce::File userSettingsFolder() { return settingsBase().getChildFile (folderName); }

juce::PropertiesFile::Options standaloneSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Standalone";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // An absolute folder is taken as it is on every system (PropertiesFile::Options
    // joins it to the user's folder with File::getChildFile).
    options.folderName = userSettingsFolder().getFullPathName();
    return options;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** Moves `old` to `file` when `file` does not exist yet; false when nothing was moved. */
bool moveOnce (const juce::File& old, const juce::File& file)
{
    if (file.exists() || ! old.existsAsFile() || old == file)
        return false;
    return file.getParentDirectory().createDirectory() && old.moveFileTo (file);
}
} // namespace
#endif

void moveSettingsFromOldPlace (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto oldFolder = juce::File ("~").getChildFile (folderName);
    // Removes the folder only when nothing else is left in it.
    if (moveOnce (oldFolder.getChildFile ("KIV Remote.settings"), file))
        oldFolder.deleteFile();
   #else
    juce::ignoreUnused (file);
   #endif
}

void moveStandaloneSettingsFromOldPlace()
{
   #if JUCE_LINUX || JUCE_BSD
    moveOnce (juce::File ("~/.config/KIV Remote.settings"), standaloneSettingsFileOptions().getDefaultFile());
   #endif
}
} // namespace kiv
