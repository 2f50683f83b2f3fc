// The project block as plain values: the same bytes the processor writes today, a
// faithful round trip, the limits on damaged values, cut-off documents refused whole,
// and a few thousand damaged blocks that never crash and never yield a value out of range.

#include "core/PluginProcessor.h"
#include "support/ChangedProcessor.h"
#include "support/DamagedSettings.h"
#include "support/ProjectText.h"
#include "core/ProjectBlock.h"
#include "device/DeviceFacts.h"

#include <gtest/gtest.h>

#include <cmath>

using kiv::KIVRemoteProcessor;
using kiv::test::changeEverything;

namespace
{
juce::MemoryBlock wrap (const juce::String& xmlText) { return kiv::test::wrapProjectText (xmlText); }

// Overwrites only the little-endian text length at offset 4, behind the four magic bytes. The text
// itself stays as it is, so a test can make header and contents disagree. The block must hold at
// least 8 bytes.
void setLengthField (juce::MemoryBlock& block, juce::uint32 length)
{
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (block.getData()) + 4) =
        juce::ByteOrder::swapIfBigEndian (length);
}

std::optional<kiv::ProjectBlock> read (const juce::MemoryBlock& block)
{
    return kiv::readProjectBlock (block.getData(), (int) block.getSize());
}

std::optional<kiv::ProjectBlock> readText (const juce::String& xmlText) { return read (wrap (xmlText)); }

juce::MemoryBlock written (const kiv::ProjectBlock& b)
{
    juce::MemoryBlock block;
    kiv::writeProjectBlock (b, block);
    return block;
}

// What the processor holds, as the values the lead's getStateInformation will pass on.
kiv::ProjectBlock blockOf (KIVRemoteProcessor& p)
{
    // The values go in the order of the parameter list. Both the byte comparison and expectSame
    // depend on that order.
    kiv::ProjectBlock b;
    b.outPort = p.controller().chosenOutput();
    b.inPort = p.controller().chosenInput();
    b.clockSource = p.clockSettings().source.load();
    b.clockOffset = p.clockSettings().offsetMs.load();
    b.editorWidth = p.controller().window().width.load();
    b.widthBeforeFit = p.controller().window().widthBeforeFit.load();
    b.beforeChain = p.engine().beforeChain();
    for (auto& ref : p.parameters().refs)
        b.values.emplace_back (ref.param->getParameterID(), kiv::plainValue (ref));
    return b;
}

juce::MemoryBlock stateOf (KIVRemoteProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Compares field by field, so that a failure names the field and the row. The parameter values are
// compared as an ordered list: a swapped pair or a lost duplicate counts as a difference.
void expectSame (const kiv::ProjectBlock& got, const kiv::ProjectBlock& want)
{
    EXPECT_EQ (got.outPort, want.outPort);
    EXPECT_EQ (got.inPort, want.inPort);
    EXPECT_EQ (got.clockSource, want.clockSource);
    EXPECT_EQ (got.clockOffset, want.clockOffset);
    EXPECT_EQ (got.editorWidth, want.editorWidth);
    EXPECT_EQ (got.widthBeforeFit, want.widthBeforeFit);
    for (size_t r = 0; r < 3; ++r)
    {
        EXPECT_EQ (got.beforeChain[r].saved, want.beforeChain[r].saved) << "row " << r + 1;
        EXPECT_EQ (got.beforeChain[r].chan, want.beforeChain[r].chan) << "row " << r + 1;
        EXPECT_EQ (got.beforeChain[r].event, want.beforeChain[r].event) << "row " << r + 1;
        EXPECT_EQ (got.beforeChain[r].direction, want.beforeChain[r].direction) << "row " << r + 1;
    }
    EXPECT_EQ (got.values, want.values);
}

} // namespace

// Compares whole blocks, so attribute order, number formatting, length field and terminator must
// all agree. The changed instance is needed as well, because a fresh one would hide a field that
// is written with its default instead of its real value.
TEST (ProjectBlock, WritesTheProcessorsBytes)
{
    KIVRemoteProcessor fresh;
    EXPECT_EQ (written (blockOf (fresh)), stateOf (fresh));

    KIVRemoteProcessor changed;
    changeEverything (changed);
    EXPECT_EQ (written (blockOf (changed)), stateOf (changed));
}

TEST (ProjectBlock, ReadsWhatTheProcessorSaves)
{
    for (bool change : { false, true })
    {
        KIVRemoteProcessor p;
        if (change)
            changeEverything (p);
        const auto got = read (stateOf (p));
        ASSERT_TRUE (got.has_value()) << change;
        expectSame (*got, blockOf (p));
        // One entry for each parameter. Adding a parameter means changing this count here and in
        // the project state tests.
        ASSERT_EQ (got->values.size(), 78u);
    }
}

TEST (ProjectBlock, RoundTripKeepsOrderUnknownIdsAndAnAbsentWidth)
{
    // editorWidth is left unset on purpose, to see that "no width" survives the trip instead of
    // turning into 0.
    kiv::ProjectBlock b;
    b.outPort = "A";
    b.clockOffset = -30.0f;
    // A negative width comes back as it was, so this layer does not limit widths, unlike the clock
    // offset and the chain records.
    b.widthBeforeFit = -5;
    b.beforeChain[1] = { true, 0, 48 };
    // The list holds one ID twice and one that no parameter has. Both must come back in place,
    // which a map keyed by ID could not do.
    b.values = { { "r3_rot", 2 }, { "unknown", -7 }, { "chain", 1 }, { "r3_rot", 4 } };

    const auto block = written (b);
    const auto got = read (block);
    ASSERT_TRUE (got.has_value());
    expectSame (*got, b);

    // Looks at the document itself, because the struct alone cannot tell how the absent width was
    // stored: the attribute has to be missing, not written as 0 or as empty text.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("editorWidth"));
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
}

TEST (ProjectBlock, DamagedValuesAreLimited)
{
    for (auto& c : kiv::test::damagedProjectCases)
    {
        // Source and offset are damaged in the same document, so each has to be limited without
        // spoiling the other.
        const auto got =
            readText (juce::String ("<KIVRemote clockSource=\"") + c.source + "\" clockOffset=\"" + c.offset + "\"/>");
        ASSERT_TRUE (got.has_value()) << c.source;
        // The stored source goes through storedClockSource, because the shared case table holds
        // the expected source in that form.
        EXPECT_EQ (kiv::storedClockSource (got->clockSource), c.wantSource) << c.source;
        EXPECT_EQ (got->clockOffset, c.wantOffset) << c.offset;
    }
}

TEST (ProjectBlock, MissingAttributesAndChildren)
{
    // A bare root is a valid project and reads as a default-constructed block. Missing attributes
    // are therefore no reason to refuse.
    const auto empty = readText ("<KIVRemote/>");
    ASSERT_TRUE (empty.has_value());
    expectSame (*empty, kiv::ProjectBlock {});

    // Tag names ignore case but attribute names do not: "EditorWidth" is passed over, so the width
    // stays 12 from "12px", and a P with "ID" in capitals yields an empty ID. The Q element is
    // skipped although its attributes look like a parameter's.
    const auto got =
        readText ("<kivremote editorWidth=\"12px\" widthBeforeFit=\"x\" EditorWidth=\"5\">"
                  "<P id=\"nope\" v=\"3\"/><P id=\"r1_first\" v=\"x\"/><P id=\"r1_prog\" v=\"200\"/>"
                  "<P ID=\"r1_last\" v=\"3\"/><p id=\"r2_chan\" v=\" -9\"/><Q id=\"r1_on\" v=\"1\"/>"
                  "<BeforeChain row=\"2\" chan=\"20\" event=\"-3\"/><BeforeChain row=\"0\"/><BeforeChain row=\"4\"/>"
                  "<BeforeChain chan=\"3\"/><beforechain row=\"3x\"/><BeforeChain row=\"1\" chan=\"5\" event=\"6\"/>"
                  "<BeforeChain row=\"1\" event=\"49\"/></kivremote>");
    ASSERT_TRUE (got.has_value());
    EXPECT_EQ (got->editorWidth, std::optional<int> (12));
    EXPECT_EQ (got->widthBeforeFit, 0);
    // Unknown IDs are the processor's to skip; values are read like atoi, unclamped.
    const std::vector<std::pair<juce::String, int>> wantValues {
        { "nope", 3 }, { "r1_first", 0 }, { "r1_prog", 200 }, { "", 3 }, { "r2_chan", -9 },
    };
    EXPECT_EQ (got->values, wantValues);

    struct Row
    {
        bool saved;
        int chan, event;
    };
    // Row 1 first gets channel 5 and event 6. Its second element replaces the whole record: event
    // 49 is limited to 48 and the missing channel becomes 0 instead of staying 5. Row 2 limits 20
    // to 16 and -3 to 0. "3x" reads as row 3, while rows 0, 4 and a missing row are dropped.
    const Row wantRows[] = { { true, 0, 48 }, { true, 16, 0 }, { true, 0, 0 } }; // a later element for a row wins
    for (size_t r = 0; r < 3; ++r)
    {
        EXPECT_EQ (got->beforeChain[r].saved, wantRows[r].saved) << "row " << r + 1;
        EXPECT_EQ (got->beforeChain[r].chan, wantRows[r].chan) << "row " << r + 1;
        EXPECT_EQ (got->beforeChain[r].event, wantRows[r].event) << "row " << r + 1;
    }
}

// Covers how the mode attribute interacts with the saved flag. A record that has a mode but
// neither channel nor event reads as not saved, yet keeps its direction. A record without a mode
// counts as saved, as all records did before directions existed.
TEST (ProjectBlock, ChainRecordsKeepDirectionsAndReadOlderRecordsAsBefore)
{
    struct Case
    {
        const char* element;
        kiv::BeforeChain want;
    };
    // Differs from KeepDirection, which is a real choice with the value 0. This one means that the
    // record holds no direction to give back.
    constexpr int none = kiv::BeforeChain::noDirection;
    const Case cases[] = {
        { "<BeforeChain row=\"2\" chan=\"4\" event=\"9\"/>", { true, 4, 9, none } }, // saved before directions
        { "<BeforeChain row=\"2\" chan=\"4\" event=\"9\" mode=\"2\"/>", { true, 4, 9, kiv::Backward } },
        { "<BeforeChain row=\"2\" mode=\"3\"/>", { false, 0, 0, kiv::Bounce } }, // a leader's record
        { "<BeforeChain row=\"2\" mode=\"0\"/>", { false, 0, 0, kiv::KeepDirection } },
        { "<BeforeChain row=\"2\" event=\"5\" mode=\"13\"/>", { true, 0, 5, kiv::NoteStepLast } },
        // Chain itself, or no direction at all, gives nothing back: the row leaves Forward.
        { "<BeforeChain row=\"2\" mode=\"7\"/>", { false, 0, 0, none } },
        { "<BeforeChain row=\"2\" mode=\"14\"/>", { false, 0, 0, none } },
        { "<BeforeChain row=\"2\" mode=\"-1\"/>", { false, 0, 0, none } },
        // Read like atoi, as every number in the block: no digits is 0, "Keep KIV setting".
        { "<BeforeChain row=\"2\" chan=\"1\" mode=\"x\"/>", { true, 1, 0, kiv::KeepDirection } },
    };
    for (const auto& c : cases)
    {
        // The element is always for row 2, hence index 1 in the checks below.
        const auto got = readText (juce::String ("<KIVRemote>") + c.element + "</KIVRemote>");
        ASSERT_TRUE (got.has_value()) << c.element;
        EXPECT_TRUE (got->beforeChain[1] == c.want) << c.element;

        // What was read is written back as it was read.
        const auto again = read (written (*got));
        ASSERT_TRUE (again.has_value()) << c.element;
        EXPECT_TRUE (again->beforeChain[1] == c.want) << c.element;
    }
}

TEST (ProjectBlock, InvalidBlocksAreRefused)
{
    const auto good = wrap ("<KIVRemote clockOffset=\"9\"><P id=\"r1_mode\" v=\"2\"/></KIVRemote>");
    // The undamaged block must load first. Otherwise the refusals below could come from the sample
    // itself and would prove nothing.
    ASSERT_TRUE (read (good).has_value());

    EXPECT_FALSE (kiv::readProjectBlock (nullptr, 0));
    // A null pointer is refused whatever size comes with it.
    EXPECT_FALSE (kiv::readProjectBlock (nullptr, 100));
    // Eight bytes are just the header. The smallest block that is looked at has nine: magic,
    // length and the terminating zero.
    EXPECT_FALSE (kiv::readProjectBlock (good.getData(), 8));
    EXPECT_FALSE (kiv::readProjectBlock (good.getData(), -5));

    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[3] ^= 1;
    EXPECT_FALSE (read (badMagic));

    // The second and third lengths are negative when read as a signed int. The last is one more
    // than the bytes behind the header: size - 8 follow it, terminator included, and size - 7 is
    // claimed.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu, (juce::uint32) good.getSize() - 7 })
    {
        auto bad = good;
        setLengthField (bad, length);
        EXPECT_FALSE (read (bad)) << length;
    }

    // The last byte of the block is the terminator, so size - 2 is the last byte of the text. 0xE2
    // opens a three-byte sequence, and the zero behind it cannot continue one.
    auto brokenUtf8 = wrap ("<KIVRemote clockOffset=\"9\"><P id=\"r1_mode\" v=\"2\"/>x</KIVRemote>");
    static_cast<unsigned char*> (brokenUtf8.getData())[brokenUtf8.getSize() - 2] =
        0xE2; // '>' becomes a cut-off sequence
    EXPECT_FALSE (read (brokenUtf8));

    // The 100000 open tags test that deep nesting is refused without exhausting the stack. The 70
    // nested P elements are all closed, so that document is well formed and its depth alone must
    // get it refused.
    const juce::String texts[] = {
        "this is not < xml",
        "<SomethingElse><P id=\"r1_mode\" v=\"2\"/></SomethingElse>",
        juce::String::repeatedString ("<KIVRemote>", 100000),
        "<KIVRemote>" + juce::String::repeatedString ("<P>", 70) + juce::String::repeatedString ("</P>", 70)
            + "</KIVRemote>",
        // Ours never carries a document type; its entities would build elements unseen.
        "<!DOCTYPE KIVRemote [<!ENTITY e \"1\">]><KIVRemote clockSource=\"&e;\"/>",
    };
    // The message is shortened because the nested text runs to 1.1 million characters.
    for (auto& text : texts)
        EXPECT_FALSE (readText (text)) << text.substring (0, 80);
}

// JUCE's reader hands back a root cut off inside its start tag, with the attributes
// read so far and no error. Such a block, like any other cut, must be refused whole.
TEST (ProjectBlock, UnterminatedRootIsRefused)
{
    const char* const decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // The entries move the cut along the document: inside the root's name, between attributes,
    // inside a value, after the start tag, among the children and inside the end tag. Those that
    // do contain a complete root element show that finding one is not enough: nothing but blank
    // text may follow it, and each end tag must match.
    const juce::String refused[] = {
        "<KIVRemote",
        juce::String (decl) + "<KIVRemote",
        "<KIVRemote ",
        "<KIVRemote version=\"1\" clockSource=\"1\"",
        "<KIVRemote version=\"1\" clockSource=\"1\" ",
        "<KIVRemote version=\"1\" clockSource=\"1\" clockOffset=",
        "<KIVRemote version=\"1\" clockSource=\"1\" clockOffset",
        "<KIVRemote version=\"1\" clockSource=\"1\" clockOffset=\"9",
        "<KIVRemote clockSource=\"1\">",
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/>",
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/></",
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/></KIVRem",
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/></KIVRemote",
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/></P>",
        // JUCE stops at an unquoted value or a broken character reference without an error.
        "<KIVRemote clockSource=\"1\" clockOffset=9><P id=\"r1_mode\" v=\"2\"/></KIVRemote>",
        "<KIVRemote outPort=\"&#x41\" clockSource=\"x=1\"><P id=\"r1_mode\" v=\"2\"/></KIVRemote>",
        "<KIVRemote outPort=\"&bogus\" clockSource=\"1\"/>",
        // A hex character reference at the very end: JUCE's reader steps over the terminator.
        "<KIVRemote clockSource=\"1\" outPort=\"&#x41",
        "<KIVRemote clockSource=\"1\"/><KIVRemote clockSource=\"0\"/>",
        // A stray end tag ends the root early in JUCE's reader; the rest would be lost.
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/></x><P id=\"r1_on\" v=\"0\"/></KIVRemote>",
        "<KIVRemote clockSource=\"1\"><P id=\"r1_mode\" v=\"2\"/></P><P id=\"r1_on\" v=\"0\"/></KIVRemote>",
        "<KIVRemote clockSource=\"1\"></KIVRemote><P id=\"r1_mode\" v=\"2\"/>",
        juce::String (decl),
        "",
        "   ",
    };
    for (auto& text : refused)
        EXPECT_FALSE (readText (text)) << text;

    // The counterpart to the list above: forms that a strict check for completeness must still let
    // through, such as single quotes, blanks around names and equals signs, a comment before the
    // root, an end tag in other case and blank text after the end. All carry source 1 and offset
    // 9, so one pair of checks serves them all.
    const juce::String loaded[] = {
        "<KIVRemote clockOffset=\"9\" clockSource=\"1\"/>",
        "<KIVRemote clockOffset=\"9\" clockSource=\"1\"></KIVRemote>",
        juce::String (decl)
            + "<KIVRemote version=\"1\" clockSource=\"1\" clockOffset=\"9\"><P id=\"r1_mode\" v=\"2\"/></KIVRemote>",
        "<KIVRemote widthBeforeFit=\"7\" clockOffset=\"9\" clockSource=\"1\" version=\"1\"><P id=\"r1_mode\" v=\"2\"/></KIVRemote>",
        "<?xml version=\"1.0\"?>\r\n\r\n<!-- saved by hand -->\n< KIVRemote\n   clockSource = \"1\"\n   clockOffset='9' >\n"
        "  <P id=\"r1_mode\" v=\"2\"/>\n</KIVRemote >\r\n\n",
        "<kivremote clockSource=\"1\" clockOffset=\"9\" outPort=\"&amp;&quot;&lt;&gt;&apos;&#233;&#xE9;\"><P id=\"r1_mode\" v=\"2\"/></KIVREMOTE>",
        "<KIVRemote clockSource=\"1\" clockOffset=\"9\"/>\n \t",
    };
    for (auto& text : loaded)
    {
        const auto got = readText (text);
        ASSERT_TRUE (got.has_value()) << text;
        EXPECT_EQ (got->clockSource, kiv::ClockSource::Host) << text;
        EXPECT_EQ (got->clockOffset, 9.0f) << text;
    }
    // Picks the entry with the character references by its position, so a new entry must go behind
    // it or this index must change. The decimal 233 and the hexadecimal E9 are the same letter,
    // which is why it is expected twice.
    EXPECT_EQ (readText (loaded[5])->outPort, juce::String::fromUTF8 ("&\"<>'\xc3\xa9\xc3\xa9"));
}

TEST (ProjectBlock, EveryShortenedLengthOfASavedProjectIsRefused)
{
    KIVRemoteProcessor p;
    changeEverything (p);
    const auto saved = stateOf (p);
    // Eight header bytes and the terminator do not count as text.
    const auto fullLength = (juce::uint32) saved.getSize() - 9;
    ASSERT_TRUE (read (saved).has_value());

    // The bytes are all there; only the length field ends the text early.
    for (juce::uint32 length = 1; length < fullLength; ++length)
    {
        auto block = saved;
        setLengthField (block, length);
        // An assertion, so the run ends at the first length that is accepted instead of reporting
        // each one that follows.
        ASSERT_FALSE (read (block)) << "text cut to " << length << " of " << fullLength << " bytes";
    }
}

TEST (ProjectBlock, ThousandsOfDamagedBlocksStayInRange)
{
    KIVRemoteProcessor source;
    changeEverything (source);
    const auto good = stateOf (source);
    // The fixed seed makes each run produce the same damage, so the case number in a failure is
    // enough to find it again.
    juce::Random random (20261216);
    int accepted = 0;

    for (int i = 0; i < 4000; ++i)
    {
        // Each case starts from an intact copy, so damage does not add up from one case to the
        // next.
        auto block = good;
        auto* bytes = static_cast<unsigned char*> (block.getData());
        const int size = (int) block.getSize();
        switch (i % 4)
        {
            case 0: // bit flips anywhere, header included
                // The limit is drawn again on each pass. At least one bit is flipped and at most
                // eight.
                for (int k = 0; k < 1 + random.nextInt (8); ++k)
                    bytes[random.nextInt (size)] ^= (unsigned char) (1 << random.nextInt (8));
                break;
            case 1: // bytes replaced inside the text, often by markup characters
                for (int k = 0; k < 1 + random.nextInt (8); ++k)
                {
                    // Eleven characters count here, the written zero included. The draw of 0 to 10
                    // below reaches that zero but not the terminator the compiler adds.
                    const char markup[] = "<>/\"'=&;# \0";
                    // Offsets run from 8 to size - 2, so the header and the final zero stay intact
                    // and the damage reaches the text reader instead of being stopped at the
                    // header.
                    bytes[8 + random.nextInt (size - 9)] = random.nextBool()
                        ? (unsigned char) markup[random.nextInt (11)]
                        : (unsigned char) random.nextInt (256);
                }
                break;
            case 2: // the block cut short, its length field left alone
                // The new size is anywhere from 0 to size - 1, so some of these blocks lose part
                // of their header too.
                block.setSize ((size_t) random.nextInt (size));
                break;
            default: // the block cut short and its length field made to match
                // Keeps at least the nine bytes of an empty text: a new size of 9 gives length 0,
                // and the largest is one byte short of the original.
                block.setSize ((size_t) (9 + random.nextInt (size - 9)));
                setLengthField (block, (juce::uint32) block.getSize() - 9);
                // Puts the terminator back over what was a text byte, so the header is consistent
                // and only the text can show the cut. The data pointer is fetched again because
                // setSize may have moved the memory.
                static_cast<char*> (block.getData())[block.getSize() - 1] = 0;
                break;
        }

        const auto got = kiv::readProjectBlock (block.getData(), (int) block.getSize());
        if (! got.has_value())
            continue;
        ++accepted;
        // Kinds 0 and 1 change bytes and may leave a readable document. Kinds 2 and 3 are cuts,
        // and none of those may be accepted.
        ASSERT_TRUE (i % 4 < 2) << "a cut-off block was read, case " << i;
        ASSERT_TRUE (got->clockSource == kiv::ClockSource::Plugin || got->clockSource == kiv::ClockSource::Host);
        // Whatever was accepted has to lie within the limits that the reader promises: -30 to 100
        // ms here, channels 0 to 16 and events 0 to 48 below.
        ASSERT_TRUE (std::isfinite (got->clockOffset));
        ASSERT_GE (got->clockOffset, -30.0f);
        ASSERT_LE (got->clockOffset, 100.0f);
        for (auto& before : got->beforeChain)
        {
            ASSERT_GE (before.chan, 0);
            ASSERT_LE (before.chan, 16);
            ASSERT_GE (before.event, 0);
            ASSERT_LE (before.event, 48);
            // A record not marked as saved must hold zeros, so no channel or event from a damaged
            // element lingers in it.
            if (! before.saved)
            {
                ASSERT_TRUE (before.chan == 0 && before.event == 0);
            }
        }
    }
    // Damage inside a value still leaves a readable document: the run must have
    // exercised the accepting path, not only the refusals.
    EXPECT_GT (accepted, 100);
}
