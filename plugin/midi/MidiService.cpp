#include "midi/MidiService.h"
#include "midi/AlsaMidiService.h"

#include <atomic>

namespace kiv
{
namespace
{
#if ! (JUCE_LINUX && JUCE_ALSA)
/** An output port of the system's MIDI service. */
class SystemOutputPort final : public MidiOutputPort
{
public:
    explicit SystemOutputPort (std::unique_ptr<juce::MidiOutput> deviceToUse) : device (std::move (deviceToUse)) {}

    void sendNow (const unsigned char* data, int size) override
    {
        if (size <= 0)
            return;

        // The bytes go out exactly as given: the raw-data constructor does not parse them,
        // and one- to eight-byte messages (all the link produces) are stored without
        // touching the heap, which matters on the clock thread.
        device->sendMessageNow (juce::MidiMessage (data, size, 0.0));
    }

private:
    std::unique_ptr<juce::MidiOutput> device;
};

/** An input port of the system's MIDI service; JUCE calls back on its own thread. */
class SystemInputPort final : public MidiInputPort
{
public:
    explicit SystemInputPort (std::unique_ptr<juce::MidiInput> deviceToUse) : device (std::move (deviceToUse)) {}

    void start() override { device->start(); }
    void stop() override { device->stop(); }

private:
    std::unique_ptr<juce::MidiInput> device;
};

/** The service of the machine through JUCE's device classes: CoreMIDI on macOS. */
class SystemMidiService final : public MidiService
{
public:
    juce::Array<juce::MidiDeviceInfo> outputs() override { return juce::MidiOutput::getAvailableDevices(); }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return juce::MidiInput::getAvailableDevices(); }

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        if (auto device = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<SystemOutputPort> (std::move (device));
        return {};
    }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier,
                                              juce::MidiInputCallback* callback) override
    {
        if (auto device = juce::MidiInput::openDevice (identifier, callback))
            return std::make_unique<SystemInputPort> (std::move (device));
        return {};
    }
};
#endif

std::atomic<MidiService*> installedService { nullptr };
} // namespace

MidiService& MidiService::get()
{
    if (auto* service = installedService.load (std::memory_order_acquire))
        return *service;

#if JUCE_LINUX && JUCE_ALSA
    static const auto system = makeAlsaMidiService();
    return *system;
#else
    static SystemMidiService system;
    return system;
#endif
}

void MidiService::install (MidiService* service) { installedService.store (service, std::memory_order_release); }
} // namespace kiv
