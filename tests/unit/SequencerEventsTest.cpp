// The emulated device's own reading of sequencer events: every message the KIV and the
// plug-in exchange survives the way to an event and back, and what is none of them is
// refused rather than made into something else.

#if defined(__linux__)

 #include "emulation/SequencerEvents.h"

 #include <gtest/gtest.h>

 #include <vector>

using namespace kiv::emulation;

TEST (SequencerEvents, WhatTheKivAndThePluginExchangeComesBackAsItWent)
{
    const std::vector<std::vector<unsigned char>> messages {
        { 0xF8 }, { 0xFA }, { 0xFB }, { 0xFC }, { 0x9F, 60, 100 }, { 0x80, 0, 0 }, { 0xBF, 0x13, 0x7F },
        { 0xCF, 0x70 }, { 0xE2, 0x00, 0x00 }, { 0xE2, 0x7F, 0x7F }, { 0xE2, 0x00, 0x40 },
    };
    for (const auto& m : messages)
    {
        snd_seq_event_t event;
        ASSERT_TRUE (sequencerEventOf (m.data(), (int) m.size(), event)) << (int) m[0];
        unsigned char back[3] {};
        const int size = midiBytesOf (event, back);
        EXPECT_EQ (std::vector<unsigned char> (back, back + size), m) << (int) m[0];
    }
}

TEST (SequencerEvents, OtherMessagesAreRefused)
{
    const std::vector<std::vector<unsigned char>> others { { 0xFE }, { 0xF0, 0x01 }, { 0xA0, 1, 2 }, { 0xB0, 1 }, { 0xC0, 1, 2 } };
    for (const auto& m : others)
    {
        snd_seq_event_t event;
        EXPECT_FALSE (sequencerEventOf (m.data(), (int) m.size(), event)) << (int) m[0];
    }
}

#endif
