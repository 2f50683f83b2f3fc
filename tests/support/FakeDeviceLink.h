/*
 * Stands in for the MIDI ports when the sync engine is tested. An open succeeds only for a name
 * the test put in the matching list, and the queries answer from plain fields, so the test sets a
 * field and the engine sees it at its next look. Nothing changes by itself, and no lock guards the
 * fields.
 */
#pragma once

#include "midi/DeviceLink.h"

namespace kiv::test
{
/** A way to the device without ports or threads: records what the sync engine queues
    and opens, and reports whatever the test sets. */
struct FakeDeviceLink final : DeviceLink
{
    void queue (const MessageList& messages) override
    {
        queued.insert (queued.end(), messages.begin(), messages.end());
    }

    juce::StringArray listOutputs() const override { return outputs; }
    juce::StringArray listInputs() const override { return inputs; }
    void openOutput (const juce::String& name) override
    {
        outName = name;
        // An empty or unlisted name leaves the port closed, yet outName keeps what was asked for.
        outOpen = name.isNotEmpty() && outputs.contains (name);
        outVanished = false;
    }
    void openInput (const juce::String& name) override
    {
        inName = name;
        inOpen = name.isNotEmpty() && inputs.contains (name);
        inVanished = false;
    }
    void closeOutput() override
    {
        outName = {};
        outOpen = false;
    }
    void closeInput() override
    {
        inName = {};
        inOpen = false;
    }

    bool outputOpen() const noexcept override { return outOpen; }
    bool inputOpen() const noexcept override { return inOpen; }
    // A port counts as vanished only while open, and opening again clears the flag, so set it
    // after the open.
    bool outputVanished() const override { return outOpen && outVanished; }
    bool inputVanished() const override { return inOpen && inVanished; }
    uint32_t deviceChanges() const noexcept override { return changes; }
    double lastIncomingMs() const noexcept override { return lastIncoming; }
    LinkStatus status() const override
    {
        // Nothing here drains the queue, so the count is of messages queued since the test last
        // emptied it.
        return { outOpen ? outName : juce::String(),
                 inOpen ? inName : juce::String(),
                 outOpen,
                 inOpen,
                 (int) queued.size(),
                 lastIncoming };
    }

    MessageList queued;
    juce::StringArray outputs, inputs;
    juce::String outName, inName;
    bool outOpen = false, inOpen = false;
    bool outVanished = false, inVanished = false;
    uint32_t changes = 0; ///< move it as the system's news of a device would
    double lastIncoming = 0.0;
};
} // namespace kiv::test
