#pragma once

// The plug-in against the real ALSA sequencer: the processor with the system's MIDI
// service (nothing installed in its place), the emulated KIV behind sequencer ports of
// its own (or behind the virtual MIDI driver's raw device), and a host thread calling
// processBlock in real time. The test thread is the message thread and ticks the
// processor itself. These tests run where the kernel has a sequencer: in the system
// test's virtual machine (tests/system/vm.sh); elsewhere they skip.

#include "DemoView.h"
#include "core/PluginProcessor.h"
#include "emulation/AlsaKivPorts.h"
#include "emulation/ShowcaseRows.h"
#include "support/LiveRig.h"
#include "support/RealTimeHost.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kiv::test
{
using namespace kiv::emulation;

inline bool haveSequencer() { return juce::File ("/dev/snd/seq").exists(); }

/** The virtual MIDI driver's first port, as the plug-in lists it, and its raw device. */
inline constexpr const char* interfacePort = "VirMIDI 0-0";
inline constexpr const char* interfaceRaw = "hw:0,0";

class RealPortsRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveSequencer())
            GTEST_SKIP() << "no ALSA sequencer here: tests/system/vm.sh runs these in a virtual machine";
    }

    void TearDown() override
    {
        hosts.clear();
        processors.clear();
        if (device != nullptr)
            device->unplug();
    }

    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

    /** The KIV on ports of its own, or behind `raw` (see AlsaKivPorts). The real-time
        bytes it receives are noted with their time stamps (see realtimeBetween). */
    void plugDevice (const juce::String& raw = {})
    {
        setUpShowcaseRows (kiv);
        device = std::make_unique<AlsaKivPorts> (kiv, raw);
        realtimeBytes.reserve (20000);
        device->onReceived = [this] (const unsigned char* data, int size, double at) {
            if (size == 1 && data[0] >= 0xF8)
            {
                const std::lock_guard<std::mutex> sl (receivedLock);
                realtimeBytes.push_back ({ data[0], at });
            }
        };
        ASSERT_TRUE (device->plug()) << device->error();
    }

    struct Received
    {
        unsigned char status;
        double atMs;
    };

    /** The real-time bytes of one kind (0: all) the KIV received from `fromMs` to `toMs`. */
    std::vector<Received> realtimeBetween (double fromMs, double toMs, unsigned char status = 0)
    {
        const std::lock_guard<std::mutex> sl (receivedLock);
        std::vector<Received> out;
        for (const auto& r : realtimeBytes)
            if (r.atMs >= fromMs && r.atMs < toMs && (status == 0 || r.status == status))
                out.push_back (r);
        return out;
    }

    KIVRemoteProcessor& addInstance()
    {
        processors.push_back (std::make_unique<KIVRemoteProcessor>());
        hosts.push_back (std::make_unique<RealTimeHost> (*processors.back()));
        return *processors.back();
    }

    KIVRemoteProcessor& processor (size_t i = 0) { return *processors[i]; }
    RealTimeHost& host (size_t i = 0) { return *hosts[i]; }

    /** Ticks every instance every 10 ms, as their timers would, until `condition` holds
        after a tick; that tick's time, or 0 once `timeoutMs` passed. The condition is
        asked after every tick, or only every `askEveryMs`: asking what the emulated KIV
        plays takes its lock, and asked too often that holds up the device itself (its
        answers come late, which no real KIV does for being looked at). */
    template <typename Condition>
    double tickUntil (Condition&& condition, int timeoutMs = 5000, int askEveryMs = 0)
    {
        const double end = now() + timeoutMs;
        double askAt = 0.0;
        for (;;)
        {
            const double t = now();
            for (auto& p : processors)
                p->engine().tick (t);
            if (t >= askAt)
            {
                askAt = t + askEveryMs;
                if (condition())
                    return t;
            }
            if (t >= end)
                return 0.0;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void tickFor (int ms)
    {
        tickUntil ([] { return false; }, ms);
    }

    /** Chooses the ports on instance `i` as the settings page would and waits for the
        full send that follows, until the device holds every setting. */
    void connect (size_t i, const juce::String& sendPort, const juce::String& listenPort)
    {
        auto& p = processor (i);
        p.engine().portWatch().chooseOutput (sendPort);
        p.engine().portWatch().chooseInput (listenPort);
        p.engine().portWatch().scanSoon();
        ASSERT_GT (tickUntil ([&] { return p.link().outputOpen() && p.link().inputOpen(); }), 0.0)
            << "the ports did not open: " << sendPort << ", " << listenPort;
        ASSERT_GT (tickUntil ([&] { return p.engine().fullSendDueMs() == 0.0 && p.link().pendingCount() == 0; }, 10000), 0.0);
        ASSERT_GT (tickUntil ([&] { return deviceMismatch (p).empty(); }, 5000), 0.0) << deviceMismatch (p);
        // What the KIV was set up to play; nothing changes it while the test plays.
        for (int r = 1; r <= 3; ++r)
        {
            truth[(size_t) r - 1] = kiv.row (r);
            for (int s = 1; s <= 16; ++s)
                knobs[(size_t) r - 1][(size_t) s - 1] = kiv.knob (r, s);
        }
    }

    std::string deviceMismatch (KIVRemoteProcessor& p) const { return settingsMismatch (p.parameters(), kiv); }

    /** Empty when instance `p` shows what the KIV plays: every row's step length and
        playhead, and the value of every step it has heard. `needEveryStep`: every
        sounding step must have been heard. */
    std::string listeningMismatch (KIVRemoteProcessor& p, bool needEveryStep) const
    {
        for (int r = 1; r <= 3; ++r)
        {
            const auto& settings = truth[(size_t) r - 1];
            const auto at = "row " + std::to_string (r) + ": ";
            const auto learned = p.tracker().heard.period (r - 1);
            if (learned != settings.pulsesPerStep)
                return at + "step length " + std::to_string (learned) + " for " + std::to_string (settings.pulsesPerStep);

            // The KIV moves on with every pulse: only a reading it did not move during
            // counts. Read from what its port last published, never from the device.
            int kivHead = -1, shown = -1;
            for (int attempt = 0; attempt < 50 && kivHead < 0; ++attempt)
            {
                const auto before = device->playing (r);
                shown = p.tracker().playheadStep (r - 1);
                const auto after = device->playing (r);
                if (before.walked == after.walked)
                    kivHead = after.step;
            }
            if (kivHead != shown)
                return at + "playhead on " + std::to_string (shown) + ", the KIV on " + std::to_string (kivHead);

            const auto readout = p.controller().rowReadout (r);
            const int tolerance = demo::knobTolerance (settings.sound);
            for (int s = 1; s <= 16; ++s)
            {
                const auto k = (size_t) s - 1;
                if (! settings.steps[k] || s < settings.first || s > settings.last)
                    continue;
                const float value = readout.value[k];
                if (value < 0.0f)
                {
                    if (needEveryStep)
                        return at + "step " + std::to_string (s) + " not heard";
                    continue;
                }
                const int dial = (int) std::lround (value * 127.0f);
                const int knob = knobs[(size_t) r - 1][k];
                if (std::abs (dial - knob) > tolerance)
                    return at + "step " + std::to_string (s) + " shows " + std::to_string (dial) + " for " + std::to_string (knob);
            }
        }
        return {};
    }

    EmulatedKiv kiv;
    std::array<EmulatedKiv::RowSettings, 3> truth; // the KIV's rows once connected
    std::array<std::array<int, 16>, 3> knobs {};
    std::mutex receivedLock;
    std::vector<Received> realtimeBytes; // guarded by receivedLock; the device's reader writes it
    std::unique_ptr<AlsaKivPorts> device;
    std::vector<std::unique_ptr<KIVRemoteProcessor>> processors; // destroyed after their hosts
    std::vector<std::unique_ptr<RealTimeHost>> hosts;
};

/** Writes `text` to a sysfs file, as `echo text > file` does. */
inline bool writeSysfs (const std::string& file, const std::string& text)
{
    std::ofstream out (file);
    out << text << std::flush;
    return out.good();
}
} // namespace kiv::test
