// The guard in front of JUCE's XML reader: everything JUCE writes passes with the right
// element count, and each construct JUCE hangs on, over-reads on or reads in part is
// refused, wherever it stands.

#include "core/XmlGuard.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace
{
std::optional<int> check (const std::string& text) { return kiv::plainXmlElementCount (text.data(), text.size()); }

std::string nested (int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}

struct Case
{
    const char* why;
    std::string text;
    std::optional<int> elements; ///< nullopt: refused
};

std::ostream& operator<< (std::ostream& out, const Case& c) { return out << c.why; }

struct XmlGuard : ::testing::TestWithParam<Case>
{};

TEST_P (XmlGuard, ReadsOnlyWhatJuceTakesWhole)
{
    EXPECT_EQ (check (GetParam().text), GetParam().elements) << GetParam().text;
}

const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

INSTANTIATE_TEST_SUITE_P (
    Documents, XmlGuard,
    ::testing::Values (
        Case { "what JUCE writes",
               decl + "<R a=\"1\" b=\"x &amp; &lt;y&gt; &quot;&apos;\">\n  <P id=\"r\" v=\"2\"/>\n</R>\n", 2 },
        Case { "single quotes, blanks around '=', a gap after '<'", "< R a = '1'\r\n><P/><P></P></R >", 3 },
        Case { "comments and instructions before the root", "<!-- c --><?pi x?>\n<R/>", 1 },
        Case { "text and references inside", "<V name=\"n\"><x>caf&#233; &#xE9; \xc3\xa9</x>tail</V>", 2 },
        Case { "end tag in another case", "<kivremote></KIVREMOTE>", 1 }, Case { "64 levels", nested (64), 64 },
        Case { "65 levels", nested (65), std::nullopt },
        // JUCE's reader loops for ever on these, or follows paths no file of ours needs.
        Case { "instruction then text inside the root", "<K><?\?>m</K>", std::nullopt },
        Case { "instruction inside a child", "<K><P><?x?></P></K>", std::nullopt },
        Case { "comment inside the root", "<K><!-- c --></K>", std::nullopt },
        Case { "CDATA", "<K><![CDATA[x]]></K>", std::nullopt },
        Case { "document type", "<!DOCTYPE K [<!ENTITY e \"1\">]><K a=\"&e;\"/>", std::nullopt },
        Case { "instruction after the root", "<K/><?x?>", std::nullopt },
        Case { "instruction in a start tag", "<K <?x?> a=\"1\"/>", std::nullopt },
        // Cut short or damaged: JUCE would return part of it without an error.
        Case { "nothing", "", std::nullopt }, Case { "only the declaration", decl, std::nullopt },
        Case { "cut in the start tag", "<K a=\"1\"", std::nullopt }, Case { "cut after '='", "<K a=", std::nullopt },
        Case { "unquoted value", "<K a=1/>", std::nullopt }, Case { "attribute without value", "<K a/>", std::nullopt },
        Case { "unclosed root", "<K><P/>", std::nullopt },
        Case { "stray end tag", "<K><P/></x><P/></K>", std::nullopt },
        Case { "end tag of another name", "<K><P></Q></K>", std::nullopt },
        Case { "second root", "<K/><K/>", std::nullopt }, Case { "text after the root", "<K/>x", std::nullopt },
        Case { "text before the root", "x<K/>", std::nullopt },
        Case { "unterminated comment before the root", "<!-- <K/>", std::nullopt },
        Case { "non-ASCII name", "<K\xc3\xa9/>", std::nullopt },
        // References JUCE misreads or steps over the end with.
        Case { "unknown entity", "<K a=\"&e;\"/>", std::nullopt },
        Case { "reference without ';'", "<K a=\"&#x41\"/>", std::nullopt },
        Case { "reference at the end", "<K a=\"&#x41", std::nullopt },
        Case { "reference to zero", "<K a=\"&#0;\"/>", std::nullopt },
        Case { "reference past Unicode", "<K a=\"&#x110000;\"/>", std::nullopt },
        Case { "reference to a surrogate", "<K>&#xD800;</K>", std::nullopt },
        Case { "reference without digits", "<K>&#;</K>", std::nullopt },
        Case { "decimal reference with letters", "<K>&#12a;</K>", std::nullopt },
        // Bytes that are not strict UTF-8.
        Case { "cut inside a character at the end", "<PROPERTIES>\xff", std::nullopt },
        Case { "cut inside a character in a value", "<K a=\"\xe2\x82\"/>", std::nullopt },
        Case { "overlong encoding of '<'", "<K>\xc0\xbc</K>", std::nullopt },
        Case { "encoded surrogate", "<K>\xed\xa0\x80</K>", std::nullopt },
        Case { "past U+10FFFF", "<K>\xf4\x90\x80\x80</K>", std::nullopt },
        Case { "byte-order mark", "\xef\xbb\xbf<K/>", std::nullopt },
        Case { "zero byte", std::string ("<K>\0</K>", 8), std::nullopt }));

TEST (XmlGuardLimits, EveryCutOfAWrittenDocumentIsRefused)
{
    juce::XmlElement root ("KIVRemote");
    root.setAttribute ("outPort", juce::String::fromUTF8 ("Port \xc3\xa9 <1> & \"2\""));
    for (int i = 0; i < 3; ++i)
        root.createNewChildElement ("P")->setAttribute ("v", i);
    const auto text = root.toString().toStdString();
    ASSERT_EQ (check (text), 4);

    // A document JUCE wrote ends with the root's end tag: only blanks may be dropped.
    const auto whole = text.find_last_not_of (" \r\n") + 1;
    for (size_t length = 0; length < whole; ++length)
        ASSERT_FALSE (check (text.substr (0, length))) << "cut to " << length << " of " << text.size();
}
} // namespace
