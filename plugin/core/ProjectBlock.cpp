// The project's copy of the plug-in: every parameter, the ports, the clock settings,
// the editor size and the rows' pre-chain values, as JUCE's binary-wrapped XML.

#include "core/ProjectBlock.h"

#include "core/ClockSettings.h"
#include "core/ParseInt.h"
#include "device/DeviceFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

namespace kiv
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

// Our document is two levels deep. A damaged or hostile blob nested thousands of
// levels deep would overflow the stack of the recursive XML parser, so refuse it
// before parsing.
constexpr int maxNesting = 64;

bool nestingWithinLimit (const juce::String& text)
{
    int depth = 0;
    auto p = text.getCharPointer();
    juce::juce_wchar previous = 0;
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c == '<')
        {
            const auto next = *p;
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!')
                if (++depth > maxNesting)
                    return false;
        }
        else if (c == '>' && previous == '/')
        {
            --depth;
        }
        previous = c;
    }
    return true;
}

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

    // JUCE's XML reader walks UTF-8 a character at a time; a damaged multi-byte sequence
    // at the end of the text would carry it past the terminator. Our documents are
    // always valid UTF-8, so anything else is not one of ours.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, length))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, length);
    if (! nestingWithinLimit (text))
        return {};

    return juce::XmlDocument::parse (text);
}

int intAttribute (const juce::XmlElement& e, const char* name, int missing)
{
    return e.hasAttribute (name) ? parseLeadingInt (e.getStringAttribute (name)) : missing;
}
} // namespace


std::optional<ProjectBlock> readProjectBlock (const void* data, int sizeInBytes)
{
    const auto xml = unwrap (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("KIVRemote"))
        return std::nullopt;

    ProjectBlock block;
    for (auto* e : xml->getChildIterator())
        if (e->getTagName().equalsIgnoreCase ("P"))
            block.values.emplace_back (e->getStringAttribute ("id"), parseLeadingInt (e->getStringAttribute ("v")));

    for (auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("BeforeChain") || ! e->hasAttribute ("row"))
            continue;
        const int row = parseLeadingInt (e->getStringAttribute ("row"));
        if (row < 1 || row > 3)
            continue;
        block.beforeChain[(size_t) (row - 1)] = { true, juce::jlimit (0, 16, intAttribute (*e, "chan", 0)),
                                                  juce::jlimit (0, 48, intAttribute (*e, "event", 0)) };
    }

    // A damaged or foreign project must not stall the clock: the offset gets the same
    // limits as the stored defaults, and only an exact 1 hands the clock to the host.
    block.clockSource = (int) clockSourceFromStored (intAttribute (*xml, "clockSource", 0));
    const double offset = xml->getDoubleAttribute ("clockOffset", 0.0);
    block.clockOffset = std::isfinite (offset)
                            ? static_cast<float> (juce::jlimit ((double) minClockOffsetMs, (double) maxClockOffsetMs, offset))
                            : 0.0f;
    if (xml->hasAttribute ("editorWidth"))
        block.editorWidth = intAttribute (*xml, "editorWidth", 0);
    block.widthBeforeFit = intAttribute (*xml, "widthBeforeFit", 0);

    block.outPort = xml->getStringAttribute ("outPort");
    block.inPort = xml->getStringAttribute ("inPort");
    return block;
}

void writeProjectBlock (const ProjectBlock& block, juce::MemoryBlock& dest)
{
    juce::XmlElement root ("KIVRemote");
    root.setAttribute ("version", "1");
    root.setAttribute ("outPort", block.outPort);
    root.setAttribute ("inPort", block.inPort);
    root.setAttribute ("clockSource", block.clockSource);
    root.setAttribute ("clockOffset", static_cast<double> (block.clockOffset));
    root.setAttribute ("editorWidth", block.editorWidth.value_or (0));
    root.setAttribute ("widthBeforeFit", block.widthBeforeFit);

    for (int r = 1; r <= 3; ++r)
    {
        const auto& before = block.beforeChain[(size_t) (r - 1)];
        if (! before.saved)
            continue;
        auto* e = root.createNewChildElement ("BeforeChain");
        e->setAttribute ("row", juce::String (r));
        e->setAttribute ("chan", before.chan);
        e->setAttribute ("event", before.event);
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
