/*
 * Checks how parseOptions turns the demo's argument list into an options value. A refusal shows as
 * a non-empty error text, so the tests look at that before they trust the other fields. Moments
 * for --at are given in seconds and come back in milliseconds, sorted by time. The last test walks
 * the key table itself, which ties the table, the parser and the usage text together.
 */
#include "DemoKeys.h"
#include "DemoOptions.h"

#include <gtest/gtest.h>

#include <utility>

using demo::parseOptions;

TEST (DemoOptions, DefaultsAreAWindowAt120Bpm)
{
    const auto o = parseOptions ({});
    EXPECT_TRUE (o.error.isEmpty());
    EXPECT_FALSE (o.headless());
    EXPECT_DOUBLE_EQ (o.bpm, 120.0);
    EXPECT_FALSE (o.stopped);
    EXPECT_TRUE (o.walk);
}

TEST (DemoOptions, ReadsTheHeadlessCommandLine)
{
    const auto o = parseOptions (juce::StringArray { "--headless", "8", "--snapshot", "build/x.png", "--check", "--bpm",
                                                     "98.5", "--stopped", "--no-walk" });
    EXPECT_TRUE (o.error.isEmpty()) << o.error;
    EXPECT_DOUBLE_EQ (o.headlessSeconds, 8.0);
    EXPECT_EQ (o.snapshotFile, "build/x.png");
    EXPECT_TRUE (o.check);
    EXPECT_DOUBLE_EQ (o.bpm, 98.5);
    EXPECT_TRUE (o.stopped);
    EXPECT_FALSE (o.walk);
}

TEST (DemoOptions, RefusesWhatItCannotUse)
{
    // Covers missing values, text where a number belongs, numbers out of range and unknown names.
    // "9:cc" shows that a longer text is not cut to its first letter, as "9:c" is accepted below.
    const juce::StringArray bad[] = {
        { "--bpm" },       { "--bpm", "fast" },   { "--bpm", "0" },  { "--bpm", "-120" },  { "--bpm", "400" },
        { "--headless" },  { "--headless", "0" }, { "--snapshot" },  { "--check" },        { "--frobnicate" },
        { "--at" },        { "--at", "9" },       { "--at", "9:z" }, { "--at", "soon:c" }, { "--at", "9:cc" },
        { "--at", "9:q" },       { "--at", "9:quit" },  { "--at", "9:own clock" },
    };
    for (const auto& args : bad)
        EXPECT_TRUE (parseOptions (args).error.isNotEmpty()) << args.joinIntoString (" ").toStdString();
}

TEST (DemoOptions, KeysAtMomentsComeEarliestFirst)
{
    // The two keys at 9 seconds come first and third on the command line, and must keep their
    // given order, c before +, after sorting.
    const auto o =
        parseOptions (juce::StringArray { "--at", "9:c", "--at", "2.5:space", "--at", "9:+", "--at", "4:o", "--at", "0:r",
                                          "--at", "5:d", "--at", "6:i" });
    ASSERT_TRUE (o.error.isEmpty()) << o.error;
    // An assertion that ends the test, because the loop below indexes seven keys.
    ASSERT_EQ (o.keys.size(), 7u);
    const std::pair<double, juce::juce_wchar> want[] {
        { 0.0, 'r' }, { 2500.0, ' ' }, { 4000.0, 'o' }, { 5000.0, 'd' }, { 6000.0, 'i' }, { 9000.0, 'c' }, { 9000.0, '+' }
    };
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_DOUBLE_EQ (o.keys[i].atMs, want[i].first) << i;
        EXPECT_EQ (o.keys[i].key, want[i].second) << i;
    }
}

TEST (DemoOptions, AKeyAtAMomentGoesByItsKeyOrItsName)
{
    // Every key the window knows has a name for --at, and both say the same key.
    for (const auto& k : demo::demoKeys())
    {
        // The space key is written out as a word, the form --at takes for it.
        const juce::String byKey = k.key == ' ' ? juce::String ("space") : juce::String::charToString (k.key);
        // The upper case spelling checks that names are matched without regard to case.
        for (const auto& given : { byKey, juce::String (k.name), juce::String (k.name).toUpperCase() })
        {
            const auto o = parseOptions (juce::StringArray { "--at", "3:" + given });
            ASSERT_TRUE (o.error.isEmpty()) << given << ": " << o.error;
            ASSERT_EQ (o.keys.size(), 1u);
            EXPECT_EQ (o.keys[0].key, k.key) << given;
        }
        // A key added to the table without a mention in the usage text fails here.
        EXPECT_TRUE (demo::usage().contains (k.name)) << k.name;
    }
}
