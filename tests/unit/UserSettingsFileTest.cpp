// The per-user settings file as the processor reads and writes it, in the test's own HOME.

#include "core/PluginProcessor.h"
#include "support/SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using kiv::KIVRemoteProcessor;

namespace
{
// Adds nothing to the shared fixture but a suite name of its own.
struct UserSettingsFile : kiv::test::SettingsFileFixture
{};
} // namespace

TEST_F (UserSettingsFile, NoFileGivesTheBuiltInDefaults)
{
    KIVRemoteProcessor p;
    EXPECT_TRUE (p.controller().chosenOutput().isEmpty());
    EXPECT_TRUE (p.controller().chosenInput().isEmpty());
    EXPECT_EQ (p.clockSettings().source.load(), kiv::ClockSource::Plugin);
    EXPECT_EQ (p.clockSettings().offsetMs.load(), 0.0f);
    EXPECT_TRUE (p.engine().cableCheckOn());
    EXPECT_EQ (p.parameters().remoteCh->get(), 16);
    // An unset HOME yields "?", which no absolute path starts with, so the check fails instead of
    // passing by accident.
    EXPECT_TRUE (file().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));
}

TEST_F (UserSettingsFile, StoredValuesAreLoadedAndClamped)
{
    for (auto& c : kiv::test::damagedFileCases)
    {
        // The file has to be in place before the processor is built, because the values are
        // expected right after construction. Each round builds a new instance, so nothing carries
        // over from the previous case.
        store (c);
        KIVRemoteProcessor p;
        EXPECT_EQ (kiv::storedClockSource (p.clockSettings().source.load()), c.wantSource) << c.source;
        EXPECT_EQ (p.clockSettings().offsetMs.load(), (float) c.wantOffset) << c.offset;
        EXPECT_EQ (p.parameters().remoteCh->get(), c.wantChannel) << c.channel;
        // The port names are the same for every case: a damaged value elsewhere in the file does
        // not cost them.
        EXPECT_EQ (p.controller().chosenOutput(), "KIV OUT");
        EXPECT_EQ (p.controller().chosenInput(), "KIV IN");
        EXPECT_EQ (p.engine().cableCheckOn(), c.wantCable) << c.cable;
        // A channel from the file is not a change for the device.
        EXPECT_EQ (p.engine().lastSeenValue (1), c.wantChannel);
    }
}

TEST_F (UserSettingsFile, SaveWritesTheStudioSettingsForTheNextInstance)
{
    {
        // The inner block destroys this instance before the next one is built, so the two share
        // the settings through the file and not through a live object.
        KIVRemoteProcessor p;
        p.engine().portWatch().chooseOutput ("USB MIDI 1");
        p.engine().portWatch().chooseInput ("USB MIDI 2");
        p.clockSettings().source = kiv::ClockSource::Host;
        // Stored as a whole number of milliseconds: -12.6 is rounded to -13, not cut to -12, and
        // the next instance loads -13.0.
        p.clockSettings().offsetMs = -12.6f;
        kiv::setPlainNotifying (p.parameters().remoteCh, 9);
        p.controller().saveAsDefaults();

        // A second reader with the same options sees what is on disk, so the save must have been
        // written out by the time saveAsDefaults returns.
        juce::PropertiesFile f (kiv::UserSettingsFile::fileOptions());
        EXPECT_EQ (f.getValue ("clockOffset"), "-13");
        EXPECT_FALSE (f.containsKey ("cableCheck"));
        EXPECT_FALSE (f.containsKey ("scale"));
    }
    KIVRemoteProcessor next;
    EXPECT_EQ (next.controller().chosenOutput(), "USB MIDI 1");
    EXPECT_EQ (next.controller().chosenInput(), "USB MIDI 2");
    EXPECT_EQ (next.clockSettings().source.load(), kiv::ClockSource::Host);
    EXPECT_EQ (next.clockSettings().offsetMs.load(), -13.0f);
    EXPECT_EQ (next.parameters().remoteCh->get(), 9);
}

TEST_F (UserSettingsFile, UnreadableFileCountsAsMissing)
{
    // The write needs its directory. If it failed, the test would still pass, because a missing
    // file gives the same defaults.
    file().getParentDirectory().createDirectory();
    // Cut off inside the first VALUE tag. The clockSource text is still legible, but nothing is
    // taken from a file that does not parse.
    file().replaceWithText ("<PROPERTIES><VALUE name=\"clockSource\" val=\"1\"");
    KIVRemoteProcessor p;
    EXPECT_EQ (p.clockSettings().source.load(), kiv::ClockSource::Plugin);
    EXPECT_EQ (p.parameters().remoteCh->get(), 16);
}

TEST_F (UserSettingsFile, TheEditorsScaleIsAPlainNumberOrMissing)
{
    // Blanks around the number and an exponent are accepted. Trailing characters, overflow to
    // infinity, the words inf and nan, and hexadecimal floats are refused, although the C
    // library's strtod would take several of them.
    const std::pair<const char*, double> cases[] = {
        { "0.9", 0.9 },       { " 1.25 ", 1.25 }, { "2e0", 2.0 },  { "0.9x", -1.0 }, { "1e99999", -1.0 },
        { "-1e99999", -1.0 }, { "inf", -1.0 },     { "nan", -1.0 }, { "", -1.0 },     { "0x1p-1", -1.0 },
    };
    for (const auto& [text, want] : cases)
    {
        store ({ { "scale", text } });
        const kiv::UserSettingsFile defaults;
        // Shows that the file itself was read, so a -1.0 below is the fallback passed to scale,
        // given because the text was refused.
        EXPECT_TRUE (defaults.fileWasReadable());
        EXPECT_EQ (defaults.scale (-1.0), want) << '"' << text << '"';
    }
}

// The guard lets through every file the plug-in writes and refuses, before JUCE reads
// it, each VALUE shape that crashes JUCE's reader or that its next save turns into one.
TEST (SettingsFileShape, OnlyTheValuesThePluginWritesAreRead)
{
    struct Case
    {
        const char* why;
        const char* text;
        bool readable;
    };
    // What decides is the value after its entities are decoded. One whose first non-blank
    // character is an opening angle bracket is refused, and a line feed written as a character
    // reference counts as a blank. The same bracket later in the text, as in the first case, is
    // accepted. Elements are refused inside a VALUE but accepted inside an element JUCE skips.
    const Case cases[] = {
        { "what JUCE writes",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"outPort\" val=\"KIV &amp; &lt;1&gt;\"/>\n"
          "  <VALUE name=\"scale\" val=\"0.75\"/>\n</PROPERTIES>\n",
          true },
        { "no values", "<PROPERTIES/>", true },
        { "a value held as plain text", "<PROPERTIES><VALUE name=\"inPort\">USB &amp; MIDI</VALUE></PROPERTIES>", true },
        { "an element JUCE skips", "<PROPERTIES><OTHER><a>t<b><c/></b></a></OTHER></PROPERTIES>", true },
        { "a value beginning with a blank", "<PROPERTIES><VALUE name=\"inPort\" val=\" x &lt;\"/></PROPERTIES>", true },
        // The 74 bytes that crashed every new instance in JUCE's one-line writer.
        { "text then an element holding one",
          "<PROPERTIES><VALUE name=\"outPort\"><a>t<b><c/></b></a></VALUE></PROPERTIES>", false },
        { "any element in a value", "<PROPERTIES><VALUE name=\"outPort\"><a/></VALUE></PROPERTIES>", false },
        { "an element after text in a value", "<properties><value name=\"x\">t<a/></value></properties>", false },
        { "a value JUCE's next save stores as an element",
          "<PROPERTIES><VALUE name=\"scale\" val=\"&lt;a&gt;t&lt;b&gt;&lt;c/&gt;&lt;/b&gt;&lt;/a&gt;\"/></PROPERTIES>",
          false },
        { "the same after blanks", "<PROPERTIES><VALUE name=\"k\" val=\" &#10;&lt;K/&gt;\"/></PROPERTIES>", false },
        { "a looping document as a value",
          "<PROPERTIES><VALUE name=\"k\" val=\"&lt;K&gt;&lt;??&gt;m&lt;/K&gt;\"/></PROPERTIES>", false },
    };
    // The check takes bytes and a length, so these cases need neither a file nor a processor.
    for (const auto& c : cases)
        EXPECT_EQ (kiv::isReadableSettingsFile (c.text, std::strlen (c.text)), c.readable) << c.why;
}
