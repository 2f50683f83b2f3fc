// A walk over the bytes of a document, refusing anything JUCE's XML reader does not
// read whole and safely. It is deliberately narrower than XML: everything JUCE writes
// passes, and every construct that JUCE mishandles is out.
//
// What JUCE 7's reader gets wrong, and why each rule below exists:
// - a processing instruction or comment inside an element, followed by text, makes it
//   skip the instruction as white space, then roll back over it to read the text, for
//   ever; CDATA and document types open other paths no file of ours needs;
// - it steps over the terminator when the text ends inside a multi-byte character;
// - it stops quietly at a cut inside a start tag, an unquoted value, or a broken
//   character reference, and ends an element at any end tag whatever its name, so a
//   damaged document would load in part without a word;
// - it recurses once per level, so a deep document could overflow the stack;
// - an unknown entity jumps to the next semicolon anywhere in the text.

#include "core/XmlGuard.h"

#include <cstring>

namespace kiv
{
namespace
{
constexpr int maxDepth = 64;

bool isStrictUtf8 (const unsigned char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned lead = s[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        unsigned codePoint = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, codePoint = lead & 0x1f, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, codePoint = lead & 0x0f, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, codePoint = lead & 0x07, smallest = 0x10000;
        else
            return false;

        if (n - i <= extra)
            return false; // cut inside the character
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = s[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isBlank (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The ASCII characters JUCE's reader takes into tag and attribute names. Ours are all
// ASCII, so any other character is refused rather than classified.
bool isNameChar (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

unsigned char lower (unsigned char c) { return (c >= 'A' && c <= 'Z') ? (unsigned char) (c - 'A' + 'a') : c; }

int hexDigit (unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class Walk
{
public:
    Walk (const unsigned char* text, std::size_t size) : s (text), n (size) {}

    std::optional<int> document()
    {
        if (! prolog() || peek() != '<' || ! element (1))
            return std::nullopt;
        skipBlanks();
        if (i != n)
            return std::nullopt; // JUCE ignores whatever follows the root
        return elements;
    }

private:
    const unsigned char* s;
    std::size_t n;
    std::size_t i = 0;
    int elements = 0;

    unsigned char peek (std::size_t ahead = 0) const { return i + ahead < n ? s[i + ahead] : 0; }

    bool at (const char* ascii, bool ignoreCase = false) const
    {
        for (std::size_t k = 0; ascii[k] != 0; ++k)
        {
            const auto c = peek (k), want = (unsigned char) ascii[k];
            if (c != want && ! (ignoreCase && lower (c) == lower (want)))
                return false;
        }
        return true;
    }

    void skipBlanks()
    {
        while (i < n && isBlank (s[i]))
            ++i;
    }

    bool skipPast (const char* ascii)
    {
        const auto length = std::strlen (ascii);
        for (; i + length <= n; ++i)
        {
            if (at (ascii))
            {
                i += length;
                return true;
            }
        }
        return false;
    }

    bool prolog()
    {
        for (;;)
        {
            skipBlanks();
            if (at ("<?"))
            {
                i += 2;
                if (! skipPast ("?>"))
                    return false;
            }
            else if (at ("<!--"))
            {
                i += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool name (std::size_t& start, std::size_t& end)
    {
        start = i;
        while (i < n && isNameChar (s[i]))
            ++i;
        end = i;
        return end > start;
    }

    bool sameName (std::size_t a, std::size_t b, std::size_t length) const
    {
        for (std::size_t k = 0; k < length; ++k)
            if (lower (s[a + k]) != lower (s[b + k]))
                return false;
        return true;
    }

    // JUCE writes &amp; &quot; &lt; &gt; and numeric references. Anything else sends
    // its reader off to the next semicolon, or to a document type we never carry.
    bool reference()
    {
        ++i; // '&'
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (at (named, true))
            {
                i += std::strlen (named);
                return true;
            }
        }

        if (peek() != '#')
            return false;
        ++i;
        const bool hex = (peek() == 'x' || peek() == 'X');
        if (hex)
            ++i;
        unsigned long value = 0;
        int digits = 0;
        for (;; ++i, ++digits)
        {
            const int d = hex ? hexDigit (peek()) : (peek() >= '0' && peek() <= '9' ? peek() - '0' : -1);
            if (d < 0)
                break;
            value = value * (hex ? 16u : 10u) + (unsigned) d;
            if (value > 0x10ffff)
                return false;
        }
        if (digits == 0 || peek() != ';')
            return false;
        ++i;
        return value != 0 && ! (value >= 0xd800 && value <= 0xdfff);
    }

    bool quotedValue()
    {
        const auto quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++i;
        for (;;)
        {
            const auto c = peek();
            if (i >= n)
                return false;
            if (c == quote)
            {
                ++i;
                return true;
            }
            if (c == '&')
            {
                if (! reference())
                    return false;
                continue;
            }
            ++i;
        }
    }

    bool startTag (bool& isEmpty)
    {
        for (;;)
        {
            skipBlanks();
            if (at ("/>"))
            {
                i += 2;
                isEmpty = true;
                return true;
            }
            if (peek() == '>')
            {
                ++i;
                isEmpty = false;
                return true;
            }
            std::size_t start, end;
            if (! name (start, end))
                return false;
            skipBlanks();
            if (peek() != '=')
                return false;
            ++i;
            skipBlanks();
            if (! quotedValue())
                return false;
        }
    }

    bool element (int depth)
    {
        if (depth > maxDepth)
            return false;
        ++i;          // '<'
        skipBlanks(); // JUCE allows a gap between '<' and the name
        std::size_t nameStart, nameEnd;
        if (! name (nameStart, nameEnd))
            return false;
        ++elements;

        bool isEmpty = false;
        if (! startTag (isEmpty))
            return false;
        if (isEmpty)
            return true;

        for (;;)
        {
            if (i >= n)
                return false;
            const auto c = s[i];
            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c != '<')
            {
                ++i; // text; bytes of multi-byte characters are never '<' or '&'
            }
            else if (peek (1) == '/')
            {
                i += 2;
                std::size_t endStart, endEnd;
                if (! name (endStart, endEnd) || endEnd - endStart != nameEnd - nameStart
                    || ! sameName (nameStart, endStart, nameEnd - nameStart))
                    return false;
                skipBlanks();
                if (peek() != '>')
                    return false;
                ++i;
                return true;
            }
            else if (peek (1) == '?' || peek (1) == '!')
            {
                return false;
            }
            else if (! element (depth + 1))
            {
                return false;
            }
        }
    }
};
} // namespace

std::optional<int> plainXmlElementCount (const char* utf8, std::size_t sizeInBytes)
{
    if (utf8 == nullptr)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);
    if (! isStrictUtf8 (bytes, sizeInBytes))
        return std::nullopt;
    return Walk (bytes, sizeInBytes).document();
}
} // namespace kiv
