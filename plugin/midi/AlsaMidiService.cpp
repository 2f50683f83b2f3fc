#include "midi/AlsaMidiService.h"

#if JUCE_LINUX && JUCE_ALSA

 #include <alsa/asoundlib.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <atomic>
 #include <cerrno>
 #include <cstring>
 #include <mutex>
 #include <thread>
 #include <vector>

namespace kiv
{
namespace
{
struct Address
{
    int client = -1, port = -1;
};

/** A name from the sequencer, as the lists show it: ALSA keeps at most 64 bytes, ends
    them with a zero and says nothing of their encoding. Bytes that are not UTF-8 text
    show as '?', control characters as spaces, so a device with a broken name is still
    listed and can still be chosen. */
juce::String nameFromSystem (const char* raw)
{
    if (raw == nullptr)
        return {};

    char text[65] {};
    const size_t size = strnlen (raw, 64);
    std::memcpy (text, raw, size);

    const bool utf8 = juce::CharPointer_UTF8::isValidString (text, (int) size);
    for (size_t i = 0; i < size; ++i)
    {
        auto& c = reinterpret_cast<unsigned char&> (text[i]);
        if (c < 0x20 || c == 0x7f)
            c = ' ';
        else if (c >= 0x80 && ! utf8)
            c = '?';
    }
    return juce::String::fromUTF8 (text, (int) size);
}

juce::String identifierOf (int client, int port) { return juce::String (client) + "-" + juce::String (port); }

/** "client-port" as the lists write it, both numbers in the sequencer's ranges. */
bool parseIdentifier (const juce::String& identifier, Address& address)
{
    const int dash = identifier.indexOfChar ('-');
    if (dash <= 0 || dash > 3 || identifier.length() - dash - 1 < 1 || identifier.length() - dash - 1 > 3)
        return false;

    const auto client = identifier.substring (0, dash), port = identifier.substring (dash + 1);
    if (! client.containsOnly ("0123456789") || ! port.containsOnly ("0123456789"))
        return false;

    // At most three digits each, so the value is worked out here, with no reader that
    // could overflow on text from outside.
    const auto digitsValue = [] (const juce::String& digits)
    {
        int value = 0;
        for (auto c : digits)
            value = value * 10 + (int) (c - '0');
        return value;
    };
    address = { digitsValue (client), digitsValue (port) };
    return address.client > 0 && address.client < 256 && address.port >= 0 && address.port < 256;
}

/** The process's sequencer client, shared by every open port. */
class SequencerClient
{
public:
    ~SequencerClient()
    {
        stopInputThread();
        if (seq != nullptr)
            snd_seq_close (seq);
        if (decoder != nullptr)
            snd_midi_event_free (decoder);
        if (wakeFd >= 0)
            close (wakeFd);
    }

    /** The open client, or null when the system has no sequencer. */
    snd_seq_t* handle()
    {
        const std::lock_guard<std::mutex> sl (lock);
        if (seq == nullptr)
        {
            snd_seq_t* opened = nullptr;
            if (snd_seq_open (&opened, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0 || opened == nullptr)
                return nullptr;
            snd_seq_set_client_name (opened, alsaClientName);
            ownId = snd_seq_client_id (opened);
            seq = opened;
        }
        return seq;
    }

    int id() const noexcept { return ownId; }

    juce::Array<juce::MidiDeviceInfo> list (bool inputs)
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        auto* s = handle();
        if (s == nullptr)
            return devices;

        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_client_info_alloca (&clientInfo);
        snd_seq_port_info_alloca (&portInfo);

        // A port others can connect to for reading is one we can listen on; for writing,
        // one we can send to. The system client's timer and announce ports are no MIDI
        // devices, and our own ports take no connections.
        const unsigned int wanted = inputs ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                                           : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);

        snd_seq_client_info_set_client (clientInfo, -1);
        while (snd_seq_query_next_client (s, clientInfo) >= 0)
        {
            const int client = snd_seq_client_info_get_client (clientInfo);
            if (client == SND_SEQ_CLIENT_SYSTEM || client == ownId)
                continue;

            snd_seq_port_info_set_client (portInfo, client);
            snd_seq_port_info_set_port (portInfo, -1);
            while (snd_seq_query_next_port (s, portInfo) >= 0)
                if ((snd_seq_port_info_get_capability (portInfo) & wanted) == wanted)
                    devices.add ({ nameFromSystem (snd_seq_port_info_get_name (portInfo)),
                                   identifierOf (client, snd_seq_port_info_get_port (portInfo)) });
        }
        return devices;
    }

    /** True when the device is listed at that address with the capabilities asked for. */
    bool offers (const Address& address, bool forInput)
    {
        for (const auto& device : list (forInput))
            if (device.identifier == identifierOf (address.client, address.port))
                return true;
        return false;
    }

    /** Is a connection from `from` to `to` in place? */
    bool connected (const Address& from, const Address& to)
    {
        auto* s = handle();
        if (s == nullptr)
            return false;
        snd_seq_port_subscribe_t* subscription = nullptr;
        snd_seq_port_subscribe_alloca (&subscription);
        const snd_seq_addr_t sender { (unsigned char) from.client, (unsigned char) from.port };
        const snd_seq_addr_t dest { (unsigned char) to.client, (unsigned char) to.port };
        snd_seq_port_subscribe_set_sender (subscription, &sender);
        snd_seq_port_subscribe_set_dest (subscription, &dest);
        return snd_seq_get_port_subscription (s, subscription) == 0;
    }

    //==============================================================================
    // Input: one thread for every input port of the process.
    struct Listener
    {
        int port = -1;
        juce::MidiInputCallback* callback = nullptr;
        bool started = false;
    };

    void addListener (int port, juce::MidiInputCallback* callback)
    {
        {
            const std::lock_guard<std::mutex> dl (dispatchLock);
            listeners.push_back ({ port, callback, false });
        }
        const std::lock_guard<std::mutex> sl (lock);
        if (! input.joinable())
            startInputThread();
    }

    void setStarted (int port, bool started)
    {
        // Held by the input thread while it delivers: a stop waits for a delivery in
        // progress, so the callback is never called after stop() has returned.
        const std::lock_guard<std::mutex> dl (dispatchLock);
        for (auto& l : listeners)
            if (l.port == port)
                l.started = started;
    }

    void removeListener (int port)
    {
        bool last = false;
        {
            const std::lock_guard<std::mutex> dl (dispatchLock);
            for (auto it = listeners.begin(); it != listeners.end(); ++it)
                if (it->port == port)
                {
                    listeners.erase (it);
                    break;
                }
            last = listeners.empty();
        }
        if (last)
            stopInputThread();
    }

private:
    // Called with `lock` held.
    void startInputThread()
    {
        if (seq == nullptr)
            return;
        if (wakeFd < 0)
            wakeFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (decoder == nullptr && snd_midi_event_new (maxMessage, &decoder) == 0)
            snd_midi_event_no_status (decoder, 1); // every message with its status byte
        if (wakeFd < 0 || decoder == nullptr)
            return;

        // Everything the thread uses is made here, on the opening thread: it allocates nothing.
        pollfd fds[maxPollFds + 1] {};
        int count = snd_seq_poll_descriptors_count (seq, POLLIN);
        count = juce::jlimit (0, maxPollFds, count);
        count = snd_seq_poll_descriptors (seq, fds, (unsigned int) count, POLLIN);
        fds[count] = { wakeFd, POLLIN, 0 };

        quit = false;
        input = std::thread ([this, fds, count]() mutable { readInput (fds, count + 1); });
    }

    void stopInputThread()
    {
        std::thread ending;
        {
            const std::lock_guard<std::mutex> sl (lock);
            if (! input.joinable())
                return;
            quit = true;
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = write (wakeFd, &one, sizeof one);
            ending = std::move (input);
        }
        ending.join();
    }

    void readInput (pollfd* fds, int count)
    {
        pthread_setname_np (pthread_self(), "KIV MIDI input");

        while (! quit.load())
        {
            // No timeout: the thread sleeps until the device sends or a port closes.
            if (poll (fds, (nfds_t) count, -1) < 0 && errno != EINTR)
                break;

            if ((fds[count - 1].revents & POLLIN) != 0)
            {
                uint64_t drained = 0;
                [[maybe_unused]] const auto got = read (wakeFd, &drained, sizeof drained);
            }
            if (quit.load())
                break;

            for (;;)
            {
                snd_seq_event_t* event = nullptr;
                const int result = snd_seq_event_input (seq, &event);
                if (result == -ENOSPC)
                    continue; // the kernel's buffer overran and lost events; read on
                if (result < 0 || event == nullptr)
                    break; // -EAGAIN: nothing more for now
                deliver (*event);
            }
        }
    }

    void deliver (snd_seq_event_t& event)
    {
        // System exclusive would need the heap on the way to the callback, and nothing
        // the plug-in listens for comes as one.
        if (event.type == SND_SEQ_EVENT_SYSEX || snd_seq_ev_is_variable (&event))
            return;

        unsigned char bytes[maxMessage] {};
        snd_midi_event_reset_decode (decoder);
        const long size = snd_midi_event_decode (decoder, bytes, maxMessage, &event);
        if (size <= 0 || size > 3)
            return; // a notice of the sequencer's own (a connection made, a port gone)

        const juce::MidiMessage message (bytes, (int) size, juce::Time::getMillisecondCounterHiRes() * 0.001);

        const std::lock_guard<std::mutex> dl (dispatchLock);
        for (const auto& l : listeners)
            if (l.port == event.dest.port && l.started)
                l.callback->handleIncomingMidiMessage (nullptr, message);
    }

    static constexpr int maxMessage = 16;
    static constexpr int maxPollFds = 8;

    std::mutex lock; // the handle's opening and the input thread's start and stop
    snd_seq_t* seq = nullptr;
    int ownId = -1;

    std::mutex dispatchLock;
    std::vector<Listener> listeners; // guarded by dispatchLock

    int wakeFd = -1;
    snd_midi_event_t* decoder = nullptr; // the input thread's
    std::atomic<bool> quit { false };
    std::thread input;
};

class AlsaOutputPort final : public MidiOutputPort
{
public:
    AlsaOutputPort (SequencerClient& c, snd_seq_t* s, int own, Address to, snd_midi_event_t* e)
        : client (c),
          seq (s),
          ownPort (own),
          device (to),
          encoder (e)
    {}

    ~AlsaOutputPort() override
    {
        snd_seq_delete_simple_port (seq, ownPort);
        snd_midi_event_free (encoder);
    }

    void sendNow (const unsigned char* data, int size) override
    {
        if (size <= 0)
            return;

        snd_seq_event_t event;
        snd_seq_ev_clear (&event);
        snd_midi_event_reset_encode (encoder);
        if (snd_midi_event_encode (encoder, data, size, &event) <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return;
        // A variable-length event (system exclusive) would be copied into a buffer the
        // library allocates; the link sends none.
        if (snd_seq_ev_is_variable (&event))
            return;

        snd_seq_ev_set_source (&event, (unsigned char) ownPort);
        snd_seq_ev_set_subs (&event);
        snd_seq_ev_set_direct (&event);
        snd_seq_event_output_direct (seq, &event);
    }

    bool connected() const override { return client.connected ({ client.id(), ownPort }, device); }

private:
    SequencerClient& client;
    snd_seq_t* seq;
    int ownPort;
    Address device;
    snd_midi_event_t* encoder;
};

class AlsaInputPort final : public MidiInputPort
{
public:
    AlsaInputPort (SequencerClient& c, snd_seq_t* s, int own, Address from, juce::MidiInputCallback* callback)
        : client (c),
          seq (s),
          ownPort (own),
          device (from)
    {
        client.addListener (ownPort, callback);
    }

    ~AlsaInputPort() override
    {
        client.setStarted (ownPort, false);
        snd_seq_delete_simple_port (seq, ownPort);
        client.removeListener (ownPort);
    }

    void start() override { client.setStarted (ownPort, true); }
    void stop() override { client.setStarted (ownPort, false); }

    bool connected() const override { return client.connected (device, { client.id(), ownPort }); }

private:
    SequencerClient& client;
    snd_seq_t* seq;
    int ownPort;
    Address device;
};

class AlsaMidiService final : public MidiService
{
public:
    juce::Array<juce::MidiDeviceInfo> outputs() override { return client.list (false); }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return client.list (true); }

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        Address device;
        auto* seq = client.handle();
        if (seq == nullptr || ! parseIdentifier (identifier, device) || ! client.offers (device, false))
            return {};

        snd_midi_event_t* encoder = nullptr;
        if (snd_midi_event_new (maxMessage, &encoder) < 0)
            return {};

        const int own = connectedPort (seq, device, true);
        if (own < 0)
        {
            snd_midi_event_free (encoder);
            return {};
        }
        return std::make_unique<AlsaOutputPort> (client, seq, own, device, encoder);
    }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        Address device;
        auto* seq = client.handle();
        if (callback == nullptr || seq == nullptr || ! parseIdentifier (identifier, device)
            || ! client.offers (device, true))
            return {};

        const int own = connectedPort (seq, device, false);
        if (own < 0)
            return {};
        return std::make_unique<AlsaInputPort> (client, seq, own, device, callback);
    }

private:
    /** A port of our client connected to the device's (to it when sending, from it when
        listening), or -1. Our ports take no connections of their own: they are not
        offered to others as devices. */
    static int connectedPort (snd_seq_t* seq, const Address& device, bool sending)
    {
        const int own = snd_seq_create_simple_port (seq, sending ? "Send" : "Listen",
                                                    sending ? SND_SEQ_PORT_CAP_READ : SND_SEQ_PORT_CAP_WRITE,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (own < 0)
            return -1;
        const int made = sending ? snd_seq_connect_to (seq, own, device.client, device.port)
                                 : snd_seq_connect_from (seq, own, device.client, device.port);
        if (made < 0)
        {
            snd_seq_delete_simple_port (seq, own);
            return -1;
        }
        return own;
    }

    static constexpr int maxMessage = 16;
    SequencerClient client;
};
} // namespace

std::unique_ptr<MidiService> makeAlsaMidiService() { return std::make_unique<AlsaMidiService>(); }
} // namespace kiv

#else

namespace kiv
{
std::unique_ptr<MidiService> makeAlsaMidiService() { return {}; }
} // namespace kiv

#endif
