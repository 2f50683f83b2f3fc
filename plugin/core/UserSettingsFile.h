#pragma once

#include "core/UserSettings.h"

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace kiv
{
/** The per-user file every instance shares, holding the UserSettings new instances
    start from, kept across sessions. A project overrides the ports and clock when it
    loads.

    Message thread only. Each instance holds its own PropertiesFile on the one file;
    writes go through saveIfNeeded at once, so another instance opened later reads them.

    A file that is there but not one JUCE's reader takes safely (see
    isReadableSettingsFile) is neither read nor written: the instance starts from the
    built-in defaults, keeps what it is told in memory only, and the file stays as it
    was, for the user to repair or remove.
*/
class UserSettingsFile
{
public:
    static juce::PropertiesFile::Options fileOptions();

    UserSettingsFile();

    /** False when the file exists but was refused, and so was not used. */
    bool fileWasReadable() const noexcept { return readable; }

    UserSettings load() const;

    /** Writes the ports, clock source and offset and remote channel. */
    void save (const UserSettings& values);
    void saveCableCheck (bool on);

    /** The editor's size as a fraction of the design width, shared by every instance;
        `missing` when the file has none or it is not a plain number (parseDouble). */
    double scale (double missing) const;
    void setScale (double scale);
    void forgetScale();
    void flush();

private:
    bool readable = true;
    std::unique_ptr<juce::PropertiesFile> props;
};

/** True when these bytes, the whole of a settings file, may be handed to JUCE's
    PropertiesFile: at most 1 MiB, a plain XML document (plainXmlElementCount) whose
    root is "PROPERTIES", not cut inside a character where JUCE first looks at only its
    first 8 KiB, and every "VALUE" in it of the shape this plug-in writes: no element
    inside it, and a value that does not begin with '<'. Pure; any thread. */
bool isReadableSettingsFile (const void* data, size_t sizeInBytes);
} // namespace kiv
