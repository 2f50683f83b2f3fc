#pragma once

#include "core/UserDefaults.h"

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace kiv
{
/** The per-user file every instance shares: what new instances start from, kept
    across sessions. A project overrides the ports and clock when it loads.

    Message thread only. Each instance holds its own PropertiesFile on the one file;
    writes go through saveIfNeeded at once, so another instance opened later reads them.
*/
class StoredDefaults
{
public:
    static juce::PropertiesFile::Options fileOptions();

    StoredDefaults();

    UserDefaults load() const;

    /** Writes the ports, clock source and offset and remote channel. */
    void saveAsDefaults (const UserDefaults& values);
    void saveCableCheck (bool on);

    /** The editor's size as a fraction of the design width, shared by every instance. */
    double scale (double missing) const;
    void setScale (double scale);
    void forgetScale();
    void flush();

private:
    std::unique_ptr<juce::PropertiesFile> props;
};
} // namespace kiv
