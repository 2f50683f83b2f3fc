// A host may save and restore a project on a thread of its own (plug-in validators do),
// while the plug-in's timer runs on the message thread and the host plays. The restore
// writes the parameters where it is called and hands the rest to the message thread.

#include "support/LiveRig.h"

#include <thread>

using namespace kiv;
using namespace kiv::test;

namespace
{
class RestoreOffTheMessageThread : public LiveRig
{};

/** A project as another instance of the plug-in saves it. */
juce::MemoryBlock projectWith (int seed, const juce::String& outPort, const juce::String& inPort)
{
    KIVRemoteProcessor other;
    auto& rows = other.parameters().rows;
    for (int r = 0; r < 3; ++r)
    {
        setPlain (rows[r].first, 1 + (seed + r) % 4);
        setPlain (rows[r].prog, 10 * seed + r);
        setPlain (rows[r].steps[(seed + r) % 16], 0);
    }
    other.clockSettings().offsetMs = (float) seed;
    other.engine().portWatch().choose (outPort, inPort);
    juce::MemoryBlock block;
    other.getStateInformation (block);
    return block;
}
} // namespace

TEST_F (RestoreOffTheMessageThread, TheTickAppliesWhatABackgroundRestoreRead)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (120.0);

    const auto a = projectWith (1, ports.toDeviceName, ports.fromDeviceName);
    const auto b = projectWith (2, ports.toDeviceName, ports.fromDeviceName);

    // The host restores and saves on its own thread, again and again, while the message
    // thread ticks and the audio thread plays.
    std::atomic<bool> done { false };
    std::thread hostThread ([&] {
        juce::MemoryBlock saved;
        for (int i = 0; i < 200; ++i)
        {
            const auto& block = i % 2 == 0 ? a : b;
            processor->setStateInformation (block.getData(), (int) block.getSize());
            processor->getStateInformation (saved);
        }
        processor->setStateInformation (b.getData(), (int) b.getSize());
        done = true;
    });

    pumpUntil ([&] { return done.load(); }, 60000);
    hostThread.join();
    ASSERT_TRUE (done.load());

    // A save before the message thread has applied the restore already has its values.
    juce::MemoryBlock before;
    processor->getStateInformation (before);
    EXPECT_EQ (readProjectBlock (before.getData(), (int) before.getSize())->clockOffset, 2.0f);

    tick();
    EXPECT_EQ (processor->clockSettings().offsetMs.load(), 2.0f);
    EXPECT_EQ (processor->controller().chosenOutput(), ports.toDeviceName);
    EXPECT_TRUE (processor->link().outputOpen());
    EXPECT_EQ (plainValue (processor->parameters().rows[0].prog), 20);
    EXPECT_EQ (plainValue (processor->parameters().rows[1].first), 4);

    // The restored values were taken as sent, and the full send the load scheduled
    // brings the device to them.
    EXPECT_GT (processor->engine().fullSendDueMs(), 0.0);
    ASSERT_TRUE (pumpUntil ([this] { return processor->engine().fullSendDueMs() == 0.0; }, 5000));
    EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
}
