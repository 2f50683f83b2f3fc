/*
 * Runs the port watch on made-up times and checks how it closes, keeps and reopens the link's
 * ports as emulated devices come and go. Each test plugs or pulls devices, then calls runPortWatch
 * with a time in milliseconds, so nothing here sleeps. A pass acts only once a scan is due, 2000
 * ms after the one before, which is why the times passed in step by 2000. The outcome is read from
 * the watch's missing flags, the link's open state and the emulation's counts of open ports and
 * open attempts.
 */
#include "core/PluginProcessor.h"
#include "emulation/VirtualMidiService.h"

#include <gtest/gtest.h>

using namespace kiv;

using namespace kiv::emulation;

namespace
{
class PortWatchTest : public ::testing::Test
{
protected:
    // Both names are chosen before a device exists and no scan is run, so each test decides what
    // is plugged in when the first scan looks.
    void SetUp() override
    {
        processor = std::make_unique<KIVRemoteProcessor>();
        processor->engine().portWatch().chooseOutput ("KIV");
        processor->engine().portWatch().chooseInput ("KIV");
    }

    void TearDown() override { processor.reset(); }

    juce::String outputName() const { return processor->link().status().outputName; }

    // Declared ahead of the processor, so the emulated service is there before the processor is
    // built and outlives it.
    ScopedVirtualMidi midi;
    std::unique_ptr<KIVRemoteProcessor> processor;
};
} // namespace

TEST_F (PortWatchTest, ClosesAnUnpluggedDeviceAndReopensItWhenItReturns)
{
    midi->plugOutput ("KIV");
    midi->plugInput ("KIV");
    auto& link = processor->link();

    const double t0 = 5000.0;
    processor->engine().runPortWatch (t0);
    EXPECT_TRUE (link.outputOpen());
    EXPECT_TRUE (link.inputOpen());
    EXPECT_FALSE (processor->engine().portWatch().outMissing());
    EXPECT_EQ (processor->engine().portWatch().nextScanAtMs(), t0 + 2000.0);

    midi->unplugAll ("KIV");
    // One millisecond short of the due time the lists are not looked at, so the link still counts
    // its output as open although the device is gone.
    processor->engine().runPortWatch (t0 + 1999.0); // not due yet
    EXPECT_TRUE (link.outputOpen());

    processor->engine().runPortWatch (t0 + 2000.0);
    EXPECT_FALSE (link.outputOpen());
    EXPECT_FALSE (link.inputOpen());
    EXPECT_TRUE (outputName().isEmpty());
    EXPECT_TRUE (processor->engine().portWatch().outMissing());
    EXPECT_TRUE (processor->engine().portWatch().inMissing());

    // Plugged back, it has new identifiers; only the name leads to it.
    const auto out = midi->plugOutput ("KIV");
    const auto in = midi->plugInput ("KIV");
    processor->engine().runPortWatch (t0 + 4000.0);
    EXPECT_TRUE (link.outputOpen());
    EXPECT_TRUE (link.inputOpen());
    EXPECT_EQ (outputName(), "KIV");
    EXPECT_EQ (midi->openPortCount (out), 1);
    EXPECT_EQ (midi->openPortCount (in), 1);
    EXPECT_FALSE (processor->engine().portWatch().outMissing());
    EXPECT_FALSE (processor->engine().portWatch().inMissing());
}

// Pulled and plugged back between two scans: the name never went missing, but the port
// leads to the old plug, which takes nothing any more. The new plug may come back under
// a new identifier (macOS) or under the old one (Linux), when the lists look exactly as
// before and only the port's lost connection tells.
TEST_F (PortWatchTest, AReplugBetweenTwoScansReopensOnTheNewPlug)
{
    for (const bool sameIdentifier : { false, true })
    {
        SCOPED_TRACE (sameIdentifier ? "same identifiers" : "new identifiers");
        midi->unplugAll ("KIV");
        auto out = midi->plugOutput ("KIV");
        auto in = midi->plugInput ("KIV");
        // The round before ended with a scan at 4000, which puts the next at 6000. As time starts
        // over at 0, the second round's first pass would not be due without this.
        processor->engine().portWatch().scanSoon();
        processor->engine().runPortWatch (0.0);
        ASSERT_EQ (midi->openPortCount (out), 1);

        const auto listedBefore = midi->outputs()[0].identifier;
        if (sameIdentifier)
        {
            out = midi->replugSameIdentifier (out);
            in = midi->replugSameIdentifier (in);
            EXPECT_EQ (midi->outputs()[0].identifier, listedBefore);
        }
        else
        {
            midi->unplugAll ("KIV");
            out = midi->plugOutput ("KIV");
            in = midi->plugInput ("KIV");
        }
        // The name is listed at both scans, so the missing flag can't show the replug; the open
        // count on the new plug does.
        processor->engine().runPortWatch (2000.0);

        EXPECT_FALSE (processor->engine().portWatch().outMissing());
        EXPECT_EQ (midi->openPortCount (out), 1);
        EXPECT_EQ (midi->openPortCount (in), 1);

        processor->engine().runPortWatch (4000.0);
        // The one attempt is the reopening at 2000; the scan at 4000 must add none.
        EXPECT_EQ (midi->openAttempts (out), 1) << "a live port is left alone";
        EXPECT_EQ (midi->openAttempts (in), 1);
    }
}

TEST_F (PortWatchTest, RetriesARefusingDeviceEveryScan)
{
    const auto out = midi->plugOutput ("KIV");
    midi->setRefusesToOpen (out, true);

    processor->engine().runPortWatch (0.0);
    EXPECT_FALSE (processor->link().outputOpen());
    // Missing means that the name is not listed. A device that is listed but refuses to open is
    // closed, not missing.
    EXPECT_FALSE (processor->engine().portWatch().outMissing());
    EXPECT_EQ (midi->openAttempts (out), 1);

    // Attempts follow the scans, not the calls: 0 makes the first, 1000 is not due, 2000 makes the
    // second and 4000 the third, which succeeds.
    processor->engine().runPortWatch (1000.0);
    EXPECT_EQ (midi->openAttempts (out), 1);
    processor->engine().runPortWatch (2000.0);
    EXPECT_EQ (midi->openAttempts (out), 2);

    midi->setRefusesToOpen (out, false);
    processor->engine().runPortWatch (4000.0);
    EXPECT_TRUE (processor->link().outputOpen());
    processor->engine().runPortWatch (6000.0);
    EXPECT_EQ (midi->openAttempts (out), 3) << "an open port is left alone";
}

TEST_F (PortWatchTest, ADuplicateNameIsPresentWhileEitherDeviceExists)
{
    const auto first = midi->plugOutput ("KIV");
    const auto second = midi->plugOutput ("KIV");

    processor->engine().runPortWatch (0.0);
    EXPECT_EQ (midi->openPortCount (first), 1);

    // The name stays listed through the second device, so the flag must stay false while the port
    // itself moves over to that device.
    midi->unplug (first);
    processor->engine().runPortWatch (2000.0);
    EXPECT_FALSE (processor->engine().portWatch().outMissing());
    EXPECT_TRUE (processor->link().outputOpen());
    EXPECT_EQ (midi->openPortCount (second), 1) << "the port on the pulled device is dead";

    midi->unplug (second);
    processor->engine().runPortWatch (4000.0);
    EXPECT_TRUE (processor->engine().portWatch().outMissing());
    EXPECT_FALSE (processor->link().outputOpen());
}

TEST_F (PortWatchTest, NoChosenNameIsNeverMissing)
{
    midi->plugOutput ("KIV");
    auto& watch = processor->engine().portWatch();
    watch.choose ("GONE", "GONE");
    processor->engine().runPortWatch (0.0);
    ASSERT_TRUE (watch.outMissing() && watch.inMissing());

    watch.choose ({}, {});
    // Same time as the pass before, so the emptied choice has to show without 2000 ms going by.
    processor->engine().runPortWatch (0.0);
    EXPECT_FALSE (processor->engine().portWatch().outMissing());
    EXPECT_FALSE (processor->engine().portWatch().inMissing());
    // A device is plugged in all along; with no name chosen it must not be opened in its place.
    EXPECT_FALSE (processor->link().outputOpen());
}
