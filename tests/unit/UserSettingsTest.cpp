// The per-user settings as plain values, read and written in the test's own HOME: the
// same file and keys the processor uses today, the limits on damaged values, and a
// write that leaves the editor's own key alone.

#include "core/PluginProcessor.h"
#include "core/UserSettings.h"
#include "support/SettingsFileFixture.h"

#include <gtest/gtest.h>

using kiv::KIVRemoteProcessor;

namespace
{
// Fixture for tests that go through the settings file on disk: a test stores keys or writes a
// settings object, then reads back through a freshly opened file. It shares its name with the
// struct under test, so test bodies must spell that one kiv::UserSettings.
struct UserSettings : kiv::test::SettingsFileFixture
{
    // Opens the file anew on each call, so the result comes from disk and not from values another
    // open PropertiesFile still holds in memory.
    static kiv::UserSettings load()
    {
        const juce::PropertiesFile f (kiv::userSettingsFileOptions());
        return kiv::readUserSettings (f);
    }

    // Every key and value in the file as it is on disk now.
    static juce::StringPairArray onDisk()
    {
        // Returned by value: the set belongs to the temporary file object, so it has to be copied
        // before that object goes.
        return juce::PropertiesFile (kiv::userSettingsFileOptions()).getAllProperties();
    }
};
} // namespace

TEST_F (UserSettings, SameFileAndFormatAsTheProcessor)
{
    const auto ours = kiv::userSettingsFileOptions();
    const auto processors = kiv::UserSettingsFile::fileOptions();
    EXPECT_EQ (ours.getDefaultFile(), processors.getDefaultFile());
    // Guards the real settings of whoever runs the tests. With HOME unset, the "?" makes this
    // fail, where an empty fallback would match any path.
    EXPECT_TRUE (
        ours.getDefaultFile().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));
    // The same path is not enough: two openers that differ in format, key case or lock could still
    // misread or overwrite each other's file.
    EXPECT_EQ (ours.osxLibrarySubFolder, processors.osxLibrarySubFolder);
    EXPECT_EQ (ours.commonToAllUsers, processors.commonToAllUsers);
    EXPECT_EQ (ours.ignoreCaseOfKeyNames, processors.ignoreCaseOfKeyNames);
    EXPECT_EQ (ours.doNotSave, processors.doNotSave);
    EXPECT_EQ (ours.millisecondsBeforeSaving, processors.millisecondsBeforeSaving);
    EXPECT_EQ (ours.storageFormat, processors.storageFormat);
    EXPECT_EQ (ours.processLock, processors.processLock);
}

TEST_F (UserSettings, NoFileGivesTheBuiltInDefaults)
{
    const auto d = load();
    EXPECT_TRUE (d.cableCheck);
    EXPECT_TRUE (d.outPort.isEmpty());
    EXPECT_TRUE (d.inPort.isEmpty());
    EXPECT_EQ (d.clockSource, kiv::ClockSource::Plugin);
    EXPECT_EQ (d.clockOffset, 0);
    EXPECT_EQ (d.remoteChannel, 16);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE (file().exists());
}

TEST_F (UserSettings, StoredValuesAreReadAndLimited)
{
    for (auto& c : kiv::test::damagedFileCases)
    {
        store (c);
        const auto d = load();
        // Compared in stored form, because the case table gives the expected source the way the
        // file holds it.
        EXPECT_EQ (kiv::storedClockSource (d.clockSource), c.wantSource) << c.source;
        EXPECT_EQ (d.clockOffset, c.wantOffset) << c.offset;
        EXPECT_EQ (d.remoteChannel, c.wantChannel) << c.channel;
        EXPECT_EQ (d.cableCheck, c.wantCable) << c.cable;
        EXPECT_EQ (d.outPort, "KIV OUT");
        EXPECT_EQ (d.inPort, "KIV IN");
    }
}

TEST_F (UserSettings, ReadsWhatTheProcessorLoads)
{
    // Each value differs from its built-in default, so if only one of the two readers fell back to
    // a default, the comparison would show it.
    store ({ { "clockSource", "1" },
             { "clockOffset", "-45" },
             { "remoteChannel", "7" },
             { "outPort", "A" },
             { "inPort", "B" },
             { "cableCheck", "0" } });
    const auto d = load();
    // Constructed after store(), so that the file is already there when the processor loads its
    // settings.
    KIVRemoteProcessor p;
    EXPECT_EQ (d.cableCheck, p.engine().cableCheckOn());
    EXPECT_EQ (d.outPort, p.controller().chosenOutput());
    EXPECT_EQ (d.inPort, p.controller().chosenInput());
    EXPECT_EQ (d.clockSource, p.clockSettings().source.load());
    EXPECT_EQ ((float) d.clockOffset, p.clockSettings().offsetMs.load());
    EXPECT_EQ (d.remoteChannel, p.parameters().remoteCh->get());
}

TEST_F (UserSettings, WriteSavesAtOnceAndLeavesTheEditorsScale)
{
    store ({ { "scale", "0.9" }, { "cableCheck", "1" } });

    kiv::UserSettings d;
    d.cableCheck = false; // not written: the file keeps its own "1"
    // Quotes, angle brackets and a two-byte UTF-8 letter: the name must survive XML escaping and
    // come back unchanged.
    d.outPort = juce::String::fromUTF8 ("USB MIDI \"1\" <\xc3\xa9>");
    d.inPort = "USB MIDI 2";
    d.clockSource = kiv::ClockSource::Host;
    d.clockOffset = -13;
    d.remoteChannel = 9;
    {
        juce::PropertiesFile f (kiv::userSettingsFileOptions());
        kiv::writeUserSettings (f, d);
        // Read from disk while f still lives: the write must not wait for the save timer.
        const auto disk = onDisk();
        // The five written keys plus the stored "scale" and "cableCheck".
        EXPECT_EQ (disk.size(), 7);
        EXPECT_EQ (disk["scale"], "0.9");
        EXPECT_EQ (disk["clockOffset"], "-13");
    }

    const auto back = load();
    // d held false, so true shows that the write did not carry its value over.
    EXPECT_EQ (back.cableCheck, true);
    EXPECT_EQ (back.outPort, d.outPort);
    EXPECT_EQ (back.inPort, d.inPort);
    EXPECT_EQ (back.clockSource, kiv::ClockSource::Host);
    EXPECT_EQ (back.clockOffset, -13);
    EXPECT_EQ (back.remoteChannel, 9);
}

TEST_F (UserSettings, WritesOnlyTheStudioKeys)
{
    kiv::UserSettings d;
    d.cableCheck = false; // the settings page's own key: never written here
    d.outPort = "USB MIDI 1";
    d.clockSource = kiv::ClockSource::Host;
    // Rounds to -13, where cutting off the fraction would give -12.
    d.clockOffset = juce::roundToInt (-12.6f);
    d.remoteChannel = 9;
    {
        juce::PropertiesFile f (kiv::userSettingsFileOptions());
        kiv::writeUserSettings (f, d);
    }

    juce::StringPairArray want;
    want.set ("outPort", "USB MIDI 1");
    // Never set above, yet the key must still be written, with an empty value.
    want.set ("inPort", "");
    want.set ("clockSource", "1");
    want.set ("clockOffset", "-13");
    want.set ("remoteChannel", "9");
    // Compares the whole set, so an extra key such as "cableCheck" fails as surely as a missing
    // one.
    EXPECT_EQ (onDisk(), want);
}

TEST_F (UserSettings, UnreadableFileCountsAsMissing)
{
    // Nothing was stored in this test, so the folder may not exist yet.
    file().getParentDirectory().createDirectory();
    // Cut off inside the tag, after a complete clockSource of "1". A reader that salvaged the
    // fragment would report Host, not the default Plugin.
    file().replaceWithText ("<PROPERTIES><VALUE name=\"clockSource\" val=\"1\"");
    const auto d = load();
    EXPECT_EQ (d.clockSource, kiv::ClockSource::Plugin);
    EXPECT_EQ (d.remoteChannel, 16);
    EXPECT_TRUE (d.cableCheck);
}
