#pragma once

#include "device/Tracker.h"
#include "midi/MidiLink.h"
#include "emulation/VirtualMidiService.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>

namespace kiv::test
{
using namespace kiv::emulation;

using Bytes = std::vector<unsigned char>;

/** A link on a virtual service with one output device "KIV out" already open. */
class LinkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        outDevice = midi->plugOutput (outName);
        link = std::make_unique<MidiLink> (tracker);
        link->openOutput (outName);
        ASSERT_TRUE (link->outputOpen());
    }

    void TearDown() override { link.reset(); }

    /** The messages that reached the output so far, bytes only. */
    std::vector<Bytes> wire() const
    {
        std::vector<Bytes> result;
        for (auto& a : midi->written())
            result.push_back (a.bytes);
        return result;
    }

    bool waitForWritten (size_t n, int timeoutMs = 5000)
    {
        return waitUntil ([&] { return midi->written().size() >= n; }, timeoutMs);
    }

    /** Pushes one record the way the audio thread does. */
    bool pushClock (uint8_t status, double dueMs, bool send = true)
    {
        return link->clockFifo().push (ClockEvent { status, dueMs, send });
    }

    bool waitForClockDrained (int timeoutMs = 5000)
    {
        return waitUntil ([&] { return link->clockFifo().numReady() == 0; }, timeoutMs);
    }

    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

    const juce::String outName { "KIV out" };
    ScopedVirtualMidi midi;
    VirtualMidiService::DeviceKey outDevice = 0;
    kiv::Tracker tracker;
    std::unique_ptr<MidiLink> link;
};
} // namespace kiv::test
