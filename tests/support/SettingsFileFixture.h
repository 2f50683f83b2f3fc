#pragma once

#include "core/UserSettingsFile.h"
#include "support/DamagedSettings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace kiv::test
{
/** The per-user settings file in the test's own HOME, removed before and after each
    test, and written the way another instance (or an earlier session) left it. */
struct SettingsFileFixture : ::testing::Test
{
    void SetUp() override { file().deleteFile(); }
    void TearDown() override { file().deleteFile(); }

    static juce::File file() { return UserSettingsFile::fileOptions().getDefaultFile(); }

    static void store (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        juce::PropertiesFile f (UserSettingsFile::fileOptions());
        for (auto& [key, value] : values)
            f.setValue (key, value);
        ASSERT_TRUE (f.saveIfNeeded());
    }

    /** A damaged case's values, beside the ports "KIV OUT" and "KIV IN". */
    static void store (const DamagedFileCase& c)
    {
        store ({ { "clockSource", c.source },
                 { "clockOffset", c.offset },
                 { "remoteChannel", c.channel },
                 { "outPort", "KIV OUT" },
                 { "inPort", "KIV IN" },
                 { "cableCheck", c.cable } });
    }
};
} // namespace kiv::test
