// The KIV's remote channel, end to end: an emulated KIV that listens for its settings on
// another channel than the plug-in sends on ignores all of them, and the plug-in says
// so in the setup check, the footer and the rows; one on the right channel never draws
// that finding, not even while it still plays what it had just after a full send.

#include "support/LiveRig.h"

#include "ui/FooterText.h"
#include "ui/RowPanelText.h"

using namespace kiv;
using namespace kiv::test;

namespace
{
class RemoteChannelEndToEnd : public LiveRig
{
protected:
    /** Opens both ports and waits until the full send that follows has left the queue,
        whether or not the KIV takes it. */
    void connectAndSend()
    {
        choosePorts();
        ASSERT_TRUE (pumpUntil ([this] { return processor->link().outputOpen() && processor->link().inputOpen(); }));
        ASSERT_TRUE (pumpUntil ([this] { return processor->engine().fullSendDueMs() == 0.0; }));
        ASSERT_TRUE (pumpUntil ([this] { return processor->link().pendingCount() == 0; }, 10000));
    }

    /** Connects, waits until the KIV holds everything sent, plays, and waits until it
        is found to follow. */
    void playTakingEverything()
    {
        ASSERT_NO_FATAL_FAILURE (connectAndSend());
        ASSERT_TRUE (pumpUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
        host->play (120.0);
        ASSERT_TRUE (pumpUntil ([&] { return processor->tracker().heard.verdict() == FollowVerdict::Follows; }, 30000));
    }

    const RemoteChannelCheck& remoteCheck() const { return processor->engine().remoteCheck(); }

    /** Plays on until `windows` more windows of evidence have been judged, noting whether
        the settings were found ignored at any tick on the way. */
    bool foundIgnoredWithin (int windows)
    {
        const int until = remoteCheck().windowsJudged() + windows;
        bool found = false;
        EXPECT_TRUE (pumpUntil (
            [&] {
            found = found || remoteCheck().settingsIgnored();
            return remoteCheck().windowsJudged() >= until;
            },
            60000))
            << "no verdict";
        return found;
    }
};
} // namespace

TEST_F (RemoteChannelEndToEnd, AKivOnAnotherRemoteChannelIsNamedAndTheRemedyClearsIt)
{
    // A KIV as it comes (notes on channels 1, 2 and 3) listening on 15; the plug-in sends
    // on 16, row 2 to play CC 74 and row 3 pitch bend on channel 5. Row 1 agrees by
    // chance; channel 2 carries the wrong sound and channel 5 nothing.
    ASSERT_EQ (processor->parameters().remoteCh->get(), 16);
    auto& rows = processor->parameters().rows;
    kiv::setPlain (rows[1].event, 47);
    kiv::setPlain (rows[2].event, 11);
    kiv::setPlain (rows[2].chan, 5);
    kiv.setRemoteChannel (15);
    ASSERT_NO_FATAL_FAILURE (connectAndSend());
    EXPECT_FALSE (deviceMismatch().empty()) << "the KIV took settings sent on another channel";

    host->play (120.0);
    auto& remote = processor->controller();
    const double found = tickUntil ([&] { return remoteCheck().settingsIgnored(); }, 60000);
    ASSERT_GT (found, 0.0) << "never found";

    const auto check = checkSetup (remote.setupInput (found));
    EXPECT_EQ (check.sendPort.light, SetupLight::Warn);
    EXPECT_EQ (check.sendPort.text, "The KIV ignores what is sent. Set REMOTE CHANNEL 16 on the KIV itself.");
    EXPECT_EQ (check.followsClock.light, SetupLight::Good) << "it follows the clock all the same";
    EXPECT_EQ (ui::alertLine (remote.footerFacts()),
               "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL 16.  CHECK: REMOTE CHANNEL ON THE KIV IS 16 TOO");
    for (int row = 1; row <= 3; ++row)
    {
        const auto readout = remote.rowReadout (row);
        EXPECT_TRUE (readout.settingsIgnored);
        EXPECT_EQ (readout.playhead, 0) << "row " << row << ": its steps are the KIV's own, not the ones sent";
    }

    // The musician sets the plug-in to the KIV's channel: what was sent on 16 no longer
    // says anything, so the finding goes at once; SEND ALL then brings the KIV in line.
    kiv::setPlain (processor->parameters().remoteCh, 15);
    tick();
    EXPECT_FALSE (remoteCheck().settingsIgnored());
    remote.sendAll();
    ASSERT_TRUE (pumpUntil ([&] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
    EXPECT_FALSE (foundIgnoredWithin (2));
    EXPECT_EQ (remote.footerFacts().settingsIgnored, false);
}

TEST_F (RemoteChannelEndToEnd, AKivOnTheRightChannelIsNeverFoundIgnoringTheSettings)
{
    ASSERT_NO_FATAL_FAILURE (playTakingEverything());
    EXPECT_FALSE (foundIgnoredWithin (2));

    // New sounds and channels on every row, and a full send on top, while it plays: for a
    // moment the KIV still answers with what it had.
    auto& rows = processor->parameters().rows;
    kiv::setPlain (rows[0].event, 14); // program changes
    kiv::setPlain (rows[1].chan, 7);
    kiv::setPlain (rows[1].event, 24); // CC 7
    kiv::setPlain (rows[2].chan, 1);
    kiv::setPlain (rows[0].chan, 5);
    processor->controller().sendAll();
    ASSERT_TRUE (pumpUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
    EXPECT_FALSE (foundIgnoredWithin (3));
}

TEST_F (RemoteChannelEndToEnd, ThePluginsOwnRemoteChannelMovedAwayIsNamedAndPuttingItBackSendsEverything)
{
    // The KIV takes everything on 16; then the plug-in is set to 15 and row 2 to play
    // CC 74. The KIV goes on playing notes there: the edit went nowhere. Rows 1 and 3
    // still play what they were sent, as they would whichever channel it listens on.
    ASSERT_NO_FATAL_FAILURE (playTakingEverything());
    EXPECT_FALSE (foundIgnoredWithin (1));

    auto& params = processor->parameters();
    auto& remote = processor->controller();
    kiv::setPlain (params.remoteCh, 15);
    ASSERT_TRUE (pumpUntil ([&] { return processor->engine().fullSendDueMs() == 0.0; }));
    EXPECT_FALSE (foundIgnoredWithin (1)) << "nothing the KIV plays differs yet from what was sent";

    kiv::setPlain (params.rows[1].event, 47);
    const double edited = now();
    const double found = tickUntil ([&] { return remoteCheck().settingsIgnored(); }, 30000);
    ASSERT_GT (found, 0.0) << "never found";
    EXPECT_LT (found - edited, 10000.0);
    EXPECT_EQ (remoteCheck().kivChannel(), 16);

    const auto check = checkSetup (remote.setupInput (found));
    EXPECT_EQ (check.sendPort.light, SetupLight::Warn);
    EXPECT_EQ (check.sendPort.text, "The KIV ignores channel 15. Set REMOTE CHANNEL back to 16, above.");
    EXPECT_EQ (ui::alertLine (remote.footerFacts()),
               "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL 15.  CHECK: REMOTE CHANNEL IN SETTINGS BACK TO 16");
    EXPECT_EQ (remote.rowReadout (2).kivChannel, 16);

    // Back on 16 with auto-send on, everything goes out again there and the KIV plays it.
    const auto before = configWritten().size();
    kiv::setPlain (params.remoteCh, 16);
    ASSERT_TRUE (pumpUntil ([&] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
    EXPECT_GT (configWritten().size(), before);
    EXPECT_FALSE (remoteCheck().settingsIgnored());
    EXPECT_FALSE (foundIgnoredWithin (2));
    EXPECT_EQ (checkSetup (remote.setupInput (now())).sendPort.light, SetupLight::Good);
}
