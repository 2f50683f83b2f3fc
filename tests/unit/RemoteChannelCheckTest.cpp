// Whether the KIV takes the settings sent to it: which rows can tell, what a KIV on
// another remote channel looks like against one that took everything, and when the
// finding is made and taken back.

#include "device/DeviceFacts.h"
#include "device/NameTables.h"
#include "device/RemoteChannelCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kiv;

namespace
{
using Check = RemoteChannelCheck;

// Sound indexes and the signatures they play.
constexpr int notes2 = 2, bend = 11, program = 14, picksRow1Channel = 15, cc7 = 24, cc74 = 47, keep = 0;
constexpr int noteSig = 0x100, bendSig = 0x300, cc7Sig = 0x207, cc74Sig = 0x24A;

Check::SentRow sent (int chan, int event, double silenceMs = 500.0)
{
    Check::SentRow r;
    r.row.steps.fill (true);
    r.row.sound = event;
    r.chan = chan;
    r.silenceMs = silenceMs;
    return r;
}

/** The demo's rows: notes on channel 1, CC 74 on 2, pitch bend on 3; sent and settled. */
Check::Input demoRows()
{
    Check::Input in;
    in.usable = in.judging = in.follows = in.allSent = true;
    in.fullSends = 1;
    in.rows = { sent (1, notes2), sent (2, cc74), sent (3, bend) };
    return in;
}

/** A KIV behind the check: each channel it plays on gets one message every 100 ms. */
struct Bench
{
    Check check;
    Check::Input in = demoRows();
    std::array<int, 16> plays {}; ///< the signature the KIV plays on each channel, 0 none
    double now = 1000.0;
    double foundAt = 0.0; ///< when the settings were first found ignored

    void play (int channel, int signature) { plays[(size_t) (channel - 1)] = signature; }

    /** Plays what the rows were sent, as a KIV that took them does. */
    void playAsSent()
    {
        plays.fill (0);
        for (const auto& r : in.rows)
            if (r.chan >= 1 && r.row.on)
                play (r.chan, soundSignature (r.row.sound));
    }

    void runFor (double ms)
    {
        for (const double end = now + ms; now < end; now += 10.0)
        {
            if ((int64_t) now % 100 == 0)
                for (size_t c = 0; c < 16; ++c)
                    if (plays[c] != 0)
                    {
                        in.channelKind[c] = plays[c];
                        ++in.channelCount[c];
                    }
            check.update (in, now);
            if (check.settingsIgnored() && foundAt == 0.0)
                foundAt = now;
        }
    }
};

struct KivCase
{
    const char* name;
    std::function<void (Bench&)> setUp; ///< the rows sent and what the KIV plays
    bool ignored;
};

void PrintTo (const KivCase& c, std::ostream* os) { *os << c.name; }

class WhatTheKivPlays : public ::testing::TestWithParam<KivCase>
{};

// Fifteen seconds of playing, longer than any window: the finding must have settled.
TEST_P (WhatTheKivPlays, AgainstWhatItWasSent)
{
    Bench b;
    GetParam().setUp (b);
    b.runFor (15000.0);
    EXPECT_EQ (b.check.settingsIgnored(), GetParam().ignored);
}

INSTANTIATE_TEST_SUITE_P (
    RemoteChannel, WhatTheKivPlays,
    ::testing::Values (KivCase { "TookEverything", [] (Bench& b) { b.playAsSent(); }, false },
                       // Its own settings, all rows notes on channel 1: row 1 agrees by chance, rows 2
                       // and 3 stay silent while channel 1 plays.
                       KivCase { "AnotherChannelKivOnItsDefaults", [] (Bench& b) { b.play (1, noteSig); }, true },
                       KivCase { "AnotherChannelOtherSoundsOnTheSentChannels",
                                 [] (Bench& b) {
    b.play (1, cc7Sig);
    b.play (2, noteSig);
    b.play (3, noteSig);
                                },
                                 true },
                       KivCase { "AnotherChannelKivPlaysElsewhere", [] (Bench& b) { b.play (9, noteSig); }, true },
                       // One row of three off its settings is a KIV edited by hand, not one that
                       // ignores the plug-in: the majority agrees.
                       KivCase { "OneRowOfThreeOff",
                                 [] (Bench& b) {
    b.playAsSent();
    b.play (2, noteSig);
                                },
                                 false },
    KivCase { "OneAgreesOneContradicts",
              [] (Bench& b) {
    b.in.rows[2].row.on = false;
    b.play (1, noteSig);
             },
              false },
    // Rows that keep the KIV's own channel or sound say nothing about it.
    KivCase { "EveryRowKeepsItsChannel",
              [] (Bench& b) {
    for (auto& r : b.in.rows)
        r.chan = 0;
    b.play (1, cc7Sig);
             },
              false },
    KivCase { "EveryRowKeepsItsSound",
              [] (Bench& b) {
    for (auto& r : b.in.rows)
        r.row.sound = keep;
    b.play (1, cc7Sig);
             },
              false },
    // Row 1 alone is set; rows that keep the KIV's channel may play anything
    // anywhere, but row 1's channel staying silent still tells.
    KivCase { "OnlyRow1SetItsChannelSilent",
              [] (Bench& b) {
    b.in.rows = { sent (2, cc74), sent (keep, keep), sent (keep, keep) };
    b.play (1, noteSig);
             },
              true },
    KivCase { "OnlyRow1SetAKeptRowPlaysOnItsChannel",
              [] (Bench& b) {
    b.in.rows = { sent (2, cc74), sent (keep, keep), sent (keep, keep) };
    b.play (2, noteSig);
             },
              false },
    // Rows that play nothing leave their channels silent as sent.
    KivCase { "RowsOffOrMutedAreSilentAsSent",
              [] (Bench& b) {
    b.in.rows[1].row.on = false;
    b.in.rows[2].row.steps.fill (false);
    b.play (9, noteSig);
             },
              true }, // row 1's silence still tells
    KivCase { "OnlyMutedStepsInTheWindow",
              [] (Bench& b) {
    b.in.rows[1].row.on = b.in.rows[2].row.on = false;
    b.in.rows[0].row.steps.fill (false);
    b.in.rows[0].row.steps[0] = true;
    b.in.rows[0].row.first = 5;
    b.play (9, noteSig);
             },
              false },
    KivCase { "HoldsAMutedStep",
              [] (Bench& b) {
    b.in.rows[1].row.on = b.in.rows[2].row.on = false;
    b.in.rows[0].row.direction = HoldStep;
    b.in.rows[0].row.steps[0] = false;
    b.play (9, noteSig);
             },
              false },
    // A row that may fall silent for good (played once, waits for notes, keeps the
    // KIV's direction) has no silence limit; what it does play still tells.
    KivCase { "UnboundedSilence",
              [] (Bench& b) {
    for (auto& r : b.in.rows)
        r.silenceMs = -1.0;
    b.play (9, noteSig);
             },
              false },
    KivCase { "UnboundedSilenceOtherSounds",
              [] (Bench& b) {
    for (auto& r : b.in.rows)
        r.silenceMs = -1.0;
    b.play (1, cc7Sig);
    b.play (2, noteSig);
             },
              true },
    // Slow sparse rows: 8 s between two steps allow 12.5 s of silence, which a
    // 15 s window still judges.
    KivCase { "SlowRowsSilentLongEnough",
              [] (Bench& b) {
    for (auto& r : b.in.rows)
        r.silenceMs = 8000.0;
    b.play (9, noteSig);
             },
              true },
    KivCase { "RowsTooSlowToJudgeBySilence",
              [] (Bench& b) {
    for (auto& r : b.in.rows)
        r.silenceMs = 12000.0;
    b.play (9, noteSig);
             },
              false },
    KivCase { "TheKivPlaysNothing", [] (Bench&) {}, false },
    // Two sounds on one channel can't be told apart: neither row tells.
    KivCase { "TwoSoundsOnOneChannel",
              [] (Bench& b) {
    b.in.rows = { sent (1, notes2), sent (1, cc74), sent (3, program) };
    b.in.rows[2].row.on = false;
    b.play (1, cc7Sig);
             },
              false },
    // Row 3 picks row 1's channel step by step: row 1's notes may land on row 2's
    // channel, so a sound there is no contradiction; its silence still would be.
    KivCase { "Row1SteeredItsNotesOnRow2sChannel",
              [] (Bench& b) {
    b.in.rows[2] = sent (3, picksRow1Channel);
    b.play (1, noteSig);
    b.play (2, noteSig);
             },
              false },
    KivCase { "Row1SteeredRow2sChannelSilent",
              [] (Bench& b) {
    b.in.rows[2] = sent (3, picksRow1Channel);
    b.play (9, bendSig);
             },
              true }));

TEST (RemoteChannelReading, WhichRowsCanTell)
{
    auto in = demoRows();
    const auto r2 = Check::reading (in, 2);
    EXPECT_TRUE (r2.tells);
    EXPECT_TRUE (r2.soundCounts);
    EXPECT_EQ (r2.channel, 1);
    EXPECT_EQ (r2.signature, cc74Sig);

    // A row kept on the KIV's channel tells nothing itself, and spoils the others'
    // sounds unless it plays theirs.
    in.rows[0].chan = keep;
    EXPECT_FALSE (Check::reading (in, 1).tells);
    EXPECT_FALSE (Check::reading (in, 2).soundCounts);
    in.rows[0].row.sound = cc74;
    EXPECT_TRUE (Check::reading (in, 2).soundCounts);
    EXPECT_FALSE (Check::reading (in, 3).soundCounts);

    // The same sound twice on one channel: both still tell.
    in = demoRows();
    in.rows[1] = sent (1, 5);
    EXPECT_TRUE (Check::reading (in, 1).tells);
    EXPECT_TRUE (Check::reading (in, 2).tells);

    // Chain outside a chain plays what the KIV decides; inside one it walks the window.
    in = demoRows();
    in.rows[1].row.direction = ChainDirection;
    EXPECT_FALSE (Check::reading (in, 2).tells);
    in.chain = 2;
    EXPECT_TRUE (Check::reading (in, 2).tells);

    EXPECT_FALSE (Check::reading (in, 0).tells);
    EXPECT_FALSE (Check::reading (in, 4).tells);
}

// The moments: when the finding is made, and what withdraws it.
class RemoteChannelTiming : public ::testing::Test
{
protected:
    Bench b;

    void anotherChannel()
    {
        b.plays.fill (0);
        b.play (1, noteSig);
    }
};

TEST_F (RemoteChannelTiming, FoundWithinAFewSecondsOfTheQueueDrainingFromWhatCameAfter)
{
    // While the settings go out, every channel still carries what was sent: answers
    // from before, whose kinds stay on the channels afterwards. Only what comes after
    // the queue drained counts.
    b.in.sending = true;
    b.playAsSent();
    b.runFor (3000.0);
    EXPECT_FALSE (b.check.settingsIgnored()) << "not while the settings are still going out";

    b.in.sending = false;
    anotherChannel();
    const double drained = b.now;
    b.runFor (10000.0);
    ASSERT_TRUE (b.check.settingsIgnored());
    EXPECT_NEAR (b.foundAt - drained, Check::settleMs + Check::shortestWindowMs, 20.0);
}

TEST_F (RemoteChannelTiming, EvidenceGatheredWhileTheFollowingIsCheckedIsJudgedOnceItFollows)
{
    anotherChannel();
    b.in.follows = false;
    b.runFor (8000.0);
    EXPECT_FALSE (b.check.settingsIgnored()) << "its bytes are not yet known to reach the KIV";

    b.in.follows = true;
    b.runFor (10.0);
    EXPECT_TRUE (b.check.settingsIgnored()) << "the evidence was there already";
}

TEST_F (RemoteChannelTiming, NothingIsJudgedWithoutAFullSendOrWhileNotJudging)
{
    anotherChannel();
    b.in.allSent = false; // none yet, or the remote channel changed since
    b.runFor (15000.0);
    EXPECT_FALSE (b.check.settingsIgnored());

    b.in.allSent = true;
    b.in.judging = false; // the host stopped, or the KIV's following not yet known
    b.runFor (15000.0);
    EXPECT_FALSE (b.check.settingsIgnored());
}

TEST_F (RemoteChannelTiming, WhatWithdrawsTheFinding)
{
    anotherChannel();
    b.runFor (6000.0);
    ASSERT_TRUE (b.check.settingsIgnored());

    // The host stops: nothing new is learned, and nothing is unlearned.
    b.in.judging = false;
    b.runFor (5000.0);
    EXPECT_TRUE (b.check.settingsIgnored());
    b.in.judging = true;

    // An edit restarts the evidence; the KIV ignores it as it did the rest.
    b.in.rows[1].row.steps[3] = false;
    b.runFor (100.0);
    EXPECT_TRUE (b.check.settingsIgnored()) << "an edit alone proves nothing new";
    b.runFor (8000.0);
    EXPECT_TRUE (b.check.settingsIgnored());

    // A new full send judges afresh.
    ++b.in.fullSends;
    b.runFor (10.0);
    EXPECT_FALSE (b.check.settingsIgnored());
    b.runFor (6000.0);
    EXPECT_TRUE (b.check.settingsIgnored());

    // The KIV set to the plug-in's channel and sent everything: it agrees from then on.
    ++b.in.fullSends;
    b.playAsSent();
    b.runFor (15000.0);
    EXPECT_FALSE (b.check.settingsIgnored());

    // And a KIV that stopped taking settings shows it in a later window, without a send.
    anotherChannel();
    b.runFor (8000.0);
    EXPECT_TRUE (b.check.settingsIgnored());

    // Silence, its own clock, a closed port: another fault, named by other checks.
    b.in.usable = false;
    b.runFor (10.0);
    EXPECT_FALSE (b.check.settingsIgnored());
}
// The plug-in's own remote channel moved away from the KIV's: what the rows were found
// playing on the old channel agrees by itself, so only what was sent since tells.
TEST_F (RemoteChannelTiming, OursMovedAwayWhatTheRowsPlayedBeforeSaysNothing)
{
    b.playAsSent();
    b.runFor (6000.0);
    ASSERT_FALSE (b.check.settingsIgnored());
    EXPECT_EQ (b.check.kivChannel(), 0);

    // Sent everything on 15; the KIV, on 16, plays on as before.
    b.in.remoteChannel = 15;
    ++b.in.fullSends;
    b.runFor (15000.0);
    EXPECT_FALSE (b.check.settingsIgnored()) << "nothing it plays differs from what was sent";

    // Row 2 sent CC 7: the KIV goes on with CC 74 there. One row against two that
    // would agree either way.
    b.in.rows[1].row.sound = cc7;
    b.runFor (8000.0);
    ASSERT_TRUE (b.check.settingsIgnored());
    EXPECT_EQ (b.check.kivChannel(), 16) << "the channel it was last heard taking them on";

    // Back on 16 and everything sent: the KIV plays it, and agrees again.
    b.in.remoteChannel = 16;
    ++b.in.fullSends;
    b.playAsSent();
    b.runFor (15000.0);
    EXPECT_FALSE (b.check.settingsIgnored());
    EXPECT_EQ (b.check.kivChannel(), 0);
}

TEST_F (RemoteChannelTiming, BothMovedTogetherIsNoFault)
{
    // The musician set the KIV and the plug-in to 15: every row plays what it was sent,
    // on 16 before and on 15 now.
    b.playAsSent();
    b.runFor (6000.0);
    b.in.remoteChannel = 15;
    ++b.in.fullSends;
    b.runFor (15000.0);
    b.in.rows[1].row.sound = cc7;
    b.playAsSent();
    b.runFor (15000.0);
    EXPECT_FALSE (b.check.settingsIgnored());
    EXPECT_EQ (b.check.kivChannel(), 0);
}
} // namespace
