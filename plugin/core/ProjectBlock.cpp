// The project's copy of the plug-in: every parameter, the ports, the clock settings,
// the editor size and the rows' pre-chain values, as JUCE's binary-wrapped XML.
// Plain values in, plain values out: the processor decides what to apply and when.

#include "core/ProjectBlock.h"
#include "core/ParseInt.h"
#include "device/DeviceFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>

namespace kiv
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"
const char* const rootTag = "KIVRemote";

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

//==============================================================================
// JUCE's XML reader stops quietly when the text runs out inside the root's start tag
// (after `<KIVRemote`, after an attribute, after `name=`) and hands back the root with
// the attributes read so far: a cut-off project would load with every later setting
// at its default and no parameter restored. It does the same at an unquoted value, and
// a hex character reference at the very end of the text makes it read past the
// terminator. So before parsing, the root's start tag is walked
// here and must be complete, and a root that holds elements must be closed by its
// own end tag at the end of the text. What JUCE writes always passes: the
// declaration, one space, the root with plainly quoted attributes and escaped values,
// its children and `</KIVRemote>`.
using Cursor = juce::String::CharPointerType;

bool startsWith (Cursor p, const char* ascii)
{
    for (; *ascii != 0; ++ascii, ++p)
        if (*p != (juce::juce_wchar) (unsigned char) *ascii)
            return false;
    return true;
}

void skipBlanks (Cursor& p)
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
}

bool skipPast (Cursor& p, const char* ascii)
{
    const int at = p.indexOf (juce::CharPointer_ASCII (ascii));
    if (at < 0)
        return false;
    p += at + (int) std::strlen (ascii);
    return true;
}

// The characters JUCE's reader takes into tag and attribute names.
bool isNameChar (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// JUCE writes `&amp;`, `&quot;`, `&lt;`, `&gt;` and `&#N;`. Any other ampersand
// sequence sends its reader off in ways that no longer match the quotes we see here
// (an unknown entity jumps to the next semicolon anywhere in the text, a numeric one
// can step over the closing quote), so the walk refuses it instead of guessing.
bool skipEntity (Cursor& p)
{
    ++p; // '&'
    for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), (int) std::strlen (named)) == 0)
        {
            p += (int) std::strlen (named);
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;
    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    const int maxDigits = hex ? 8 : 12;
    int digits = 0;
    while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'))
    {
        if (++digits > maxDigits)
            return false;
        ++p;
    }
    if (digits == 0 || *p != ';')
        return false;
    ++p;
    return true;
}

bool skipQuotedValue (Cursor& p)
{
    const auto quote = *p;
    if (quote != '"' && quote != '\'')
        return false;
    ++p;
    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return false;
        if (c == quote)
        {
            ++p;
            return true;
        }
        if (c == '&')
        {
            if (! skipEntity (p))
                return false;
            continue;
        }
        ++p;
    }
}

bool rootIsWhole (const juce::String& text)
{
    auto p = text.getCharPointer();

    // The XML declaration, processing instructions and comments may stand before the
    // root. A document type declaration may not: ours never has one, and its entities
    // would let the reader build elements no limit above has counted.
    for (;;)
    {
        skipBlanks (p);
        if (startsWith (p, "<?"))
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (startsWith (p, "<!--"))
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else
        {
            break;
        }
    }

    if (*p != '<')
        return false;
    ++p;
    skipBlanks (p); // JUCE allows a gap between '<' and the name
    const auto nameStart = p;
    while (isNameChar (*p))
        ++p;
    if (p == nameStart)
        return false;
    const juce::String name (nameStart, p);

    for (;;)
    {
        skipBlanks (p);
        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            skipBlanks (p);
            return p.isEmpty(); // a root without elements, and nothing after it
        }
        if (*p == '>')
        {
            ++p;
            break;
        }
        if (! isNameChar (*p)) // includes the end of the text
            return false;
        while (isNameChar (*p))
            ++p;
        skipBlanks (p);
        if (*p != '=')
            return false;
        ++p;
        skipBlanks (p);
        if (! skipQuotedValue (p))
            return false;
    }

    // The root holds elements, so the text must end with the root's end tag: any cut
    // inside the elements, or inside the end tag itself, leaves it missing.
    const juce::String rest (p);
    const auto trimmed = rest.trimEnd();
    const int endTag = trimmed.lastIndexOf ("</");
    if (endTag < 0 || ! trimmed.endsWithChar ('>'))
        return false;
    return trimmed.substring (endTag + 2, trimmed.length() - 1).trimEnd().equalsIgnoreCase (name);
}

// JUCE's reader also ends an element at the first end tag it meets, whatever its
// name, and ignores whatever follows the root. A stray end tag in a damaged block would
// drop every later setting without a word, so every element begun in the text must be
// in the tree. Ours escape '<' in values, so each '<' that opens a tag is one element.
int elementStarts (const juce::String& text)
{
    int starts = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() == '<' && *p != '/' && *p != '?' && *p != '!')
            ++starts;
    return starts;
}

int elementsIn (const juce::XmlElement& e)
{
    int count = 1;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            count += elementsIn (*child); // depth is limited by nestingWithinLimit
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

    // JUCE's XML reader walks UTF-8 a character at a time; a damaged multi-byte sequence
    // at the end of the text would carry it past the terminator. Our documents are
    // always valid UTF-8, so anything else is not one of ours.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, length))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, length);
    if (! nestingWithinLimit (text) || ! rootIsWhole (text))
        return {};

    auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr || elementsIn (*xml) != elementStarts (text))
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
            before.mode = mode;
    }

    // A damaged or foreign project must not stall the clock: the offset gets the same
    // limits as the stored defaults, and only an exact 1 hands the clock to the host.
    block.clockSource = intAttribute (*xml, "clockSource", 0) == 1 ? 1 : 0;
    const double offset = xml->getDoubleAttribute ("clockOffset", 0.0);
    block.clockOffset = std::isfinite (offset) ? static_cast<float> (juce::jlimit (-30.0, 100.0, offset)) : 0.0f;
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
    root.setAttribute ("clockSource", block.clockSource);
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
            e->setAttribute ("mode", before.mode);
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
