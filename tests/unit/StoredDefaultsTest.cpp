// The per-user defaults file, read and written in the test's own HOME.

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using kiv::KIVRemoteProcessor;

namespace
{
// The fixture lets each test decide what the defaults file holds before a processor exists, then
// checks what the processor took from it. The file is deleted before and after each test, so a
// file left by an aborted run can't leak in. Since the settings are expected right after
// construction, a test has to write the file first and construct the processor second.
struct StoredDefaults : ::testing::Test
{
    void SetUp() override { file().deleteFile(); }
    void TearDown() override { file().deleteFile(); }

    static juce::File file() { return kiv::StoredDefaults::fileOptions().getDefaultFile(); }

    // What another instance (or an earlier session) left in the file.
    static void store (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        // Opening the file loads what it already holds, so keys missing from the list keep their
        // earlier values. The loop over the cases therefore passes the same six keys in each
        // round.
        juce::PropertiesFile f (kiv::StoredDefaults::fileOptions());
        for (auto& [key, value] : values)
            f.setValue (key, value);
        // A fatal assertion leaves only this helper, not the calling test, which would carry on
        // with whatever file is there.
        ASSERT_TRUE (f.saveIfNeeded());
    }
};
} // namespace

TEST_F (StoredDefaults, NoFileGivesTheBuiltInDefaults)
{
    KIVRemoteProcessor p;
    EXPECT_TRUE (p.controller().chosenOutput().isEmpty());
    EXPECT_TRUE (p.controller().chosenInput().isEmpty());
    EXPECT_EQ (p.clockSettings().source.load(), kiv::ClockSource::Plugin);
    EXPECT_EQ (p.clockSettings().offsetMs.load(), 0.0f);
    EXPECT_TRUE (p.engine().cableCheckOn());
    EXPECT_EQ (p.parameters().remoteCh->get(), 16);
    // Guards the developer's real settings: the tests delete this file, so it must lie under HOME.
    // With HOME unset the fallback "?" can't start an absolute path, and the check fails.
    EXPECT_TRUE (file().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));
}

TEST_F (StoredDefaults, StoredValuesAreLoadedAndClamped)
{
    struct Case
    {
        juce::String source, offset, channel;
        int wantSource;
        float wantOffset;
        int wantChannel;
    };
    // Offsets are held to -30..100 and channels to 1..16, so 250 gives 100 and 99 gives 16. An
    // out-of-range source isn't moved to the nearest choice: 2 gives 0, not 1.
    const Case cases[] = {
        { "1", "12", "5", 1, 12.0f, 5 },
        { "2", "250", "0", 0, 100.0f, 1 },
        { "-1", "-45", "99", 0, -30.0f, 16 },
        { "1x", "  -7ms", "+3", 1, -7.0f, 3 }, // leading digits count
        { "99999999999999999999", "99999999999999999999", "-99999999999999999999", 0, 100.0f, 1 }, // overflow saturates
        { "abc", "", "", 0, 0.0f, 1 }, // no digits read as 0
    };
    for (auto& c : cases)
    {
        store ({ { "clockSource", c.source },
                 { "clockOffset", c.offset },
                 { "remoteChannel", c.channel },
                 { "outPort", "KIV OUT" },
                 { "inPort", "KIV IN" },
                 { "cableCheck", "0" } });
        KIVRemoteProcessor p;
        EXPECT_EQ (kiv::storedClockSource (p.clockSettings().source.load()), c.wantSource) << c.source;
        EXPECT_EQ (p.clockSettings().offsetMs.load(), c.wantOffset) << c.offset;
        EXPECT_EQ (p.parameters().remoteCh->get(), c.wantChannel) << c.channel;
        EXPECT_EQ (p.controller().chosenOutput(), "KIV OUT");
        EXPECT_EQ (p.controller().chosenInput(), "KIV IN");
        EXPECT_FALSE (p.engine().cableCheckOn());
        // A channel from the file is not a change for the device.
        EXPECT_EQ (p.engine().lastSeenValue (1), c.wantChannel);
    }
}

TEST_F (StoredDefaults, SaveWritesTheStudioSettingsForTheNextInstance)
{
    {
        KIVRemoteProcessor p;
        p.engine().portWatch().chooseOutput ("USB MIDI 1");
        p.engine().portWatch().chooseInput ("USB MIDI 2");
        p.clockSettings().source = kiv::ClockSource::Host;
        p.clockSettings().offsetMs = -12.6f;
        kiv::setPlainNotifying (p.parameters().remoteCh, 9);
        p.controller().saveAsDefaults();

        // Reads the file back from disk while the first processor is still alive, so the save
        // itself must have written it. The offset -12.6 is stored rounded, as -13.
        juce::PropertiesFile f (kiv::StoredDefaults::fileOptions());
        EXPECT_EQ (f.getValue ("clockOffset"), "-13");
        EXPECT_FALSE (f.containsKey ("cableCheck"));
        EXPECT_FALSE (f.containsKey ("scale"));
    }
    // Constructed after the block has destroyed the first processor, so the values can only come
    // through the file; hence -13, not -12.6.
    KIVRemoteProcessor next;
    EXPECT_EQ (next.controller().chosenOutput(), "USB MIDI 1");
    EXPECT_EQ (next.controller().chosenInput(), "USB MIDI 2");
    EXPECT_EQ (next.clockSettings().source.load(), kiv::ClockSource::Host);
    EXPECT_EQ (next.clockSettings().offsetMs.load(), -13.0f);
    EXPECT_EQ (next.parameters().remoteCh->get(), 9);
}

TEST_F (StoredDefaults, UnreadableFileCountsAsMissing)
{
    // Writing the text doesn't create missing folders, and a fresh HOME may not have this one yet.
    file().getParentDirectory().createDirectory();
    // The tag is cut off before it closes, so the XML doesn't parse.
    file().replaceWithText ("<PROPERTIES><VALUE name=\"clockSource\" val=\"1\"");
    KIVRemoteProcessor p;
    EXPECT_EQ (p.clockSettings().source.load(), kiv::ClockSource::Plugin);
    EXPECT_EQ (p.parameters().remoteCh->get(), 16);
}
