// The project's copy of the plug-in: what a fresh instance writes, round trips through
// a second instance, the documented edge cases of malformed documents, and a few
// thousand damaged blocks that must change nothing and never crash or hang.

#include "core/PluginProcessor.h"
#include "support/DamagedSettings.h"
#include "support/ProjectText.h"
#include "support/LinkPeek.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace
{
juce::MemoryBlock wrap (const juce::String& xmlText) { return kiv::test::wrapProjectText (xmlText); }

// Loading returns no result, so the tests judge it by what the processor holds afterwards.
void load (KIVRemoteProcessor& p, const juce::String& xmlText)
{
    const auto block = wrap (xmlText);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Plain values in parameter order, so that two instances, or one before and after a load, can be
// compared with a single check.
std::vector<int> values (const KIVRemoteProcessor& p)
{
    std::vector<int> v;
    for (auto& ref : p.parameters().refs)
        v.push_back (kiv::plainValue (ref));
    return v;
}

juce::MemoryBlock stateOf (KIVRemoteProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

TEST (ProjectState, FreshInstanceDocument)
{
    KIVRemoteProcessor p;
    const auto block = stateOf (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KIVRemote");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_EQ (xml->getStringAttribute ("outPort"), "");
    EXPECT_EQ (xml->getStringAttribute ("inPort"), "");
    EXPECT_EQ (xml->getStringAttribute ("clockSource"), "0");
    EXPECT_EQ (xml->getStringAttribute ("editorWidth"), "0");
    EXPECT_EQ (xml->getStringAttribute ("widthBeforeFit"), "0");
    // With no chain record saved, no such element is written. The child count below is therefore
    // the number of parameters alone.
    EXPECT_EQ (xml->getChildByName ("BeforeChain"), nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 78);
    // The first, a middle and the last child pin the order in which parameters are written.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "chain");
    EXPECT_EQ (xml->getChildElement (35)->getStringAttribute ("id"), "r2_s7");
    EXPECT_EQ (xml->getChildElement (77)->getStringAttribute ("id"), "r3_rot");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("v"), "16");

    const auto* bytes = static_cast<const char*> (block.getData());
    // The length counts the text alone: the block has 8 header bytes before it and one zero after
    // it.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (ProjectState, RoundTripRestoresEverything)
{
    KIVRemoteProcessor a;
    for (auto& ref : a.parameters().refs)
    {
        const auto& range = ref.param->getNormalisableRange();
        // Chooses values that differ from one parameter to the next where it can. Switches
        // alternate with the step number; the others take the top of their range, or one below it
        // for step 0, so a range of 1..16 gives 15 there and 16 elsewhere.
        const int v = ref.kind == kiv::ParameterKind::Bool ? (ref.step % 2) : (int) range.end - (ref.step > 0 ? 0 : 1);
        kiv::setPlainNotifying (ref.param, v);
    }
    // Chain record, clock, window and ports are not parameters, so the loop above does not reach
    // them and each is set by hand.
    a.engine().beforeChain()[1] = { true, 7, 33 };
    a.clockSettings().source = kiv::ClockSource::Host;
    a.clockSettings().offsetMs = -12.5f;
    a.controller().window().width = 1500;
    // Differs from the width above, so that mixing up the two would show.
    a.controller().window().widthBeforeFit = 1200;
    a.engine().portWatch().chooseOutput ("Port A");
    a.engine().portWatch().chooseInput ("Port B");

    const auto block = stateOf (a);
    KIVRemoteProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (values (b), values (a));
    EXPECT_TRUE (b.engine().beforeChain()[1].saved);
    EXPECT_EQ (b.engine().beforeChain()[1].chan, 7);
    EXPECT_EQ (b.engine().beforeChain()[1].event, 33);
    // The two rows that had no record must not gain one from the load.
    EXPECT_FALSE (b.engine().beforeChain()[0].saved || b.engine().beforeChain()[2].saved);
    EXPECT_EQ (b.clockSettings().source.load(), kiv::ClockSource::Host);
    EXPECT_EQ (b.clockSettings().offsetMs.load(), -12.5f);
    EXPECT_EQ (b.controller().window().width.load(), 1500);
    EXPECT_EQ (b.controller().window().widthBeforeFit.load(), 1200);
    EXPECT_EQ (b.controller().chosenOutput(), "Port A");
    EXPECT_EQ (b.controller().chosenInput(), "Port B");
    const auto& refs = b.parameters().refs;
    // The engine must already regard the loaded values as seen. If it still held the old ones,
    // they would look like fresh edits; the next test checks that nothing is sent for them.
    for (size_t i = 0; i < refs.size(); ++i)
        EXPECT_EQ (b.engine().lastSeenValue (i), kiv::plainValue (refs[i])) << refs[i].param->getParameterID();
}

TEST (ProjectState, LoadSchedulesOneFullSendAndNoSingleSends)
{
    KIVRemoteProcessor a;
    // Two values are changed in the source, so that loading really alters something in the second
    // instance.
    kiv::setPlainNotifying (a.parameters().rows[0].steps[3], 0);
    kiv::setPlainNotifying (a.parameters().rows[2].mode, 3);
    const auto block = stateOf (a);

    KIVRemoteProcessor b;
    // Held before the load, so that anything queued is still there when the queue is looked at.
    kiv::test::holdSenderThread (b);
    const double before = juce::Time::getMillisecondCounterHiRes();
    b.setStateInformation (block.getData(), (int) block.getSize());
    // The load happens at some moment between the two clock readings, so the due time must lie
    // between the earlier reading plus 1500 ms and the later one plus 1500 ms.
    EXPECT_GE (b.engine().fullSendDueMs(), before + 1500.0);
    EXPECT_LE (b.engine().fullSendDueMs(), juce::Time::getMillisecondCounterHiRes() + 1500.0);

    // The tick is given the time from before the load, at least 1500 ms ahead of the due time. The
    // full send cannot start yet, so anything in the queue would be a single send.
    b.engine().tick (before);
    EXPECT_TRUE (kiv::test::takeQueued (b).empty());
}

TEST (ProjectState, DocumentedEdgeCases)
{
    KIVRemoteProcessor p;
    // Record, source and offset start away from their defaults, so the bare document below has
    // something to reset.
    p.engine().beforeChain()[0] = { true, 4, 4 };
    p.clockSettings().source = kiv::ClockSource::Host;
    p.clockSettings().offsetMs = 20.0f;
    // Still the parameter defaults, since nothing above touches a parameter.
    const auto defaults = values (p);

    // A missing attribute or element means the default, not "leave as it is": the record of row 1
    // goes, the clock returns to the plug-in and the offset to 0.
    load (p, "<KIVRemote/>");
    EXPECT_EQ (values (p), defaults);
    EXPECT_FALSE (p.engine().beforeChain()[0].saved);
    EXPECT_EQ (p.clockSettings().source.load(), kiv::ClockSource::Plugin);
    EXPECT_EQ (p.clockSettings().offsetMs.load(), 0.0f);

    load (p,
          "<kivremote><P id=\"nope\" v=\"3\"/><P id=\"r1_first\" v=\"x\"/><P id=\"r1_prog\" v=\"200\"/>"
          "<P ID=\"r1_last\" v=\"3\"/><p id=\"r2_chan\" v=\"9\"/>"
          "<BeforeChain row=\"2\" chan=\"20\" event=\"-3\"/><BeforeChain row=\"0\"/><BeforeChain row=\"4\"/>"
          "<BeforeChain chan=\"3\"/></kivremote>");
    EXPECT_EQ (p.parameters().rows[0].first->get(), 1); // no digits: 0, clamped to the bottom of 1..16
    // The block reader passes 200 on unlimited; the parameter's own range brings it down to 128.
    EXPECT_EQ (p.parameters().rows[0].prog->get(), 128);
    EXPECT_EQ (p.parameters().rows[0].last->get(), 16); // "ID" in capitals matches nothing
    EXPECT_EQ (p.parameters().rows[1].chan->get(), 9);  // tags ignore case
    EXPECT_TRUE (p.engine().beforeChain()[1].saved);
    // The record is limited on reading, 20 to 16 and -3 to 0, and still counts as saved.
    EXPECT_EQ (p.engine().beforeChain()[1].chan, 16);
    EXPECT_EQ (p.engine().beforeChain()[1].event, 0);
    // Rows 0 and 4 and the element without a row must not spill over into a neighbouring row.
    EXPECT_FALSE (p.engine().beforeChain()[0].saved || p.engine().beforeChain()[2].saved);
}

TEST (ProjectState, DamagedClockSettingsAreLimited)
{
    for (auto& c : kiv::test::damagedProjectCases)
    {
        // A new instance for each case, so that no result depends on the case before it.
        KIVRemoteProcessor p;
        p.clockSettings().source = kiv::ClockSource::Host; // so that a value read as the default shows
        p.clockSettings().offsetMs = 20.0f;
        load (p, juce::String ("<KIVRemote clockSource=\"") + c.source + "\" clockOffset=\"" + c.offset + "\"/>");
        EXPECT_EQ (kiv::storedClockSource (p.clockSettings().source.load()), c.wantSource) << c.source;
        EXPECT_EQ (p.clockSettings().offsetMs.load(), c.wantOffset) << c.offset;
    }
}

TEST (ProjectState, InvalidBlocksChangeNothing)
{
    KIVRemoteProcessor p;
    // Mode 4 and offset 5 differ both from a fresh instance and from the 2 and 9 in the sample
    // block. A load that resets first and refuses later shows up, and so does one that applies
    // only part of the block.
    kiv::setPlainNotifying (p.parameters().rows[0].mode, 4);
    p.clockSettings().offsetMs = 5.0f;
    const auto reference = stateOf (p);
    const auto good = wrap ("<KIVRemote clockOffset=\"9\"><P id=\"r1_mode\" v=\"2\"/></KIVRemote>");

    // Compares the entire saved state, not just the two values set above. The same instance serves
    // all cases, so the reference must hold through the whole sequence.
    auto expectUnchanged = [&] (const void* data, int size, const char* what) {
        p.setStateInformation (data, size);
        EXPECT_EQ (stateOf (p), reference) << what;
    };

    expectUnchanged (nullptr, 0, "null");
    expectUnchanged (good.getData(), 8, "shorter than 9 bytes");
    expectUnchanged (good.getData(), -5, "negative size");

    auto badMagic = good;
    // Flips one bit in the first of the four magic bytes; the rest of the block stays valid.
    static_cast<char*> (badMagic.getData())[0] ^= 1;
    expectUnchanged (badMagic.getData(), (int) badMagic.getSize(), "wrong magic");

    // As signed numbers the last two are -2147483648 and -1. A check for "too long" alone would
    // let such negative lengths pass.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu })
    {
        auto bad = good;
        *reinterpret_cast<juce::uint32*> (static_cast<char*> (bad.getData()) + 4) =
            juce::ByteOrder::swapIfBigEndian (length);
        expectUnchanged (bad.getData(), (int) bad.getSize(), "zero or negative length");
    }

    auto brokenUtf8 = wrap ("<KIVRemote clockOffset=\"9\"><P id=\"r1_mode\" v=\"2\"/>x</KIVRemote>");
    static_cast<unsigned char*> (brokenUtf8.getData())[brokenUtf8.getSize() - 2] =
        0xE2; // '>' becomes a cut-off sequence
    expectUnchanged (brokenUtf8.getData(), (int) brokenUtf8.getSize(), "damaged UTF-8");

    const auto notXml = wrap ("this is not < xml");
    expectUnchanged (notXml.getData(), (int) notXml.getSize(), "malformed XML");
    const auto otherRoot = wrap ("<SomethingElse><P id=\"r1_mode\" v=\"2\"/></SomethingElse>");
    expectUnchanged (otherRoot.getData(), (int) otherRoot.getSize(), "other root");

    // Refusing this must not cost stack depth in proportion to the 100000 levels.
    const auto deepBlock = wrap (juce::String::repeatedString ("<KIVRemote>", 100000));
    expectUnchanged (deepBlock.getData(), (int) deepBlock.getSize(), "deeply nested");

    // A length field that claims more than the block holds: the document was cut short.
    auto truncated = good;
    // Removes the terminator and nine characters of text, so the end tag stops after "</K". The
    // length set next is the largest positive int, which passes a check of the sign and fails only
    // when compared with the block's size.
    truncated.setSize (good.getSize() - 10);
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (truncated.getData()) + 4) =
        juce::ByteOrder::swapIfBigEndian (0x7fffffffu);
    expectUnchanged (truncated.getData(), (int) truncated.getSize(), "truncated");
}

TEST (ProjectState, ThousandsOfDamagedBlocksNeverCrash)
{
    KIVRemoteProcessor source;
    const auto good = stateOf (source);
    juce::Random random (1234);

    // One instance takes all the blocks in turn. What an accepted block changes stays in effect
    // for the next, so the limits are checked along a long chain of loads and not just from a
    // fresh start.
    KIVRemoteProcessor p;
    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock block;
        switch (i % 3)
        {
            case 0: // random bytes, sometimes with a valid header
                // Sizes from 0 to 399, so empty blocks and blocks shorter than the header occur
                // too.
                block.setSize ((size_t) random.nextInt (400));
                random.fillBitsRandomly (block.getData(), block.getSize());
                // The size check comes first because four bytes are overwritten below. The length
                // field stays random even when the magic is right.
                if (block.getSize() >= 9 && random.nextBool())
                    *reinterpret_cast<juce::uint32*> (block.getData()) =
                        juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
                break;
            case 1: // a real document with flipped bytes
                block = good;
                // Replaces between one and twenty bytes at any position, header and terminator
                // included.
                for (int k = 0; k < 1 + random.nextInt (20); ++k)
                    static_cast<char*> (block.getData())[random.nextInt ((int) block.getSize())] =
                        (char) random.nextInt (256);
                break;
            default: // a real document cut short
                block = good;
                // The length field still states the old length, so it claims more than the
                // shortened block holds.
                block.setSize ((size_t) random.nextInt ((int) good.getSize()));
                break;
        }
        p.setStateInformation (block.getData(), (int) block.getSize());
        // Checked after each load, accepted or refused: the parameter list keeps its size and the
        // offset stays a finite number from -30 to 100.
        ASSERT_EQ (p.parameters().refs.size(), 78u);
        ASSERT_TRUE (std::isfinite (p.clockSettings().offsetMs.load()));
        ASSERT_GE (p.clockSettings().offsetMs.load(), -30.0f);
        ASSERT_LE (p.clockSettings().offsetMs.load(), 100.0f);
    }
}

// The element shape that crashed JUCE's one-line writer in a settings file (text, then an
// element holding one) can stand anywhere in a block: the block's values are read, and
// what is saved again is written from those values, never from the host's elements.
TEST (ProjectState, ElementsOfAnyShapeInsideABlockAreNeverWrittenBack)
{
    KIVRemoteProcessor p;
    load (p, "<KIVRemote outPort=\"A\" clockOffset=\"7\">t<a>t<b><c/></b></a>"
             "<P id=\"remote_ch\" v=\"9\">t<b><c/></b></P>"
             "<BeforeChain row=\"2\" chan=\"4\">t<b><c/></b></BeforeChain></KIVRemote>");
    // The wanted values stand next to or around the odd elements, so reading has to skip those
    // without losing what belongs to the project.
    EXPECT_EQ (p.parameters().remoteCh->get(), 9);
    EXPECT_EQ (p.clockSettings().offsetMs.load(), 7.0f);
    EXPECT_EQ (p.controller().chosenOutput(), "A");

    const auto saved = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("a"), nullptr);
    // What the plug-in writes is a root with childless elements below it, so any nested element
    // here would have come from the loaded block.
    for (auto* e : xml->getChildIterator())
        EXPECT_EQ (e->getNumChildElements(), 0) << e->getTagName();
}
