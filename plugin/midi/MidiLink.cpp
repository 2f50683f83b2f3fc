// The link as a whole: its threads' start and stop, and the two ports found by name.
// Device enumeration and opening run without a lock; only the swap of the port
// pointer happens under outLock / inLock, so a slow MIDI service never holds up the
// clock thread.

#include "midi/MidiLink.h"
#include "midi/OutputClaims.h"

namespace kiv
{
namespace
{
/** The identifier of the first device called `name`, or empty when there is none or
    the first one has no identifier (such a device cannot be opened). */
juce::String firstIdentifierNamed (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    for (const auto& device : devices)
        if (device.name == name)
            return device.identifier;
    return {};
}

juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}
} // namespace

MidiLink::MidiLink (Tracker& trackerToUse)
    : tracker (trackerToUse), sender (*this), clock (*this)
{
    sender.startThread (juce::Thread::Priority::normal);
    clock.startThread (juce::Thread::Priority::highest);
}

MidiLink::~MidiLink()
{
    clock.signalThreadShouldExit();
    sender.signalThreadShouldExit();
    queued.signal(); // an idle sender leaves its 100 ms wait at once

    clock.stopThread (2000);
    sender.stopThread (2000);

    // Only now, with both threads gone, can the ports go without anyone inside sendNow.
    closeInput();
    closeOutput();
}

juce::StringArray MidiLink::outputNames()
{
    return namesOf (MidiService::get().outputs());
}

juce::StringArray MidiLink::inputNames()
{
    return namesOf (MidiService::get().inputs());
}

void MidiLink::openOutput (const juce::String& name)
{
    std::unique_ptr<MidiOutputPort> port;
    auto& claims = OutputClaims::get();
    bool busy = false;

    if (name.isNotEmpty() && ! claims.claim (name, this))
    {
        busy = true; // another instance drives the KIV there: two clocks would reach it
    }
    else if (name.isNotEmpty())
    {
        auto& service = MidiService::get();
        const auto identifier = firstIdentifierNamed (service.outputs(), name);
        if (identifier.isNotEmpty())
            port = service.openOutput (identifier);
    }

    const bool opened = port != nullptr;

    {
        const juce::ScopedLock sl (outLock);
        output = std::move (port); // the previous port dies here, never under a sendNow
        outputName = opened ? name : juce::String();
        outputIsOpen = opened;
        outputChanged = true;
    }

    // Only the port open now stays claimed, and only once the old one is gone may
    // another instance take its name.
    claims.keepOnly (this, outputName);
    outputIsBusy = busy;
}

void MidiLink::closeOutput()
{
    {
        const juce::ScopedLock sl (outLock);
        output.reset();
        outputName = {};
        outputIsOpen = false;
    }
    OutputClaims::get().keepOnly (this, {});
    outputIsBusy = false;
}

void MidiLink::openInput (const juce::String& name)
{
    closeInput();

    std::unique_ptr<MidiInputPort> port;

    if (name.isNotEmpty())
    {
        auto& service = MidiService::get();
        const auto identifier = firstIdentifierNamed (service.inputs(), name);
        if (identifier.isNotEmpty())
            port = service.openInput (identifier, this);
        if (port != nullptr)
            port->start();
    }

    const bool opened = port != nullptr;

    const juce::ScopedLock sl (inLock);
    input = std::move (port);
    inputName = opened ? name : juce::String();
    inputIsOpen = opened;
}

void MidiLink::closeInput()
{
    std::unique_ptr<MidiInputPort> port;
    {
        const juce::ScopedLock sl (inLock);
        port = std::move (input);
        inputName = {};
        inputIsOpen = false;
    }

    // Stopped outside the lock: the input thread may be inside a callback right now,
    // and stop() waits for it.
    if (port != nullptr)
        port->stop();
}

void MidiLink::sendNow (const unsigned char* data, int size)
{
    const juce::ScopedLock sl (outLock);
    if (output != nullptr)
        output->sendNow (data, size);
}

void MidiLink::queue (const MessageList& messages)
{
    if (messages.empty())
        return;

    {
        const juce::ScopedLock sl (queueLock);
        for (const auto& message : messages)
            if (! message.empty())
                pending.push_back (message);
        pendingMessages = (int) pending.size();
    }

    queued.signal();
}

LinkStatus MidiLink::status() const
{
    // The names are only ever written on the message thread, which is the caller here.
    return { outputName, inputName, outputIsOpen.load(), inputIsOpen.load(), pendingMessages.load(), lastIncoming.load(),
             outputIsBusy.load() };
}
} // namespace kiv
