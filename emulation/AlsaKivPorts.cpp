/*
 * Connects an emulated device to Linux's MIDI system, either through a sequencer client with its
 * own ports or through a raw MIDI device. plug() builds a Connection and starts one reader thread,
 * which waits in poll(), turns what arrives into messages, hands each to the device with its time
 * and then publishes the playheads. The device's answers come back through onSend into
 * Connection::send. unplug() wakes the thread and joins it before the connection is freed.
 * Elsewhere plug() refuses, while the byte splitter at the end is built on all platforms.
 */
#include "emulation/AlsaKivPorts.h"

#if JUCE_LINUX

 #include "emulation/EmulatedKivPorts.h"
 #include "emulation/SequencerEvents.h"

 #include <alsa/asoundlib.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <algorithm>
 #include <vector>

namespace kiv::emulation
{
namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// 2 s and 500000000 ns give 2500.0 ms.
double queueMs (const snd_seq_real_time_t& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6; }
} // namespace

// Owns the handles of one plugged session. Either seq or the raw pair is set, and the null ones
// tell the other methods which way is in use. The destructor closes whatever was opened, so a
// connection that failed halfway cleans up after itself.
struct AlsaKivPorts::Connection
{
    ~Connection()
    {
        if (seq != nullptr)
            snd_seq_close (seq);
        if (rawIn != nullptr)
            snd_rawmidi_close (rawIn);
        if (rawOut != nullptr)
            snd_rawmidi_close (rawOut);
        if (wakeFd >= 0)
            close (wakeFd);
    }

    /** The client, its two ports and a running queue whose real time stamps arrivals. */
    juce::String openSequencer()
    {
        // Opened non-blocking, so that read() can empty the input until there is nothing left and
        // then go back to poll().
        if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            return "no ALSA sequencer here (is the snd-seq module loaded?)";
        snd_seq_set_client_name (seq, clientName);

        queue = snd_seq_alloc_named_queue (seq, clientName);
        if (queue < 0)
            return "the sequencer gave no queue";

        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca (&info);
        snd_seq_port_info_set_name (info, toDeviceName);
        snd_seq_port_info_set_capability (info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_port_info_set_type (info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
        // The sequencer stamps each arriving event with this queue's real time; read() needs that
        // stamp to tell when a message came rather than when the thread got to it.
        snd_seq_port_info_set_timestamping (info, 1);
        snd_seq_port_info_set_timestamp_real (info, 1);
        snd_seq_port_info_set_timestamp_queue (info, queue);
        if (snd_seq_create_port (seq, info) < 0)
            return "could not make the port " + juce::String (toDeviceName);
        inPort = snd_seq_port_info_get_port (info);

        outPort = snd_seq_create_simple_port (seq, fromDeviceName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
        if (outPort < 0)
            return "could not make the port " + juce::String (fromDeviceName);

        // The start is itself an event in the output buffer, so it has to be drained before the
        // queue's time runs and can be read below.
        snd_seq_start_queue (seq, queue, nullptr);
        snd_seq_drain_output (seq);

        // Where the queue's zero lies on our clock: the closest of a few readings, each
        // bracketed by two clock readings.
        snd_seq_queue_status_t* status = nullptr;
        snd_seq_queue_status_alloca (&status);
        double best = 1.0e9;
        for (int i = 0; i < 20; ++i)
        {
            const double before = nowMs();
            if (snd_seq_get_queue_status (seq, queue, status) < 0)
                return "the queue does not run";
            const double after = nowMs();
            const double q = queueMs (*snd_seq_queue_status_get_real_time (status));
            if (after - before < best)
            {
                best = after - before;
                // Clock readings of 1000.0 and 1000.2 ms around a queue time of 5.0 ms put the
                // zero at 995.1 ms. The error is about half the gap at worst, which is why the
                // narrowest gap wins.
                queueZeroMs = (before + after) / 2.0 - q;
            }
        }

        return {};
    }

    juce::String openRaw (const juce::String& name)
    {
        if (snd_rawmidi_open (&rawIn, &rawOut, name.toRawUTF8(), SND_RAWMIDI_NONBLOCK) < 0)
            return "no raw MIDI device " + name;
        return {};
    }

    std::vector<pollfd> descriptors()
    {
        // The wake descriptor goes last, because read() looks for it at fds.back().
        std::vector<pollfd> fds;
        if (seq != nullptr)
        {
            fds.resize ((size_t) snd_seq_poll_descriptors_count (seq, POLLIN));
            snd_seq_poll_descriptors (seq, fds.data(), (unsigned int) fds.size(), POLLIN);
        }
        else
        {
            fds.resize ((size_t) snd_rawmidi_poll_descriptors_count (rawIn));
            snd_rawmidi_poll_descriptors (rawIn, fds.data(), (unsigned int) fds.size());
        }
        fds.push_back ({ wakeFd, POLLIN, 0 });
        return fds;
    }

    /** Sends one message that leaves the device's MIDI OUT at `nowMs`: on the
        sequencer it is scheduled on the client's queue for the moment its last byte is
        through the cable, after whatever the device sent before. */
    void send (const unsigned char* data, int size, double nowMs)
    {
        if (rawOut != nullptr)
        {
            snd_rawmidi_write (rawOut, data, (size_t) size);
            return;
        }
        snd_seq_event_t event;
        if (! sequencerEventOf (data, size, event))
            return;
        // A message starts when the cable is free or when it is sent, whichever is later: with the
        // cable busy until 100, one sent at 99 starts at 100, and one sent at 105 starts at 105.
        // Its own bytes then push the free time on.
        wireFreeAt = std::max (wireFreeAt, nowMs) + size * EmulatedKivPorts::wireMsPerByte;
        // Held at zero because the seconds below are unsigned.
        const double at = std::max (0.0, wireFreeAt - queueZeroMs);
        snd_seq_real_time_t when { (unsigned int) (at / 1000.0), 0 };
        // 2500.25 ms becomes 2 s and 500250000 ns.
        when.tv_nsec = (unsigned int) ((at - when.tv_sec * 1000.0) * 1.0e6);
        snd_seq_ev_set_source (&event, (unsigned char) outPort);
        snd_seq_ev_set_subs (&event);
        snd_seq_ev_schedule_real (&event, queue, 0, &when);
        // Goes past the output buffer, so no drain has to follow; the queue holds the event until
        // its time.
        snd_seq_event_output_direct (seq, &event);
    }

    snd_seq_t* seq = nullptr;
    int inPort = -1, outPort = -1, queue = -1;
    // What nowMs() read when the queue stood at zero: added to a queue time it gives our clock,
    // and subtracted it leads back.
    double queueZeroMs = 0.0;
    double wireFreeAt = 0.0; // when the cable back from the device is free; the reader thread's
    snd_rawmidi_t* rawIn = nullptr;
    snd_rawmidi_t* rawOut = nullptr;
    int wakeFd = -1;
};

AlsaKivPorts::AlsaKivPorts (EmulatedKiv& device, juce::String rawMidiDevice) : kiv (device), rawMidi (std::move (rawMidiDevice))
{
    // Answers given while nothing is plugged are dropped here. The connection is set before the
    // reader starts and reset after it has ended, so the reader finds it in place throughout.
    kiv.onSend = [this] (const unsigned char* data, int size, double nowMs) {
        if (connection != nullptr)
            connection->send (data, size, nowMs);
    };
}

AlsaKivPorts::~AlsaKivPorts()
{
    // The thread has to end first, as it may be inside the callback, which holds a pointer to this
    // object.
    unplug();
    kiv.onSend = nullptr;
}

bool AlsaKivPorts::plug()
{
    // Plugged means that the thread has yet to be joined. A reader that returned by itself,
    // because its raw device went away, still counts, so unplug() must come before the next
    // plug().
    if (isPlugged())
        return true;

    // Built aside and handed over on success, so a refusal frees it and leaves this object
    // unplugged.
    auto c = std::make_unique<Connection>();
    c->wakeFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    lastError = rawMidi.isEmpty() ? c->openSequencer() : c->openRaw (rawMidi);
    if (lastError.isNotEmpty())
        return false;

    // The reader dereferences the connection at once and stops when quit is set, so both are put
    // right before it starts.
    connection = std::move (c);
    kiv.setPlugged (true);
    quit = false;
    reader = std::thread ([this] { read(); });
    return true;
}

void AlsaKivPorts::unplug()
{
    if (! isPlugged())
        return;
    // Set before the wake-up, so that the thread finds it when poll() returns; without the write
    // it could wait there without end.
    quit = true;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write (connection->wakeFd, &one, sizeof one);
    // The reader works on a reference to the connection, which therefore has to outlive it.
    reader.join();
    kiv.setPlugged (false);
    connection.reset();
}

AlsaKivPorts::RowPlaying AlsaKivPorts::playing (int row) const
{
    if (row < 1 || row > EmulatedKiv::numRows)
        return {};
    // The step after the count: a reader that sees the same count before and after has
    // the step of that count.
    RowPlaying p;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        p.walked = walks[row - 1].load (std::memory_order_acquire);
        p.step = steps[row - 1].load (std::memory_order_acquire);
        if (walks[row - 1].load (std::memory_order_acquire) == p.walked)
            break;
    }
    return p;
}

// The count is set to -1 before the step changes, so that a finished update's count does not stand
// beside the step of the next one while playing() reads.
void AlsaKivPorts::publishPlaying()
{
    for (int r = 1; r <= EmulatedKiv::numRows; ++r)
    {
        const auto play = kiv.play (r);
        walks[r - 1].store (-1, std::memory_order_release);
        steps[r - 1].store (play.playing ? play.currentStep : 0, std::memory_order_release);
        walks[r - 1].store (play.stepsWalked, std::memory_order_release);
    }
}

void AlsaKivPorts::read()
{
    pthread_setname_np (pthread_self(), "KIV device");
    auto& c = *connection;
    auto fds = c.descriptors();
    // Lives outside the loop, because a message may be split between two reads.
    MidiByteReader bytes;

    while (! quit.load())
    {
        // An interrupted wait falls through to the reads, which find nothing and come round again;
        // other errors end the thread.
        if (poll (fds.data(), (nfds_t) fds.size(), -1) < 0 && errno != EINTR)
            return;
        if (quit.load())
            return;

        if (c.seq != nullptr)
        {
            for (;;)
            {
                snd_seq_event_t* event = nullptr;
                const int result = snd_seq_event_input (c.seq, &event);
                // The input buffer overran and events were lost; what is still queued is read on.
                if (result == -ENOSPC)
                    continue;
                if (result < 0 || event == nullptr)
                    break;
                // Variable-length events, such as system exclusive, would not fit the three bytes
                // below.
                if (event->dest.port != c.inPort || snd_seq_ev_is_variable (event))
                    continue;

                unsigned char message[3];
                const int size = midiBytesOf (*event, message);
                if (size == 0)
                    continue;
                const double at = snd_seq_ev_is_real (event) ? c.queueZeroMs + queueMs (event->time.time) : nowMs();
                if (onReceived)
                    onReceived (message, size, at);
                // The device hears a message once its bytes are through the cable.
                kiv.receive (message, size, at + size * EmulatedKivPorts::wireMsPerByte);
                // Follows receive(), so that playing() shows the effect of this message.
                publishPlaying();
            }
        }
        else
        {
            unsigned char buffer[256];
            const auto got = snd_rawmidi_read (c.rawIn, buffer, sizeof buffer);
            if (got == -ENODEV)
                return; // the interface is gone: nothing more comes until it is plugged again
            // One stamp serves the whole batch. A failed read gives a negative count, and the loop
            // below then does nothing.
            const double at = nowMs();
            for (ssize_t i = 0; i < got; ++i)
            {
                const unsigned char* message = nullptr;
                int size = 0;
                if (! bytes.feed (buffer[i], message, size))
                    continue;
                if (onReceived)
                    onReceived (message, size, at);
                kiv.receive (message, size, at);
                publishPlaying();
            }
        }

        if ((fds.back().revents & POLLIN) != 0)
        {
            // Empties the event counter; left standing, it would make the next poll() return at
            // once.
            uint64_t drained = 0;
            [[maybe_unused]] const auto got = ::read (c.wakeFd, &drained, sizeof drained);
        }
    }
}
} // namespace kiv::emulation

#else

namespace kiv::emulation
{
struct AlsaKivPorts::Connection
{};

AlsaKivPorts::AlsaKivPorts (EmulatedKiv& device, juce::String rawMidiDevice) : kiv (device), rawMidi (std::move (rawMidiDevice)) {}
AlsaKivPorts::~AlsaKivPorts() = default;
bool AlsaKivPorts::plug()
{
    lastError = "the ALSA sequencer is Linux's";
    return false;
}
void AlsaKivPorts::unplug() {}
void AlsaKivPorts::read() {}
void AlsaKivPorts::publishPlaying() {}
AlsaKivPorts::RowPlaying AlsaKivPorts::playing (int) const { return {}; }
} // namespace kiv::emulation

#endif

namespace kiv::emulation
{
// Gathers a message in bytes until need is reached. From 90 3C 64 3E 64 the third byte completes
// 90 3C 64; 3E then finds nothing begun, puts the running status 90 back in front, and the last
// byte completes 90 3E 64.
bool MidiByteReader::feed (unsigned char byte, const unsigned char*& message, int& size)
{
    if (byte >= 0xf8) // real-time: stands alone, even between another message's bytes
    {
        // Kept apart from bytes, so that the message it interrupts can go on afterwards.
        realtime = byte;
        message = &realtime;
        size = 1;
        return true;
    }

    if (byte >= 0x80)
    {
        // A status byte drops an unfinished message, and one other than 0xf0 also ends a system
        // exclusive. After 0xf0 or 0xf7 running is cleared, so data bytes are passed over until
        // the next status.
        inSysex = byte == 0xf0;
        have = 0;
        need = 0;
        if (byte == 0xf0 || byte == 0xf7)
        {
            running = 0;
            return false;
        }

        bytes[have++] = byte;
        if (byte < 0xf0)
        {
            running = byte;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            need = (byte & 0xf0) == 0xc0 || (byte & 0xf0) == 0xd0 ? 2 : 3;
        }
        else
        {
            running = 0; // system common ends running status
            need = byte == 0xf2 ? 3 : (byte == 0xf1 || byte == 0xf3) ? 2 : 1;
        }
    }
    else
    {
        if (inSysex)
            return false;
        if (have == 0)
        {
            if (running == 0)
                return false; // a data byte with nothing to belong to
            bytes[have++] = running;
            need = (running & 0xf0) == 0xc0 || (running & 0xf0) == 0xd0 ? 2 : 3;
        }
        bytes[have++] = byte;
    }

    if (have < need)
        return false;

    // Points into this reader, so the caller has to use the message before feeding the next byte.
    // The running status stays for a following data byte.
    message = bytes;
    size = have;
    have = 0;
    return true;
}
} // namespace kiv::emulation
