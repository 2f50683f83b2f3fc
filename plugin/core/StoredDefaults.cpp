/*
 * Keeps the per-user settings in one PropertiesFile per instance, leaving the layout of the
 * defaults to the UserDefaults helpers.
 */
#include "core/StoredDefaults.h"

namespace kiv
{
juce::PropertiesFile::Options StoredDefaults::fileOptions() { return userDefaultsFileOptions(); }

StoredDefaults::StoredDefaults() : props (std::make_unique<juce::PropertiesFile> (fileOptions())) {}

UserDefaults StoredDefaults::load() const { return readUserDefaults (*props); }

void StoredDefaults::saveAsDefaults (const UserDefaults& values) { writeUserDefaults (*props, values); }

void StoredDefaults::saveCableCheck (bool on)
{
    props->setValue ("cableCheck", on);
    props->saveIfNeeded();
}

// Returns `missing` while no scale is stored, as after forgetScale().
double StoredDefaults::scale (double missing) const { return props->getDoubleValue ("scale", missing); }

// Changes the value in memory without asking for a save; flush() writes it out at once.
void StoredDefaults::setScale (double scale) { props->setValue ("scale", scale); }

void StoredDefaults::forgetScale() { props->removeValue ("scale"); }

void StoredDefaults::flush() { props->saveIfNeeded(); }
} // namespace kiv
