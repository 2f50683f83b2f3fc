/*
 * Checks what the link's sender thread puts on the wire and when: order, the pause between
 * messages, and which repeated row selects it leaves out. A test queues messages, waits until the
 * emulated output has received the expected number, then compares bytes or arrival times. The
 * sender remembers the last row select it sent, and that memory is the state most tests turn on: a
 * reopened output or two seconds of silence clears it. These tests run in real time, so their
 * limits leave room for a busy machine.
 */
#include "support/LinkFixture.h"

#include <algorithm>
#include <thread>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
using SenderTest = LinkFixture;

/** The message list for one two-message device command: row select, then command. */
std::vector<Bytes> command (unsigned char channel, unsigned char row, unsigned char code)
{
    // The channel counts from 0 and must stay below 16, or it would spill into the status half of
    // the byte. Codes start above the row numbers, since a program of 0 to 2 is taken as a row
    // select.
    return { { (unsigned char) (0xC0 | channel), row }, { (unsigned char) (0xC0 | channel), code } };
}
} // namespace

TEST_F (SenderTest, SendsInOrderAtLeastTenMillisecondsApart)
{
    std::vector<Bytes> messages;
    for (unsigned char i = 0; i < 20; ++i)
        messages.push_back ({ 0xB0, 0x10, i });

    link->queue (messages);
    ASSERT_TRUE (waitForWritten (messages.size()));
    EXPECT_TRUE (waitUntil ([&] { return link->pendingCount() == 0; }));

    const auto arrivals = midi->written();
    ASSERT_EQ (arrivals.size(), messages.size());
    for (size_t i = 0; i < arrivals.size(); ++i)
    {
        EXPECT_EQ (arrivals[i].bytes, messages[i]);
        if (i > 0)
        {
            // Only a lower bound: load may stretch a gap but must never shorten it. The 0.01 ms
            // leaves room for rounding in the time stamps.
            EXPECT_GE (arrivals[i].timeMs - arrivals[i - 1].timeMs, 10.0 - 0.01) << "message " << i;
        }
    }
}

// One queue and what must be left of it on the wire. The text in `what` also becomes the test's
// name, so it has to stay unique among the cases once punctuation is removed.
struct RowSelectCase
{
    const char* what;
    std::vector<Bytes> queued;
    std::vector<Bytes> expectedOnWire;
};

// Names the case in test listings and failure output instead of dumping its bytes.
void PrintTo (const RowSelectCase& c, std::ostream* os) { *os << c.what; }

class RowSelect : public LinkFixture, public ::testing::WithParamInterface<RowSelectCase>
{};

TEST_P (RowSelect, RepeatedRowSelectIsLeftOut)
{
    const auto& c = GetParam();
    link->queue (c.queued);

    ASSERT_TRUE (waitForWritten (c.expectedOnWire.size()));
    // Whatever is still to come would be sent within a few pauses.
    ASSERT_TRUE (waitUntil ([&] { return link->pendingCount() == 0; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // The whole list is compared, so a message too many fails just as a missing or misplaced one
    // does.
    EXPECT_EQ (wire(), c.expectedOnWire);
}

// A select is dropped only if it repeats the remembered channel and row. In the program 3 case, 0,
// 3, 0, 3 goes out as 0, 3, 3: the second 0 is dropped because 3 did not change the memory, while
// the second 3 is a command and must go out again. The three-byte message likewise passes without
// touching the memory, so the select after it is still a repeat.
INSTANTIATE_TEST_SUITE_P (Sender, RowSelect,
                          ::testing::Values (RowSelectCase { "same row twice",
                                                             { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC0, 1 }, { 0xC0, 41 } },
                                                             { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC0, 41 } } },
                                             RowSelectCase { "another row",
                                                             { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC0, 2 }, { 0xC0, 41 } },
                                                             { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC0, 2 }, { 0xC0, 41 } } },
                                             RowSelectCase { "same number on another channel",
                                                             { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC1, 1 }, { 0xC1, 41 } },
                                                             { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC1, 1 }, { 0xC1, 41 } } },
                                             RowSelectCase { "program 3 is a command and leaves the memory alone",
                                                             { { 0xC0, 0 }, { 0xC0, 3 }, { 0xC0, 0 }, { 0xC0, 3 } },
                                                             { { 0xC0, 0 }, { 0xC0, 3 }, { 0xC0, 3 } } },
                                             RowSelectCase {
                                                 "a controller between keeps the memory",
                                                 { { 0xC0, 2 }, { 0xB0, 20, 5 }, { 0xC0, 2 }, { 0xB0, 21, 6 } },
                                                 { { 0xC0, 2 }, { 0xB0, 20, 5 }, { 0xB0, 21, 6 } } },
                                             RowSelectCase { "three bytes are never a row select",
                                                             { { 0xC0, 1 }, { 0xC0, 1, 0 }, { 0xC0, 1 } },
                                                             { { 0xC0, 1 }, { 0xC0, 1, 0 } } },
                                             RowSelectCase { "empty messages are skipped",
                                                             { {}, { 0xC0, 1 }, {}, { 0xC0, 1 }, { 0xC0, 42 } },
                                                             { { 0xC0, 1 }, { 0xC0, 42 } } }),
                          [] (const auto& instance) {
    // GoogleTest takes only letters, digits and underscores in a name, so other characters go
    // first and spaces then turn into underscores: "same row twice" gives same_row_twice.
    auto name = juce::String (instance.param.what)
                    .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return name.replaceCharacter (' ', '_').toStdString();
});

TEST_F (SenderTest, DroppedRowSelectCostsNoPause)
{
    // 30 commands to one row: 31 messages go out. Between two commands lies one pause;
    // were a pause also spent on the dropped row select, there would be two. The median
    // gap stays clear of scheduling hiccups on a busy machine.
    std::vector<Bytes> messages;
    // Queues 60 messages, a select and a code from 10 to 39 each time. Of the 30 selects only the
    // first is sent, hence 31 arrivals.
    for (unsigned char i = 0; i < 30; ++i)
        for (auto& m : command (0, 1, (unsigned char) (10 + i)))
            messages.push_back (m);

    link->queue (messages);
    ASSERT_TRUE (waitForWritten (31));

    const auto arrivals = midi->written();
    std::vector<double> gaps;
    // Starting at 2 skips the gap between the one row select and the first command, leaving 29
    // gaps, each from one command to the next.
    for (size_t i = 2; i < arrivals.size(); ++i)
        gaps.push_back (arrivals[i].timeMs - arrivals[i - 1].timeMs);
    // Puts the middle gap, index 14 of 29, in its sorted place without sorting the rest.
    std::nth_element (gaps.begin(), gaps.begin() + (long) gaps.size() / 2, gaps.end());
    // One pause is about 10 ms and two are at least 20, so 19 tells them apart.
    EXPECT_LT (gaps[gaps.size() / 2], 19.0);
}

TEST_F (SenderTest, ReopeningTheOutputForgetsTheRowSelect)
{
    link->queue (command (0, 1, 40));
    // The first pair must be out before the port is reopened, or its select could itself be sent
    // after the memory was cleared.
    ASSERT_TRUE (waitForWritten (2));

    link->openOutput (outName);
    link->queue (command (0, 1, 41));
    ASSERT_TRUE (waitForWritten (4));

    // The second select for row 1 is there again; with the memory kept, only three messages would
    // arrive and the wait above would fail.
    const std::vector<Bytes> expected { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC0, 1 }, { 0xC0, 41 } };
    EXPECT_EQ (wire(), expected);
}

TEST_F (SenderTest, TwoSecondsOfSilenceForgetTheRowSelect)
{
    link->queue (command (0, 1, 40));
    ASSERT_TRUE (waitForWritten (2));

    // 100 ms beyond the two seconds, counted from after the last message arrived, so the silence
    // is surely long enough.
    std::this_thread::sleep_for (std::chrono::milliseconds (2100));
    link->queue (command (0, 1, 41));
    ASSERT_TRUE (waitForWritten (4));

    const std::vector<Bytes> expected { { 0xC0, 1 }, { 0xC0, 40 }, { 0xC0, 1 }, { 0xC0, 41 } };
    EXPECT_EQ (wire(), expected);
}

TEST_F (SenderTest, ClosedOutputDrainsAtThePaceAndSendsNothing)
{
    link->closeOutput();

    std::vector<Bytes> messages;
    for (unsigned char i = 0; i < 10; ++i)
        messages.push_back ({ 0xB0, 0x11, i });

    const double queuedAt = now();
    link->queue (messages);
    // Messages are taken off the queue even with no port to write to, so they do not wait there
    // for the next opening.
    ASSERT_TRUE (waitUntil ([&] { return link->pendingCount() == 0; }));
    const double drainedAt = now();

    // The tenth message is taken after nine pauses.
    EXPECT_GE (drainedAt - queuedAt, 90.0 - 0.5);
    // Time for a late write to show up before the wire is checked for being empty.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_TRUE (midi->written().empty());
}

TEST (SenderLifetime, DestroyingAnIdleLinkDoesNotWaitForTheSendersTimeout)
{
    // Declared before the links, so both the emulated service and the tracker outlive every link
    // made in the loop.
    ScopedVirtualMidi midi;
    kiv::Tracker tracker;

    double shortest = 1.0e9;
    for (int i = 0; i < 3; ++i)
    {
        auto link = std::make_unique<MidiLink> (tracker);
        // The sender starts its 100 ms wait on the empty queue right away; 20 ms into it,
        // an unwoken sender would hold the destructor up for another 80 ms.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

        // Only the destructor is timed; the 20 ms sleep stays outside the measurement.
        const double before = juce::Time::getMillisecondCounterHiRes();
        link.reset();
        shortest = std::min (shortest, juce::Time::getMillisecondCounterHiRes() - before);
    }

    // The best of three, so a moment of load can't fail it; an unwoken sender costs ~80 ms every time.
    EXPECT_LT (shortest, 50.0);
}
