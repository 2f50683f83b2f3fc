#include "core/UserSettingsFile.h"
#include "core/ParseNumber.h"
#include "core/SettingsLocation.h"
#include "core/XmlGuard.h"

namespace kiv
{
namespace
{
// Ours holds a handful of short values; anything near this size is not one of ours.
constexpr size_t maxFileBytes = 1 << 20;

// JUCE reads the first 8 KiB of the file on its own to look at the root's name, and
// walks that piece as UTF-8 text: a character cut at its end carries the walk past it.
constexpr size_t firstLookBytes = 8192;

// Every value this plug-in stores is written by JUCE as <VALUE name="…" val="…"/>. The
// other shapes JUCE accepts are where it fails:
// - a VALUE holding an element: JUCE reads the element back as one line of text, and its
//   one-line writer dereferences a null line ending for some shapes (an element after
//   text, holding elements of its own), which crashes every instance that opens the file;
// - a value that begins with '<': JUCE hands each value to its XML reader when it saves
//   and stores a document as an element inside the VALUE, the shape above, for the next
//   instance to open; and that text reaches JUCE's reader without passing our guard.
// Text inside a VALUE without elements is read as plain text, and is let through.
bool isValueWeWrite (const juce::XmlElement& value)
{
    for (auto* child : value.getChildIterator())
        if (! child->isTextElement())
            return false;
    const auto text = value.getNumChildElements() > 0 ? value.getAllSubText() : value.getStringAttribute ("val");
    return ! text.trimStart().startsWithChar ('<');
}

bool fileIsReadable (const juce::File& file)
{
    if (file.isDirectory() || file.getSize() > (juce::int64) maxFileBytes)
        return false;
    juce::MemoryBlock bytes;
    return file.loadFileAsData (bytes) && isReadableSettingsFile (bytes.getData(), bytes.getSize());
}
} // namespace

bool isReadableSettingsFile (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes > maxFileBytes)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    if (sizeInBytes > firstLookBytes && (static_cast<unsigned char> (bytes[firstLookBytes]) & 0xc0) == 0x80)
        return false;
    if (! plainXmlElementCount (bytes, sizeInBytes))
        return false;

    // A document of another kind would be read as empty and then overwritten by the
    // next save: that is a file we do not understand, so it is left alone instead.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes, (int) sizeInBytes));
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return false;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (! isValueWeWrite (*value))
            return false;
    return true;
}

juce::PropertiesFile::Options UserSettingsFile::fileOptions() { return userSettingsFileOptions(); }

UserSettingsFile::UserSettingsFile()
{
    auto options = fileOptions();
    const auto file = options.getDefaultFile();
    moveSettingsFromOldPlace (file);
    readable = ! file.exists() || fileIsReadable (file);
    if (! readable)
        options.doNotSave = true;
    // A PropertiesFile on no file at all reads nothing and never saves.
    props = std::make_unique<juce::PropertiesFile> (readable ? file : juce::File(), options);
}

UserSettings UserSettingsFile::load() const { return readUserSettings (*props); }

void UserSettingsFile::save (const UserSettings& values) { writeUserSettings (*props, values); }

void UserSettingsFile::saveCableCheck (bool on)
{
    props->setValue ("cableCheck", on);
    props->saveIfNeeded();
}

double UserSettingsFile::scale (double missing) const
{
    const auto stored = props->containsKey ("scale") ? parseDouble (props->getValue ("scale")) : std::nullopt;
    return stored.value_or (missing);
}

void UserSettingsFile::setScale (double scale) { props->setValue ("scale", scale); }

void UserSettingsFile::forgetScale() { props->removeValue ("scale"); }

void UserSettingsFile::flush() { props->saveIfNeeded(); }
} // namespace kiv
