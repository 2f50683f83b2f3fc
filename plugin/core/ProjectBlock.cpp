// The project's copy of the plug-in: every parameter, the ports, the clock settings,
// the editor size and the rows' pre-chain values, as JUCE's binary-wrapped XML.
// Plain values in, plain values out: the processor decides what to apply and when.

#include "core/ProjectBlock.h"
#include "core/ParseNumber.h"
#include "core/XmlGuard.h"
#include "device/DeviceFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>


namespace kiv
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"
const char* const rootTag = "KIVRemote";

int elementsIn (const juce::XmlElement& e)
{
    int count = 1;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            count += elementsIn (*child); // depth is limited by the guard
    return count;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    // A length that claims more than the block holds means the project was cut short;
    // JUCE's lenient parser would accept the first half of it and load half a project.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0 || length > sizeInBytes - 8)
        return {};

    // Only a document JUCE's reader takes whole and safely reaches it: a damaged or
    // shared project must neither hang the host nor load in part.
    const auto elements = plainXmlElementCount (bytes + 8, (size_t) length);
    if (! elements)
        return {};

    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (bytes + 8, length));
    if (xml == nullptr || elementsIn (*xml) != *elements)
        return {};
    return xml;
}

int intAttribute (const juce::XmlElement& e, const char* name, int missing)
{
    return e.hasAttribute (name) ? parseLeadingInt (e.getStringAttribute (name)) : missing;
}
} // namespace

//==============================================================================
std::optional<ProjectBlock> readProjectBlock (const void* data, int sizeInBytes)
{
    const auto xml = unwrap (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    ProjectBlock block;
    for (auto* e : xml->getChildIterator())
    {
        if (e->getTagName().equalsIgnoreCase ("P"))
            block.values.emplace_back (e->getStringAttribute ("id"), parseLeadingInt (e->getStringAttribute ("v")));
    }

    // Rows without an element stay unsaved; a later element for a row wins.
    for (auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("BeforeChain") || ! e->hasAttribute ("row"))
            continue;
        const int row = parseLeadingInt (e->getStringAttribute ("row"));
        if (row < 1 || row > 3)
            continue;
        // A record that holds only a direction (a chain leader's) names no channel or
        // sound; any other record keeps them, as records always did before directions.
        auto& before = block.beforeChain[(size_t) (row - 1)];
        before = {};
        const bool hasMode = e->hasAttribute ("mode");
        before.saved = ! hasMode || e->hasAttribute ("chan") || e->hasAttribute ("event");
        if (before.saved)
        {
            before.chan = juce::jlimit (0, 16, intAttribute (*e, "chan", 0));
            before.event = juce::jlimit (0, 48, intAttribute (*e, "event", 0));
        }
        // A direction that is no row direction of a row outside a chain is dropped: the
        // row then comes back Forward, as before directions were kept.
        const int mode = hasMode ? parseLeadingInt (e->getStringAttribute ("mode")) : BeforeChain::noDirection;
        if (mode >= KeepDirection && mode <= NoteStepLast && mode != ChainDirection)
            before.direction = mode;
    }

    // A damaged or foreign project must not stall the clock: the offset gets the same
    // limits as the per-user settings file, and only an exact 1 hands the clock to the host.
    block.clockSource = clockSourceFromStored (intAttribute (*xml, "clockSource", 0));
    // An offset that is not a plain number reads as missing, one out of range is limited.
    const auto offset = xml->hasAttribute ("clockOffset") ? parseDouble (xml->getStringAttribute ("clockOffset"))
                                                           : std::nullopt;
    block.clockOffset = offset
        ? static_cast<float> (juce::jlimit ((double) minClockOffsetMs, (double) maxClockOffsetMs, *offset))
        : (float) defaultClockOffsetMs;
    if (xml->hasAttribute ("editorWidth"))
        block.editorWidth = intAttribute (*xml, "editorWidth", 0);
    block.widthBeforeFit = intAttribute (*xml, "widthBeforeFit", 0);

    block.outPort = xml->getStringAttribute ("outPort");
    block.inPort = xml->getStringAttribute ("inPort");
    return block;
}

void writeProjectBlock (const ProjectBlock& block, juce::MemoryBlock& dest)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", "1");
    root.setAttribute ("outPort", block.outPort);
    root.setAttribute ("inPort", block.inPort);
    root.setAttribute ("clockSource", storedClockSource (block.clockSource));
    root.setAttribute ("clockOffset", static_cast<double> (block.clockOffset));
    // Absent stays absent, so that loading the block keeps the editor's current width.
    if (block.editorWidth.has_value())
        root.setAttribute ("editorWidth", *block.editorWidth);
    root.setAttribute ("widthBeforeFit", block.widthBeforeFit);

    for (int r = 1; r <= 3; ++r)
    {
        const auto& before = block.beforeChain[(size_t) (r - 1)];
        if (before.empty())
            continue;
        auto* e = root.createNewChildElement ("BeforeChain");
        e->setAttribute ("row", juce::String (r));
        if (before.saved)
        {
            e->setAttribute ("chan", before.chan);
            e->setAttribute ("event", before.event);
        }
        if (before.keepsDirection())
            e->setAttribute ("mode", before.direction);
    }

    for (const auto& [id, value] : block.values)
    {
        auto* e = root.createNewChildElement ("P");
        e->setAttribute ("id", id);
        e->setAttribute ("v", value);
    }

    dest.reset();
    juce::AudioProcessor::copyXmlToBinary (root, dest);
}
} // namespace kiv
