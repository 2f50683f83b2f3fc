/*
 * Drives an emulated KIV through virtual MIDI devices, from the plug-in's end. Bytes sent through
 * toKiv reach the device, and what it plays comes back through the input callback into a locked
 * list, which the tests poll with heard() until enough has arrived. openBothEnds() has to run
 * before send() or before anything can be heard; the unplug test opens nothing and goes by the
 * device lists alone.
 */
#include "emulation/EmulatedKivPorts.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
/** Plays the plug-in's side of the cables: one output towards the KIV, one input from it. */
class EmulatedKivPortsTest : public ::testing::Test, private juce::MidiInputCallback
{
protected:
    EmulatedKivPortsTest() : ports (kiv, *midi) {}

    void openBothEnds()
    {
        for (const auto& d : midi->outputs())
            if (d.name == ports.toDeviceName)
                toKiv = midi->openOutput (d.identifier);
        for (const auto& d : midi->inputs())
            if (d.name == ports.fromDeviceName)
                fromKiv = midi->openInput (d.identifier, this);
        ASSERT_NE (toKiv, nullptr);
        ASSERT_NE (fromKiv, nullptr);
        fromKiv->start();
    }

    void send (std::vector<unsigned char> bytes) { toKiv->sendNow (bytes.data(), (int) bytes.size()); }

    // Returns a copy made under the lock, so a test can examine it while the callback goes on
    // appending.
    std::vector<std::vector<unsigned char>> heard()
    {
        std::lock_guard<std::mutex> l (lock);
        return received;
    }

    static bool listed (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
    {
        for (const auto& d : devices)
            if (d.name == name)
                return true;
        return false;
    }

    // The order matters: ports is built from kiv and midi, so both must be declared before it.
    ScopedVirtualMidi midi;
    EmulatedKiv kiv;
    EmulatedKivPorts ports;
    std::unique_ptr<kiv::MidiOutputPort> toKiv;
    std::unique_ptr<kiv::MidiInputPort> fromKiv;

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> l (lock);
        // Copies the bytes, since the message is only lent for the length of the callback.
        received.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    std::mutex lock;
    std::vector<std::vector<unsigned char>> received;
};

TEST_F (EmulatedKivPortsTest, SettingsAndClockReachTheDeviceAndItsStepsComeBack)
{
    openBothEnds();
    // The settings go out before the Start, so row 2 is already off when the first pulse plays.
    send ({ 0xCF, 0x01 });
    send ({ 0xCF, 0x04 }); // row 2 off
    send ({ 0xFA });
    send ({ 0xF8 });

    ASSERT_TRUE (waitUntil ([&] { return heard().size() >= 2; }));
    EXPECT_FALSE (kiv.row (2).on);
    EXPECT_EQ (kiv.pulsesSinceStart(), 1);
    const auto got = heard();
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0], (std::vector<unsigned char> { 0x90, 36, 100 })); // row 1, channel 1
    EXPECT_EQ (got[1], (std::vector<unsigned char> { 0x92, 36, 100 })); // row 3, channel 3
}

TEST_F (EmulatedKivPortsTest, UnplugTakesBothDevicesAwayAndPlugBringsThemBack)
{
    ports.unplug();
    EXPECT_FALSE (listed (midi->outputs(), ports.toDeviceName));
    EXPECT_FALSE (listed (midi->inputs(), ports.fromDeviceName));
    EXPECT_FALSE (kiv.plugged());

    ports.plug();
    EXPECT_TRUE (listed (midi->outputs(), ports.toDeviceName));
    EXPECT_TRUE (listed (midi->inputs(), ports.fromDeviceName));
    EXPECT_TRUE (kiv.plugged());
}

TEST_F (EmulatedKivPortsTest, OwnClockPlaysInRealTimeWithoutAnyClockSent)
{
    openBothEnds();
    // Changes a copy of the row so that its other settings stay as they are. With rows 2 and 3
    // off, only row 1 is left to be heard.
    kiv.setRow (2, [&] {
        auto s = kiv.row (2);
        s.on = false;
        return s;
    }());
    kiv.setRow (3, [&] {
        auto s = kiv.row (3);
        s.on = false;
        return s;
    }());
    ports.runOwnClock (600.0); // a step every 25 ms

    EXPECT_TRUE (waitUntil ([&] { return heard().size() >= 4; }));
    ports.followIncomingClock();
    EXPECT_FALSE (kiv.usesOwnClock());
    // At least 4, not exactly: the clock may walk further steps between the wait and the switch
    // back.
    EXPECT_GE (kiv.play (1).stepsWalked, 4);
}
} // namespace
