// Where the per-user files live on Linux, and a file from where earlier versions kept it
// taken over once. HOME is the test's own folder; XDG_CONFIG_HOME is set per case and
// put back after.

#include "core/PluginProcessor.h"
#include "core/SettingsLocation.h"
#include "core/UserSettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#if JUCE_LINUX || JUCE_BSD

namespace
{
juce::File home() { return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", "")); }
juce::File oldFile() { return home().getChildFile ("KIV Remote/KIV Remote.settings"); }
juce::File settingsFile() { return kiv::UserSettingsFile::fileOptions().getDefaultFile(); }

/** XDG_CONFIG_HOME as one case wants it, and as it was again afterwards. */
struct ConfigHome
{
    explicit ConfigHome (const std::optional<juce::String>& value)
    {
        if (const char* was = std::getenv ("XDG_CONFIG_HOME"))
            before = juce::String (was);
        if (value)
            setenv ("XDG_CONFIG_HOME", value->toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
    }
    ~ConfigHome()
    {
        if (before)
            setenv ("XDG_CONFIG_HOME", before->toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
    }
    std::optional<juce::String> before;
};

void write (const juce::File& file, const juce::String& outPort)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"outPort\" val=\""
                                       + outPort + "\"/>\n</PROPERTIES>\n"));
}

struct SettingsLocation : ::testing::Test
{
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean()
    {
        home().getChildFile ("KIV Remote").deleteRecursively();
        home().getChildFile (".config").deleteRecursively();
        home().getChildFile ("elsewhere").deleteRecursively();
    }
};
} // namespace

TEST_F (SettingsLocation, UnderTheXdgConfigFolderElseDotConfig)
{
    const auto elsewhere = home().getChildFile ("elsewhere");
    struct Case
    {
        std::optional<juce::String> xdg;
        juce::File folder;
    };
    // A relative XDG_CONFIG_HOME is to be ignored, like an empty one.
    const Case cases[] = {
        { std::nullopt, home().getChildFile (".config/KIV Remote") },
        { juce::String(), home().getChildFile (".config/KIV Remote") },
        { juce::String ("relative/config"), home().getChildFile (".config/KIV Remote") },
        { elsewhere.getFullPathName(), elsewhere.getChildFile ("KIV Remote") },
    };
    for (const auto& c : cases)
    {
        ConfigHome xdg (c.xdg);
        SCOPED_TRACE (c.xdg.value_or ("(unset)"));
        EXPECT_EQ (settingsFile(), c.folder.getChildFile ("KIV Remote.settings"));
        // The Standalone's own file sits beside it under another name.
        EXPECT_EQ (kiv::standaloneSettingsFileOptions().getDefaultFile(), c.folder.getChildFile ("Standalone.settings"));

        // And that is where an instance reads and writes.
        write (settingsFile(), "Studio Out");
        {
            kiv::KIVRemoteProcessor p;
            EXPECT_EQ (p.controller().chosenOutput(), "Studio Out");
        }
        settingsFile().deleteFile();
    }
}

TEST_F (SettingsLocation, AFileAtTheOldPlaceIsTakenOverOnce)
{
    ConfigHome xdg (std::nullopt);
    write (oldFile(), "Remembered Out");
    {
        kiv::KIVRemoteProcessor p;
        EXPECT_EQ (p.controller().chosenOutput(), "Remembered Out");
    }
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (oldFile().exists());
    EXPECT_FALSE (oldFile().getParentDirectory().exists()) << "the emptied old folder stays in the home folder";

    // From then on the new place is the one: a file put at the old place again is not read.
    write (oldFile(), "Stale Out");
    kiv::KIVRemoteProcessor later;
    EXPECT_EQ (later.controller().chosenOutput(), "Remembered Out");
    EXPECT_TRUE (oldFile().existsAsFile()) << "a file at the old place is left alone once the new one exists";
}

TEST_F (SettingsLocation, AnOldFolderWithOtherFilesInItStays)
{
    ConfigHome xdg (std::nullopt);
    write (oldFile(), "Remembered Out");
    ASSERT_TRUE (oldFile().getSiblingFile ("notes.txt").replaceWithText ("mine"));
    kiv::KIVRemoteProcessor p;
    EXPECT_EQ (p.controller().chosenOutput(), "Remembered Out");
    EXPECT_TRUE (oldFile().getSiblingFile ("notes.txt").existsAsFile());
}

TEST_F (SettingsLocation, TheStandalonesFileFromJucesOldPlaceIsTakenOverOnce)
{
    ConfigHome xdg (std::nullopt);
    const auto old = home().getChildFile (".config/KIV Remote.settings");
    const auto now = kiv::standaloneSettingsFileOptions().getDefaultFile();
    write (old, "App Out");
    kiv::moveStandaloneSettingsFromOldPlace();
    EXPECT_FALSE (old.exists());
    ASSERT_TRUE (now.existsAsFile());
    EXPECT_TRUE (now.loadFileAsString().contains ("App Out"));

    // A file at the new place wins: one put at the old place again is left alone.
    write (old, "Stale Out");
    kiv::moveStandaloneSettingsFromOldPlace();
    EXPECT_TRUE (old.existsAsFile());
    EXPECT_TRUE (now.loadFileAsString().contains ("App Out"));
}

#endif
