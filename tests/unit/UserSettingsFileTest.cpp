// The per-user settings file as the processor reads and writes it, in the test's own HOME.

#include "core/PluginProcessor.h"
#include "support/SettingsFileFixture.h"

#include <gtest/gtest.h>

using kiv::KIVRemoteProcessor;

namespace
{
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
    EXPECT_TRUE (file().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));
}

TEST_F (UserSettingsFile, StoredValuesAreLoadedAndClamped)
{
    for (auto& c : kiv::test::damagedFileCases)
    {
        store (c);
        KIVRemoteProcessor p;
        EXPECT_EQ (kiv::storedClockSource (p.clockSettings().source.load()), c.wantSource) << c.source;
        EXPECT_EQ (p.clockSettings().offsetMs.load(), (float) c.wantOffset) << c.offset;
        EXPECT_EQ (p.parameters().remoteCh->get(), c.wantChannel) << c.channel;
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
        KIVRemoteProcessor p;
        p.engine().portWatch().chooseOutput ("USB MIDI 1");
        p.engine().portWatch().chooseInput ("USB MIDI 2");
        p.clockSettings().source = kiv::ClockSource::Host;
        p.clockSettings().offsetMs = -12.6f;
        kiv::setPlainNotifying (p.parameters().remoteCh, 9);
        p.controller().saveAsDefaults();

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
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("<PROPERTIES><VALUE name=\"clockSource\" val=\"1\"");
    KIVRemoteProcessor p;
    EXPECT_EQ (p.clockSettings().source.load(), kiv::ClockSource::Plugin);
    EXPECT_EQ (p.parameters().remoteCh->get(), 16);
}
