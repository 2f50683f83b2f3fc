#pragma once

#include "core/PluginProcessor.h"
#include "emulation/EmulatedKivPorts.h"
#include "support/RealTimeHost.h"
#include "emulation/VirtualMidiService.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kiv::test
{
using namespace kiv::emulation;

/** A plug-in instance wired to an emulated KIV through the virtual MIDI service, with a
    host thread that calls processBlock in real time.

    The test thread plays the message thread: it calls the processor's tick (JUCE timers
    do not fire without a message loop), changes parameters and loads state. The
    sender, clock and input delivery threads all run against the real clock.
*/
/** Empty when the emulated KIV holds every setting a full send carries, as `parameters`
    say; else the first difference. */
inline std::string settingsMismatch (const Parameters& parameters, const EmulatedKiv& kiv)
{
    for (int r = 1; r <= 3; ++r)
    {
        const auto& row = parameters.rows[r - 1];
        const auto d = kiv.row (r);
        const auto at = "row " + std::to_string (r) + ": ";

        if (d.on != row.on->get())
            return at + "on";
        for (int s = 1; s <= 16; ++s)
            if (d.steps[(size_t) (s - 1)] != row.steps[s - 1]->get())
                return at + "step " + std::to_string (s);
        if (d.first != row.first->get())
            return at + "first " + std::to_string (d.first);
        if (d.last != row.last->get())
            return at + "last " + std::to_string (d.last);
        // 0 is "keep the device's setting": nothing to compare.
        if (row.mode->getIndex() > 0 && d.direction != row.mode->getIndex())
            return at + "direction " + std::to_string (d.direction);
        if (row.event->getIndex() > 0 && d.sound != row.event->getIndex())
            return at + "sound " + std::to_string (d.sound);
        if (row.chan->get() > 0 && d.channel != row.chan->get())
            return at + "channel " + std::to_string (d.channel);
    }
    return {};
}

class LiveRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KIVRemoteProcessor>();
        host = std::make_unique<RealTimeHost> (*processor);
    }

    void TearDown() override
    {
        host.reset();
        processor.reset();
    }

    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

    /** One timer tick at the present moment. */
    void tick() { processor->engine().tick (now()); }

    /** Ticks every 10 ms, as the processor's timer would, until `condition` holds after
        a tick; returns that tick's time, or 0 when `timeoutMs` passed first. */
    template <typename Condition>
    double tickUntil (Condition&& condition, int timeoutMs = 5000)
    {
        const double end = now() + timeoutMs;
        for (;;)
        {
            const double t = now();
            processor->engine().tick (t);
            if (condition())
                return t;
            if (t >= end)
                return 0.0;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    template <typename Condition>
    bool pumpUntil (Condition&& condition, int timeoutMs = 5000)
    {
        return tickUntil (std::forward<Condition> (condition), timeoutMs) > 0.0;
    }

    void pumpFor (int ms)
    {
        pumpUntil ([] { return false; }, ms);
    }

    /** Names the device's ports as the user would on the settings page; the next port
        scan opens them. */
    void choosePorts()
    {
        processor->engine().portWatch().chooseOutput (ports.toDeviceName);
        processor->engine().portWatch().chooseInput (ports.fromDeviceName);
        processor->engine().portWatch().scanSoon();
    }

    /** Opens both ports and waits for the full send that follows, until the device has
        every setting. */
    void connect()
    {
        choosePorts();
        ASSERT_TRUE (pumpUntil ([this] { return processor->link().outputOpen() && processor->link().inputOpen(); }));
        ASSERT_TRUE (pumpUntil ([this] { return processor->engine().fullSendDueMs() == 0.0; }, 5000));
        ASSERT_TRUE (pumpUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
        pumpUntil ([this] { return processor->link().pendingCount() == 0; }, 10000);
    }

    /** Starts a new clock run from beat 0: a host that stops and plays again. Returns
        once the clock thread has sent the new Start; no tick runs meanwhile, so the
        test sees the tick that first hears the new run. */
    void restartHost (double bpm)
    {
        auto& tracker = processor->tracker();
        const int run = tracker.ring.run();
        host->stop();
        ASSERT_TRUE (waitUntil ([&] { return ! tracker.ring.running(); })) << "no Stop sent";
        host->play (bpm);
        ASSERT_TRUE (waitUntil ([&] { return tracker.ring.run() != run; })) << "no Start sent";
    }

    /** Empty when the device holds every setting a full send carries, as the
        parameters say; else the first difference. */
    std::string deviceMismatch() const { return settingsMismatch (processor->parameters(), kiv); }

    /** Configuration messages that reached the device's MIDI IN (clock bytes left out). */
    std::vector<std::vector<unsigned char>> configWritten() const
    {
        std::vector<std::vector<unsigned char>> out;
        for (auto& a : midi->writtenTo (ports.toDeviceName))
            if (! a.bytes.empty() && a.bytes[0] < 0xF8)
                out.push_back (a.bytes);
        return out;
    }

    ScopedVirtualMidi midi;
    EmulatedKiv kiv;
    EmulatedKivPorts ports { kiv, *midi };
    std::unique_ptr<KIVRemoteProcessor> processor;
    std::unique_ptr<RealTimeHost> host;
};
} // namespace kiv::test
