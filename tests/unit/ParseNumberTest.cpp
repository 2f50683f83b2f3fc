// Our readers of numbers that arrive as text: atoi's reading without its overflow, a
// strict reading of real numbers that takes every double JUCE writes, and the text a
// host hands a parameter read the same safe way.

#include "core/ParseNumber.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace kiv;

TEST (ParseLeadingInt, ReadsLikeAtoiWithoutOverflow)
{
    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();
    const std::pair<const char*, int> cases[] = {
        { "", 0 },
        { "abc", 0 },
        { "42", 42 },
        { "  42", 42 },
        { "\t-7", -7 },
        { "+3", 3 },
        { "12ab", 12 },
        { "- 3", 0 },
        { "3.9", 3 },
        { "2147483647", maxInt },
        { "-2147483648", minInt },
        { "2147483648", maxInt },
        { "-2147483649", minInt },
        { "999999999999999999999999", maxInt },
        { "-999999999999999999999999", minInt },
        { "0007", 7 },
        { "\xc4\xa0" "5", 0 }, // U+0120, whose low byte is a blank, is not one
    };
    for (auto& [text, want] : cases)
        EXPECT_EQ (kiv::parseLeadingInt (juce::String::fromUTF8 (text)), want) << '"' << text << '"';
}

TEST (ParseDouble, ReadsOnePlainNumberOrNothing)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "12.25", 12.25 },
        { "-30.0001", -30.0001 },
        { " 7.5\t", 7.5 },
        { "+4", 4.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "-1e9", -1e9 },
        { "1e-05", 1e-5 },
        { "1E+2", 100.0 },
        { "00012", 12.0 },
        // The project block that stopped the test command: an exponent no double holds.
        { "33E29999923706055", std::nullopt },
        { "1e400", std::nullopt },
        { "1e-400", std::nullopt },
        { "inf", std::nullopt },
        { "-inf", std::nullopt },
        { "+inf", std::nullopt },
        { "nan", std::nullopt },
        { "infinity", std::nullopt },
        { "0x10", std::nullopt },
        { "12.5ms", std::nullopt },
        { "1e", std::nullopt },
        { "12,5", std::nullopt },
        { "1 2", std::nullopt },
        { "+-1", std::nullopt },
        { "--1", std::nullopt },
        { "-", std::nullopt },
        { ".", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "\xef\xbc\x91", std::nullopt }, // a full-width digit one
    };
    for (auto& [text, want] : cases)
        EXPECT_EQ (kiv::parseDouble (juce::String::fromUTF8 (text)), want) << '"' << text << '"';
}

TEST (ParseDouble, ReadsWhatJuceWritesAsJuceReadsIt)
{
    // XmlElement and PropertiesFile write a double with 16 significant digits. Read back,
    // each gives the value JUCE's own reader gives, so an offset (a float) survives a
    // save and a load exactly.
    for (const float f : { -30.0f, -12.25f, -0.0f, 0.0f, 1e-7f, 0.1f, 1.0f / 3.0f, 99.99f, 100.0f })
    {
        juce::XmlElement e ("x");
        e.setAttribute ("v", (double) f);
        const auto text = e.getStringAttribute ("v");
        const auto read = kiv::parseDouble (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ ((float) *read, f) << text;
        EXPECT_EQ (*read, text.getDoubleValue()) << text;
    }
    for (const double d : { 0.75, 1.0 / 3.0, 2.9999999999999996, 123456789.125, 1e-300, 1e300 })
    {
        const auto text = juce::var (d).toString();
        EXPECT_EQ (kiv::parseDouble (text), std::optional<double> (text.getDoubleValue())) << text;
    }
}

TEST (ParameterText, WhatAHostTypesIsReadWithoutWrapping)
{
    // A VST3 host hands typed text to getValueForText. JUCE's own reading wraps
    // "4294967301" round to 5 and "4294967296" to 0; ours saturates, then the range limits.
    KIVRemoteProcessor p;
    const auto& params = p.parameters();
    struct Case
    {
        juce::RangedAudioParameter* param;
        const char* text;
        int want;
    };
    const Case cases[] = {
        { params.remoteCh, "5", 5 },
        { params.remoteCh, " 9 ch", 9 },
        { params.remoteCh, "4294967301", 16 },
        { params.remoteCh, "-2147483648", 1 },
        { params.remoteCh, "-99999999999999999999", 1 },
        { params.rows[0].prog, "128", 128 },
        { params.rows[0].prog, "4294967297", 128 },
        { params.rows[1].steps[3], "yes", 1 },
        { params.rows[1].steps[3], "OFF", 0 },
        { params.rows[1].steps[3], "0", 0 },
        { params.rows[1].steps[3], "4294967296", 1 },
        { params.autoSend, "false", 0 },
        { params.autoSend, "-2147483648", 1 },
    };
    for (const auto& c : cases)
    {
        const auto value = c.param->convertFrom0to1 (c.param->getValueForText (c.text));
        EXPECT_EQ (juce::roundToInt (value), c.want) << c.param->getParameterID() << " \"" << c.text << '"';
    }
}
