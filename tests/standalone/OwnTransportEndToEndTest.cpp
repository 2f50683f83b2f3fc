// The Standalone clocks the emulated KIV with its own transport, over the virtual MIDI
// service: the same processor, clock scheduling and clock thread a host drives, with the
// app's transport thread in the host's place and Link off (no packet leaves the process).

#include "standalone/OwnTransport.h"
#include "support/LiveRig.h"

#include "device/HostTexts.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <algorithm>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace kiv;
using kiv::standalone::OwnTransport;
using kiv::standalone::TransportPlanner;

namespace
{
/** The live rig with the app in place of the host: the processor is made as the
    Standalone makes it, and no host thread runs. */
class StandaloneRig : public kiv::test::LiveRig
{
protected:
    void SetUp() override
    {
        host.reset();
        auto made = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
        processor.reset (static_cast<KIVRemoteProcessor*> (made.release()));
        transport = std::make_unique<OwnTransport> (*processor, 150.0);
    }

    void TearDown() override
    {
        transport.reset();
        kiv::test::LiveRig::TearDown();
    }

    /** Clock bytes of `status` that reached the KIV's MIDI IN, by arrival time. */
    std::vector<double> arrivals (unsigned char status) const
    {
        std::vector<double> out;
        for (auto& a : midi->writtenTo (ports.toDeviceName))
            if (a.bytes.size() == 1 && a.bytes[0] == status)
                out.push_back (a.timeMs);
        return out;
    }

    /** The median interval between the clock pulses that arrived after `fromMs`. */
    double medianPulseMs (double fromMs) const
    {
        std::vector<double> gaps;
        const auto pulses = arrivals (0xF8);
        for (size_t i = 1; i < pulses.size(); ++i)
            if (pulses[i - 1] >= fromMs)
                gaps.push_back (pulses[i] - pulses[i - 1]);
        if (gaps.empty())
            return 0.0;
        std::nth_element (gaps.begin(), gaps.begin() + (long) gaps.size() / 2, gaps.end());
        return gaps[gaps.size() / 2];
    }

    std::unique_ptr<OwnTransport> transport;
};

TEST_F (StandaloneRig, ItsOwnTransportClocksTheKivAndTheSetupCheckSaysSoInTheAppsWords)
{
    connect();
    EXPECT_EQ (checkSetup (processor->controller().setupInput (now())).answers.text,
               "Press PLAY at the top to check.");

    transport->play();
    ASSERT_TRUE (pumpUntil ([this] { return kiv.running() && kiv.pulsesSinceStart() > 48; }, 5000))
        << "the KIV never started on the app's clock";
    EXPECT_EQ (arrivals (0xFA).size(), 1u);

    // The plug-in hears the KIV play on its clock, as it would on a host's.
    ASSERT_TRUE (pumpUntil (
        [this] {
            return checkSetup (processor->controller().setupInput (now())).followsClock.text
                == "Locked to this app's tempo.";
        },
        15000))
        << checkSetup (processor->controller().setupInput (now())).followsClock.text;

    // 150 BPM is a pulse every 16.67 ms; then 96 BPM, one every 26.04 ms.
    EXPECT_NEAR (medianPulseMs (0.0), 60000.0 / 150.0 / 24.0, 0.5);
    transport->setTempo (96.0);
    const double changed = now();
    pumpFor (1500);
    EXPECT_NEAR (medianPulseMs (changed + 200.0), 60000.0 / 96.0 / 24.0, 0.5);
    EXPECT_EQ (arrivals (0xFA).size(), 1u) << "a tempo change is no new run";

    transport->stop();
    ASSERT_TRUE (pumpUntil ([this] { return ! kiv.running(); }, 2000)) << "the KIV did not stop";
    pumpFor (300);
    EXPECT_EQ (arrivals (0xFC).size(), 1u);
    EXPECT_EQ (transport->mode(), TransportPlanner::Mode::Stopped);

    // Stopped, the transport hands the processor nothing more.
    const auto blocks = transport->blocksRun();
    pumpFor (300);
    EXPECT_EQ (transport->blocksRun(), blocks);

    // Play again: a fresh Start, the KIV from its first step.
    transport->play();
    ASSERT_TRUE (pumpUntil ([this] { return kiv.running(); }, 2000));
    EXPECT_EQ (arrivals (0xFA).size(), 2u);
}

TEST_F (StandaloneRig, TheAppsTextsNameTheAppNotADaw)
{
    const auto& texts = processor->controller().hostTexts();
    EXPECT_EQ (texts.selfSendsClock, "THIS APP SENDS CLOCK");
    EXPECT_EQ (texts.hostSendsClock, "ANOTHER APP SENDS CLOCK");
    EXPECT_EQ (processor->controller().footerFacts().host, juce::String (kiv::ownAppHost));
}
} // namespace
