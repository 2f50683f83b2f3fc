// Two instances of the plug-in in one host, both set to the same KIV, as after the user
// duplicates the track. Only one may send to the KIV (two clocks would make it run at
// double speed); the other says why on its setup check and in its footer, and takes the
// port over by itself once the first lets go of it. Both may listen.

#include "core/PluginProcessor.h"
#include "emulation/VirtualMidiService.h"
#include "support/WaitUntil.h"
#include "ui/FooterText.h"

#include <gtest/gtest.h>

using namespace kiv;

using namespace kiv::emulation;

namespace
{
const juce::String toKiv = "KIV IN", fromKiv = "KIV OUT";
const std::string waiting = "Another KIV Remote sends to KIV IN. This one waits its turn.";
const juce::String waitingAlert = "ANOTHER KIV REMOTE SENDS TO KIV IN.  THIS ONE WAITS ITS TURN";

class TwoInstances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        outDevice = midi->plugOutput (toKiv);
        inDevice = midi->plugInput (fromKiv);
        startBoth();
    }

    void TearDown() override { removeBoth(); }

    /** Two new instances, the first one scanning first. */
    void startBoth()
    {
        first = instance();
        second = instance();
        first->engine().runPortWatch (0.0);
        second->engine().runPortWatch (0.0);
    }

    void removeBoth()
    {
        second.reset();
        first.reset();
    }

    static std::unique_ptr<KIVRemoteProcessor> instance()
    {
        auto p = std::make_unique<KIVRemoteProcessor>();
        p->engine().portWatch().choose (toKiv, fromKiv);
        return p;
    }

    static SetupLine sendLine (KIVRemoteProcessor& p) { return checkSetup (p.controller().setupInput (0.0)).sendPort; }
    static juce::String alert (KIVRemoteProcessor& p) { return ui::alertLine (p.controller().footerFacts()); }

    static bool drained (KIVRemoteProcessor& p)
    {
        return p.link().pendingCount() == 0 && p.link().clockFifo().numReady() == 0;
    }

    /** A full send and a second of clock from `p`, handed to its threads. */
    static void sendEverything (KIVRemoteProcessor& p)
    {
        p.controller().sendAll();
        p.hostClock().prepare (48000.0);
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (120.0);
        position.setIsPlaying (true);
        const double now = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < 100; ++i)
        {
            position.setPpqPosition (i * 0.02);
            p.hostClock().scheduleClock (position, 480, now);
        }
    }

    ScopedVirtualMidi midi;
    VirtualMidiService::DeviceKey outDevice = 0, inDevice = 0;
    std::unique_ptr<KIVRemoteProcessor> first, second;
};
} // namespace

TEST_F (TwoInstances, OnlyTheFirstSendsAndTheSecondSaysWhy)
{
    EXPECT_TRUE (first->link().outputOpen());
    EXPECT_FALSE (second->link().outputOpen());
    EXPECT_EQ (midi->openPortCount (outDevice), 1);
    EXPECT_EQ (midi->openPortCount (inDevice), 2) << "listening twice is harmless";
    EXPECT_TRUE (second->link().inputOpen());

    EXPECT_EQ (sendLine (*first).light, SetupLight::Good);
    EXPECT_EQ (alert (*first), "");
    EXPECT_EQ (sendLine (*second), (SetupLine { SetupLight::Warn, false, waiting }));
    EXPECT_EQ (alert (*second), waitingAlert);

    // The second instance's configuration and clock go nowhere...
    sendEverything (*second);
    ASSERT_TRUE (test::waitUntil ([&] { return drained (*second); }, 10000));
    EXPECT_TRUE (midi->writtenTo (toKiv).empty());

    // ...while the first one's reach the KIV.
    sendEverything (*first);
    ASSERT_TRUE (test::waitUntil ([&] { return drained (*first); }, 10000));
    EXPECT_FALSE (midi->writtenTo (toKiv).empty());

    // Every scan asks again, and is refused again while the first holds the port.
    second->engine().runPortWatch (2000.0);
    EXPECT_FALSE (second->link().outputOpen());
    EXPECT_EQ (alert (*second), waitingAlert);
}

TEST_F (TwoInstances, TheSecondTakesOverWhenTheFirstLetsGo)
{
    struct Case
    {
        const char* what;
        std::function<void()> letGo;
        bool firstRemains;
    };
    const Case cases[] = {
        { "the first is removed", [this] { first.reset(); }, false },
        { "the first picks no port", [this] { first->controller().chooseOutput ({}); }, true },
        { "the first picks another port", [this]
          {
              midi->plugOutput ("Other");
              first->controller().chooseOutput ("Other");
          }, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeBoth();
        startBoth();
        ASSERT_FALSE (second->link().outputOpen());

        // A port given up is news to the instance waiting for it: it looks soon after,
        // not at its next interval scan.
        c.letGo();
        second->engine().runPortWatch (500.0);
        EXPECT_FALSE (second->link().outputOpen()) << "not before the news is quiet";
        second->engine().runPortWatch (500.0 + PortWatch::settleMs);
        EXPECT_TRUE (second->link().outputOpen());
        EXPECT_EQ (midi->openPortCount (outDevice), 1);
        EXPECT_EQ (sendLine (*second).light, SetupLight::Good);
        EXPECT_EQ (alert (*second), "");

        if (c.firstRemains)
        {
            // Now the roles are the other way round.
            first->controller().chooseOutput (toKiv);
            EXPECT_FALSE (first->link().outputOpen());
            EXPECT_EQ (alert (*first), waitingAlert);
            EXPECT_EQ (midi->openPortCount (outDevice), 1);
        }
    }
}
