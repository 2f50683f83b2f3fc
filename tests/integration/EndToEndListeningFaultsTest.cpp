// What a musician found in the demo window, each silent and for good before: the panel
// must show what the KIV plays again within two bars of the situation ending, and keep
// showing it. The demo's rows, the plug-in on the virtual MIDI service, the emulated KIV
// on the other end, both ways it may keep its place through an edit.

#include "support/LiveRig.h"
#include "support/LinkPeek.h"
#include "support/PanelAgreement.h"

#include <random>

using namespace kiv;
using namespace kiv::test;
using Model = EmulatedKiv::WalkModel;

namespace kiv::emulation
{
void PrintTo (EmulatedKiv::WalkModel m, std::ostream* os)
{
    *os << (m == EmulatedKiv::WalkModel::WalksOn ? "walks on" : "counts from the Start");
}
} // namespace kiv::emulation

namespace
{
constexpr double bpm = 120.0;
constexpr double barMs = 4.0 * 60000.0 / bpm;

class ListeningFaults : public LiveRig, public ::testing::WithParamInterface<Model>
{
protected:
    Parameters::Row* rows() { return processor->parameters().rows; }

    /** The demo's rows: notes over two octaves with step 12 silent, a filter cutoff
        bouncing, a pitch bend walking backward over 5..12 with step 8 silent. */
    void setUpRows()
    {
        std::mt19937 rng (7);
        kiv::setPlain (rows()[0].event, 2);
        kiv::setPlain (rows()[0].steps[11], 0);
        kiv::setPlain (rows()[1].event, 17 + 9);
        kiv::setPlain (rows()[1].mode, Bounce);
        kiv::setPlain (rows()[2].event, 11);
        kiv::setPlain (rows()[2].mode, Backward);
        kiv::setPlain (rows()[2].first, 5);
        kiv::setPlain (rows()[2].last, 12);
        kiv::setPlain (rows()[2].steps[7], 0);
        const int pulses[] { 6, 3, 12 };
        for (int r = 1; r <= 3; ++r)
        {
            kiv.setPulsesPerStep (r, pulses[r - 1]);
            for (int s = 1; s <= 16; ++s)
                kiv.setKnob (r, s, (int) (rng() % 128));
        }
        kiv.setWalkModel (GetParam());
    }

    void play()
    {
        ASSERT_NO_FATAL_FAILURE (connect());
        host->play (bpm);
        ASSERT_NO_FATAL_FAILURE (agreesWithin (3.0));
    }

    /** Ticks as the message thread would until the panel shows the KIV as it plays, at
        most `bars` bars; then it must keep showing it for a bar. */
    void agreesWithin (double bars)
    {
        std::string problem;
        const bool agreed =
            pumpUntil ([&] { return (problem = panelDisagreement (processor->tracker(), kiv, true)).empty(); },
                       (int) (bars * barMs));
        if (! agreed)
            dump();
        ASSERT_TRUE (agreed) << problem;
        const double end = now() + barMs;
        while (now() < end)
        {
            tick();
            const auto lost = panelDisagreement (processor->tracker(), kiv, true);
            if (! lost.empty())
                dump();
            ASSERT_TRUE (lost.empty()) << "agreement lost: " << lost;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    /** What the listening held of row 1 when it disagreed. */
    void dump()
    {
        const auto& sl = LinkProbe::analysis (processor->link()).listening().slot (0);
        for (int i = 0; i < sl.walkCount(); ++i)
        {
            const auto& w = sl.walkAt (i);
            std::printf ("walk %.2f P%lld A%lld S%lld@%lld v%d way%d id %u%s\n", w.score, (long long) w.period,
                         (long long) w.anchor, (long long) w.shift, (long long) w.changeAt, w.variant, (int) w.way,
                         w.id, sl.shown() == &w ? " shown" : "");
        }
        if (const auto* w = sl.shown())
        {
            std::printf ("the shown walk knows (bytes/knob):");
            for (int st = 0; st < 16; ++st)
                std::printf (" %d/%d", w->bytes[0][(size_t) st] & 0x7F, kiv.knob (1, st + 1));
            std::printf ("\nthe KIV's row 1 on step %d, playing %d\n", kiv.play (1).currentStep,
                         (int) kiv.play (1).playing);
        }
    }

    void playFor (double ms) { pumpFor ((int) ms); }
};
} // namespace

// Left on "Keep KIV setting", a row's direction is the KIV's: one more thing to learn from
// the answers (where its muted step falls, what its steps played before).
TEST_P (ListeningFaults, ADirectionKeptFromTheKivIsLearned)
{
    setUpRows();
    kiv::setPlain (rows()[0].mode, Bounce);
    ASSERT_NO_FATAL_FAILURE (play());

    // Kept from now on: nothing is sent, the KIV goes on with the direction it has; then
    // the musician sets it on the KIV itself and plays from the top again.
    kiv::setPlain (rows()[0].mode, KeepDirection);
    ASSERT_NO_FATAL_FAILURE (agreesWithin (2.0));
    auto row = kiv.row (1);
    row.direction = Backward;
    kiv.setRow (1, row);
    ASSERT_NO_FATAL_FAILURE (restartHost (bpm));
    ASSERT_NO_FATAL_FAILURE (agreesWithin (2.0));
}

// Euclid's eight hits leave every other step of row 1 silent; left on the KIV's own
// direction, the row still steps every 6 pulses, not every 12.
TEST_P (ListeningFaults, AKeptDirectionUnderEuclidKeepsTheStepLength)
{
    setUpRows();
    kiv::setPlain (rows()[0].hits, 8);
    ASSERT_NO_FATAL_FAILURE (play());
    kiv::setPlain (rows()[0].mode, KeepDirection);
    ASSERT_NO_FATAL_FAILURE (agreesWithin (2.0));
}

// The KIV on another remote channel ignores what it is sent and plays rows of its own: a
// direction changed then reaches it only when it listens on the plug-in's channel again
// and everything is sent, while the song plays on (as in the demo). What it played
// meanwhile must not decide where the rows stand once it takes the settings.
TEST_P (ListeningFaults, ADirectionChangedWhileTheKivIgnoredTheSettings)
{
    setUpRows();
    ASSERT_NO_FATAL_FAILURE (play());
    const int channel = kiv.remoteChannel();
    std::array<EmulatedKiv::RowSettings, 3> own;
    for (int r = 1; r <= 3; ++r)
    {
        own[(size_t) r - 1] = kiv.row (r);
        auto mine = own[(size_t) r - 1];
        mine.direction = r == 1 ? Bounce : Forward;
        mine.sound = 1; // notes over one octave
        mine.steps.fill (true);
        kiv.setRow (r, mine);
    }
    kiv.setRemoteChannel (channel == 1 ? 2 : channel - 1);
    playFor (2.0 * barMs);
    kiv::setPlain (rows()[0].mode, Backward);
    playFor (5.0 * barMs);
    kiv.setRemoteChannel (channel);
    processor->engine().sendAll();
    ASSERT_TRUE (pumpUntil ([this] { return processor->link().pendingCount() == 0; }, 5000));
    ASSERT_NO_FATAL_FAILURE (agreesWithin (2.0));
}

// The plug-in's own remote channel set wrong, then put right, and everything sent again.
TEST_P (ListeningFaults, APluginRemoteChannelPutRight)
{
    setUpRows();
    ASSERT_NO_FATAL_FAILURE (play());
    auto* remote = processor->parameters().remoteCh;
    const int channel = remote->get();
    kiv::setPlain (remote, channel == 1 ? 2 : channel - 1);
    playFor (barMs);
    kiv::setPlain (rows()[1].mode, Forward);
    playFor (barMs);
    kiv::setPlain (remote, channel);
    pumpFor (50);
    processor->engine().sendAll();
    ASSERT_NO_FATAL_FAILURE (agreesWithin (2.0));
}

// The send port set to none for a while as the host plays, then chosen again: the KIV heard
// no clock meanwhile and goes on from where it stopped.
TEST_P (ListeningFaults, TheSendPortNoneAndChosenAgain)
{
    setUpRows();
    ASSERT_NO_FATAL_FAILURE (play());
    processor->engine().portWatch().chooseOutput ({});
    processor->engine().portWatch().scanSoon();
    playFor (2.0 * barMs);
    processor->engine().portWatch().chooseOutput (ports.toDeviceName);
    processor->engine().portWatch().scanSoon();
    ASSERT_TRUE (pumpUntil ([this] { return processor->link().outputOpen(); }, 5000));
    ASSERT_NO_FATAL_FAILURE (agreesWithin (2.0));
}

INSTANTIATE_TEST_SUITE_P (Models, ListeningFaults, ::testing::Values (Model::CountsFromStart, Model::WalksOn),
                          [] (const auto& p) { return p.param == Model::WalksOn ? "WalksOn" : "CountsFromStart"; });
