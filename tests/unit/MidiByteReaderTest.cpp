// The emulated KIV's MIDI IN behind a raw MIDI device reads a byte stream, not messages:
// what it makes of the streams a sender or an interface really produces.

#include "emulation/AlsaKivPorts.h"

#include <gtest/gtest.h>

#include <vector>

using kiv::emulation::MidiByteReader;

namespace
{
using Bytes = std::vector<unsigned char>;

// Feeds the stream one byte at a time, so a message is collected at the byte that completes it and
// an unfinished one adds nothing.
std::vector<Bytes> messagesOf (const Bytes& stream)
{
    // A new reader for each stream keeps running status from carrying over between cases.
    MidiByteReader reader;
    std::vector<Bytes> out;
    for (auto b : stream)
    {
        const unsigned char* message = nullptr;
        int size = 0;
        // The bytes are copied out before the next feed, so the results don't depend on the
        // reader's pointer staying valid.
        if (reader.feed (b, message, size))
            out.emplace_back (message, message + size);
    }
    return out;
}

struct Case
{
    const char* what;
    Bytes stream;
    // In order of completion: a clock byte inside a note comes before that note.
    std::vector<Bytes> messages;
};

class MidiByteReaderTest : public ::testing::TestWithParam<Case>
{};
} // namespace

TEST_P (MidiByteReaderTest, SplitsTheStreamIntoMessages)
{
    EXPECT_EQ (messagesOf (GetParam().stream), GetParam().messages) << GetParam().what;
}

// With running status, 62, 100 reuses 0x90, while 0xC0 takes one data byte, so 5 and 6 give two
// messages. After 0xF7 no status is in force, so 4, 5 must vanish.
INSTANTIATE_TEST_SUITE_P (
    Streams, MidiByteReaderTest,
    ::testing::Values (
        Case { "a program change and a controller", { 0xCF, 0x03, 0xBF, 0x13, 0x40 }, { { 0xCF, 0x03 }, { 0xBF, 0x13, 0x40 } } },
        Case { "running status", { 0x90, 60, 100, 62, 100, 0xC0, 5, 6 }, { { 0x90, 60, 100 }, { 0x90, 62, 100 }, { 0xC0, 5 }, { 0xC0, 6 } } },
        Case { "a clock byte inside a note", { 0x90, 60, 0xF8, 100 }, { { 0xF8 }, { 0x90, 60, 100 } } },
        Case { "Start, clock, Stop", { 0xFA, 0xF8, 0xFC }, { { 0xFA }, { 0xF8 }, { 0xFC } } },
        Case { "system exclusive is passed over and ends running status", { 0x90, 1, 2, 0xF0, 1, 2, 3, 0xF7, 4, 5, 0xB0, 7, 8 },
               { { 0x90, 1, 2 }, { 0xB0, 7, 8 } } },
        Case { "data before any status", { 0x40, 0x41, 0xE0, 0x00, 0x40 }, { { 0xE0, 0x00, 0x40 } } },
        Case { "a status cut short by another", { 0xB0, 0x10, 0xC1, 0x02 }, { { 0xC1, 0x02 } } }));
