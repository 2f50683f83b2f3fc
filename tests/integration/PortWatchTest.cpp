#include "core/PluginProcessor.h"
#include "emulation/VirtualMidiService.h"

#include <gtest/gtest.h>

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
class PortWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KIVRemoteProcessor>();
        processor->outPortName = "KIV";
        processor->inPortName = "KIV";
    }

    void TearDown() override { processor.reset(); }

    juce::String outputName() const
    {
        const juce::ScopedLock sl (processor->link.outLock);
        return processor->link.outputName;
    }

    ScopedVirtualMidi midi;
    std::unique_ptr<KIVRemoteProcessor> processor;
};
} // namespace

TEST_F (PortWatchTest, ClosesAnUnpluggedDeviceAndReopensItWhenItReturns)
{
    midi->plugOutput ("KIV");
    midi->plugInput ("KIV");
    auto& link = processor->link;

    const double t0 = 5000.0;
    processor->runPortWatch (t0);
    EXPECT_TRUE (link.outputOpen.load());
    EXPECT_TRUE (link.inputOpen.load());
    EXPECT_FALSE (processor->outMissing);
    EXPECT_EQ (processor->nextPortScanAt, t0 + 2000.0);

    midi->unplugAll ("KIV");
    processor->runPortWatch (t0 + 1999.0); // not due yet
    EXPECT_TRUE (link.outputOpen.load());

    processor->runPortWatch (t0 + 2000.0);
    EXPECT_FALSE (link.outputOpen.load());
    EXPECT_FALSE (link.inputOpen.load());
    EXPECT_TRUE (outputName().isEmpty());
    EXPECT_TRUE (processor->outMissing);
    EXPECT_TRUE (processor->inMissing);

    // Plugged back, it has new identifiers; only the name leads to it.
    const auto out = midi->plugOutput ("KIV");
    const auto in = midi->plugInput ("KIV");
    processor->runPortWatch (t0 + 4000.0);
    EXPECT_TRUE (link.outputOpen.load());
    EXPECT_TRUE (link.inputOpen.load());
    EXPECT_EQ (outputName(), "KIV");
    EXPECT_EQ (midi->openPortCount (out), 1);
    EXPECT_EQ (midi->openPortCount (in), 1);
    EXPECT_FALSE (processor->outMissing);
    EXPECT_FALSE (processor->inMissing);
}

TEST_F (PortWatchTest, RetriesARefusingDeviceEveryScan)
{
    const auto out = midi->plugOutput ("KIV");
    midi->setRefusesToOpen (out, true);

    processor->runPortWatch (0.0);
    EXPECT_FALSE (processor->link.outputOpen.load());
    EXPECT_FALSE (processor->outMissing);
    EXPECT_EQ (midi->openAttempts (out), 1);

    processor->runPortWatch (1000.0);
    EXPECT_EQ (midi->openAttempts (out), 1);
    processor->runPortWatch (2000.0);
    EXPECT_EQ (midi->openAttempts (out), 2);

    midi->setRefusesToOpen (out, false);
    processor->runPortWatch (4000.0);
    EXPECT_TRUE (processor->link.outputOpen.load());
    processor->runPortWatch (6000.0);
    EXPECT_EQ (midi->openAttempts (out), 3) << "an open port is left alone";
}

TEST_F (PortWatchTest, ADuplicateNameIsPresentWhileEitherDeviceExists)
{
    const auto first = midi->plugOutput ("KIV");
    const auto second = midi->plugOutput ("KIV");

    processor->runPortWatch (0.0);
    EXPECT_EQ (midi->openPortCount (first), 1);

    midi->unplug (first);
    processor->runPortWatch (2000.0);
    EXPECT_FALSE (processor->outMissing);
    EXPECT_TRUE (processor->link.outputOpen.load());

    midi->unplug (second);
    processor->runPortWatch (4000.0);
    EXPECT_TRUE (processor->outMissing);
    EXPECT_FALSE (processor->link.outputOpen.load());
}

TEST_F (PortWatchTest, NoChosenNameIsNeverMissing)
{
    midi->plugOutput ("KIV");
    processor->outPortName = {};
    processor->inPortName = {};
    processor->outMissing = processor->inMissing = true;

    processor->runPortWatch (0.0);
    EXPECT_FALSE (processor->outMissing);
    EXPECT_FALSE (processor->inMissing);
    EXPECT_FALSE (processor->link.outputOpen.load());
}
