#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kiv
{
/** Where the per-user files live. Pure apart from reading the environment and, for
    moveSettingsFromOldPlace, the file system; message thread (the processor's and the
    Standalone's constructors).

    Linux keeps a user's settings under $XDG_CONFIG_HOME (~/.config when it is unset, or
    not an absolute path, as the XDG base directory rules say); macOS under
    ~/Library/Application Support. Both files go into one "KIV Remote" folder there, so
    resetting everything is removing one folder.
*/

/** The folder that holds the plug-in's per-user settings file, "KIV Remote". */
juce::File userSettingsFolder();

/** The Standalone app's own settings (its window, JUCE's device choices), beside the
    plug-in's file in the same folder but under a name of its own, "Standalone.settings":
    the two are different files with different keys. */
juce::PropertiesFile::Options standaloneSettingsFileOptions();

/** Linux: moves a settings file left where versions before 1.0.1 kept it
    (~/KIV Remote/KIV Remote.settings) to `file`, when `file` does not exist yet, and
    removes the old folder once empty, so the ports and defaults a musician already
    remembered are read from the new place from then on. A file already at the new place
    wins and the old one is left alone. Does nothing elsewhere. */
void moveSettingsFromOldPlace (const juce::File& file);

/** Linux: moves the Standalone's file from where JUCE's own app kept it
    (~/.config/KIV Remote.settings: its window, its last state) to where
    standaloneSettingsFileOptions() puts it, when nothing is there yet. Does nothing
    elsewhere. */
void moveStandaloneSettingsFromOldPlace();
} // namespace kiv
