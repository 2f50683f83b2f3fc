// Inputs that hung or crashed the host, or made JUCE's XML reader read past its buffer,
// when they reached it unchecked. Each runs against a deadline: on a reader that loops for ever
// the test fails instead of hanging the suite.

#include "core/PluginProcessor.h"
#include "core/ProjectBlock.h"
#include "core/UserSettingsFile.h"
#include "support/Deadline.h"
#include "support/ProjectText.h"

#include <gtest/gtest.h>

#include <cstring>

using kiv::KIVRemoteProcessor;
using kiv::test::parseLimit;
using kiv::test::returnsWithin;

namespace
{
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
        block.append (&v, 1); // little-endian: the low byte
    return block;
}

juce::MemoryBlock stateOf (KIVRemoteProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void changeSomething (KIVRemoteProcessor& p)
{
    p.engine().portWatch().chooseOutput ("USB MIDI 1");
    p.clockSettings().offsetMs = 17.0f;
    kiv::setPlainNotifying (p.parameters().remoteCh, 5);
}

struct Named
{
    const char* why;
    juce::MemoryBlock block;
};
} // namespace

TEST (InputsThatHung, ProjectBlocksAreRefusedAtOnceAndChangeNothing)
{
    // JUCE's "VC2!" wrapper, length 12, the text, its terminator.
    auto wrapped = bytes ({ 0x56, 0x43, 0x32, 0x21, 0x0c, 0x00, 0x00, 0x00 });
    wrapped.append ("<K><?\?>m</K>", 12);
    wrapped.append ("\0", 1);
    ASSERT_EQ (wrapped.getSize(), 21u);

    const Named blocks[] = {
        { "a foreign root holding an instruction and text", wrapped },
        { "our root holding an instruction and text",
          kiv::test::wrapProjectText ("<KIVRemote version=\"1\" clockSource=\"1\"><?x?>a</KIVRemote>") },
        { "the same after a parameter",
          kiv::test::wrapProjectText ("<KIVRemote clockSource=\"1\"><P id=\"remoteCh\" v=\"9\"/><?x?>a</KIVRemote>") },
    };

    for (const auto& [why, block] : blocks)
    {
        SCOPED_TRACE (why);
        returnsWithin (parseLimit, "readProjectBlock", [&block = block] {
            EXPECT_FALSE (kiv::readProjectBlock (block.getData(), (int) block.getSize()));
        });

        KIVRemoteProcessor p;
        changeSomething (p);
        const auto before = stateOf (p);
        returnsWithin (parseLimit, "setStateInformation",
                       [&p, &block = block] { p.setStateInformation (block.getData(), (int) block.getSize()); });
        EXPECT_EQ (stateOf (p), before);
    }
}

// A shared project can name a port anything. JUCE's settings writer hands every value
// to its XML reader; a name that reads as a looping document hung the save.
TEST (InputsThatHung, APortNameFromAProjectDoesNotHangTheSave)
{
    const auto file = kiv::UserSettingsFile::fileOptions().getDefaultFile();
    file.deleteFile();
    {
        KIVRemoteProcessor p;
        const auto block = kiv::test::wrapProjectText (
            "<KIVRemote outPort=\"&lt;K&gt;&lt;??&gt;m&lt;/K&gt;\" inPort=\"KIV IN\" clockOffset=\"12\"/>");
        p.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_EQ (p.controller().chosenOutput(), "<K><?\?>m</K>");

        returnsWithin (parseLimit, "saveAsDefaults", [&p] { p.controller().saveAsDefaults(); });
    }
    const juce::PropertiesFile onDisk (kiv::UserSettingsFile::fileOptions());
    EXPECT_FALSE (onDisk.containsKey ("outPort"));
    EXPECT_EQ (onDisk.getValue ("inPort"), "KIV IN");
    EXPECT_EQ (onDisk.getValue ("clockOffset"), "12");
    file.deleteFile();
}

namespace
{
struct SettingsFileThatHung : ::testing::TestWithParam<Named>
{
    void SetUp() override
    {
        file().getParentDirectory().createDirectory();
        const auto& bytes = GetParam().block;
        // JUCE deletes the file when asked to write nothing into it.
        ASSERT_TRUE (bytes.isEmpty() ? file().create().wasOk()
                                     : file().replaceWithData (bytes.getData(), bytes.getSize()));
    }
    void TearDown() override { file().deleteFile(); }

    static juce::File file() { return kiv::UserSettingsFile::fileOptions().getDefaultFile(); }
};

std::ostream& operator<< (std::ostream& out, const Named& n) { return out << n.why; }

juce::MemoryBlock text (const char* t) { return juce::MemoryBlock (t, std::strlen (t)); }
} // namespace

// Under AddressSanitizer the first one read past the heap buffer JUCE parses from.
TEST_P (SettingsFileThatHung, IsIgnoredAndKeptAsItWas)
{
    returnsWithin (parseLimit, "reading the settings file", [] {
        const kiv::UserSettingsFile defaults;
        EXPECT_FALSE (defaults.fileWasReadable());
        const auto d = defaults.load();
        EXPECT_TRUE (d.outPort.isEmpty());
        EXPECT_EQ (d.clockOffset, 0);
        EXPECT_EQ (d.remoteChannel, 16);
    });

    {
        KIVRemoteProcessor p;
        EXPECT_TRUE (p.controller().storedDefaultsRefused());
        EXPECT_EQ (p.parameters().remoteCh->get(), 16);

        // Nothing this instance is told to keep reaches the file.
        changeSomething (p);
        p.controller().saveAsDefaults();
        p.controller().storeCableCheck();
        p.controller().storeScale (1.5);
        p.controller().flushDefaults();
    }
    juce::MemoryBlock now;
    ASSERT_TRUE (file().loadFileAsData (now));
    EXPECT_EQ (now.toBase64Encoding(), GetParam().block.toBase64Encoding());
}

INSTANTIATE_TEST_SUITE_P (
    Files, SettingsFileThatHung,
    ::testing::Values (Named { "ends inside a character", text ("<PROPERTIES>\xff") },
                       Named { "an instruction and text inside the root", text ("<PROPERTIES\xbe<?\?>\x01") },
                       Named { "the same in valid UTF-8", text ("<PROPERTIES><?x?>a</PROPERTIES>") },
                       Named { "a document of another kind", text ("<KIVRemote clockOffset=\"9\"/>") },
                       Named { "JUCE's binary format", text ("PROP\xff\xff\xff\x7f") },
                       Named { "an empty file", text ("") },
                       // JUCE's one-line writer crashed on this in every new instance.
                       Named { "a value holding text then an element with one inside",
                               text ("<PROPERTIES><VALUE name=\"outPort\"><a>t<b><c/></b></a></VALUE></PROPERTIES>") },
                       // JUCE's save would store it as that shape, or loop reading it.
                       Named { "a value that reads as a document",
                               text ("<PROPERTIES><VALUE name=\"note\" val=\"&lt;K&gt;&lt;??&gt;m&lt;/K&gt;\"/>"
                                     "</PROPERTIES>") }));
