// A stand-in for the ALSA sequencer on a machine whose kernel has none, for the jalv check
// of the normal test stage: preloaded into the host (LD_PRELOAD), it answers the
// plug-in's sequencer calls in place of libasound's and shows one device, "KIV clock
// counter", that takes what the plug-in sends. Every event sent to it is written to the
// file named by KIV_FAKE_SEQ_LOG as one line, "<ms> <hex bytes>", the milliseconds on
// the monotonic clock, so the check can count clock bytes and measure the pacing of
// settings as it would from a real device.
//
// Only the calls the plug-in's own sequencer client makes are answered; libasound's MIDI
// byte encoder and decoder are pure code and still come from the real library. What an
// event's bytes are is the emulated device's own reading (emulation/SequencerEvents).
// Nothing here is part of the plug-in.

#include "emulation/SequencerEvents.h"

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace
{
constexpr int deviceClient = 20, devicePort = 0, ownClient = 128;
constexpr const char* deviceName = "KIV clock counter";

std::mutex lock;
int logFd = -1;
int idleFd = -1; // a descriptor that never becomes readable: the device sends nothing
int nextOwnPort = 0;
std::set<std::pair<int, int>> connections; // (own port, device) pairs, sending and listening alike

double nowMs()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

void logEvent (const snd_seq_event_t& e)
{
    unsigned char bytes[4] {};
    const int size = kiv::emulation::midiBytesOf (e, bytes);
    if (logFd < 0 || size == 0)
        return;
    char line[64];
    int n = std::snprintf (line, sizeof line, "%.3f", nowMs());
    for (int i = 0; i < size; ++i)
        n += std::snprintf (line + n, sizeof line - (size_t) n, " %02x", bytes[i]);
    line[n++] = '\n';
    [[maybe_unused]] const auto written = write (logFd, line, (size_t) n);
}

struct ClientInfo
{
    int client = -1;
};
struct PortInfo
{
    int client = -1, port = -1;
};
struct Subscription
{
    snd_seq_addr_t sender {}, dest {};
};
} // namespace

struct _snd_seq
{
    int unused = 0;
};

extern "C" {

int snd_seq_open (snd_seq_t** handle, const char*, int, int)
{
    const std::lock_guard<std::mutex> sl (lock);
    if (logFd < 0)
        if (const char* path = std::getenv ("KIV_FAKE_SEQ_LOG"))
            logFd = open (path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (idleFd < 0)
        idleFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    *handle = new _snd_seq;
    return 0;
}

int snd_seq_close (snd_seq_t* handle)
{
    delete handle;
    return 0;
}

int snd_seq_set_client_name (snd_seq_t*, const char*) { return 0; }
int snd_seq_client_id (snd_seq_t*) { return ownClient; }

size_t snd_seq_client_info_sizeof() { return sizeof (ClientInfo); }
void snd_seq_client_info_set_client (snd_seq_client_info_t* info, int client)
{
    reinterpret_cast<ClientInfo*> (info)->client = client;
}
int snd_seq_client_info_get_client (const snd_seq_client_info_t* info)
{
    return reinterpret_cast<const ClientInfo*> (info)->client;
}
int snd_seq_query_next_client (snd_seq_t*, snd_seq_client_info_t* info)
{
    auto* c = reinterpret_cast<ClientInfo*> (info);
    if (c->client >= deviceClient)
        return -ENOENT;
    c->client = deviceClient;
    return 0;
}

size_t snd_seq_port_info_sizeof() { return sizeof (PortInfo); }
void snd_seq_port_info_set_client (snd_seq_port_info_t* info, int client)
{
    reinterpret_cast<PortInfo*> (info)->client = client;
}
void snd_seq_port_info_set_port (snd_seq_port_info_t* info, int port) { reinterpret_cast<PortInfo*> (info)->port = port; }
int snd_seq_port_info_get_port (const snd_seq_port_info_t* info) { return reinterpret_cast<const PortInfo*> (info)->port; }
const char* snd_seq_port_info_get_name (const snd_seq_port_info_t*) { return deviceName; }
unsigned int snd_seq_port_info_get_capability (const snd_seq_port_info_t*)
{
    return SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
}
int snd_seq_query_next_port (snd_seq_t*, snd_seq_port_info_t* info)
{
    auto* p = reinterpret_cast<PortInfo*> (info);
    if (p->client != deviceClient || p->port >= devicePort)
        return -ENOENT;
    p->port = devicePort;
    return 0;
}

size_t snd_seq_port_subscribe_sizeof() { return sizeof (Subscription); }
void snd_seq_port_subscribe_set_sender (snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr)
{
    reinterpret_cast<Subscription*> (info)->sender = *addr;
}
void snd_seq_port_subscribe_set_dest (snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr)
{
    reinterpret_cast<Subscription*> (info)->dest = *addr;
}
int snd_seq_get_port_subscription (snd_seq_t*, snd_seq_port_subscribe_t* info)
{
    const auto* s = reinterpret_cast<const Subscription*> (info);
    const bool fromUs = s->sender.client == ownClient;
    const auto& own = fromUs ? s->sender : s->dest;
    const auto& device = fromUs ? s->dest : s->sender;
    const std::lock_guard<std::mutex> sl (lock);
    const bool known = device.client == deviceClient && device.port == devicePort
                    && connections.count ({ own.port, device.client }) > 0;
    return known ? 0 : -ENOENT;
}

int snd_seq_create_simple_port (snd_seq_t*, const char*, unsigned int, unsigned int)
{
    const std::lock_guard<std::mutex> sl (lock);
    return nextOwnPort++;
}

int snd_seq_delete_simple_port (snd_seq_t*, int port)
{
    const std::lock_guard<std::mutex> sl (lock);
    connections.erase ({ port, deviceClient });
    return 0;
}

static int connectPorts (int own, int client, int port)
{
    if (client != deviceClient || port != devicePort)
        return -ENOENT;
    const std::lock_guard<std::mutex> sl (lock);
    connections.insert ({ own, client });
    return 0;
}

int snd_seq_connect_to (snd_seq_t*, int own, int client, int port) { return connectPorts (own, client, port); }
int snd_seq_connect_from (snd_seq_t*, int own, int client, int port) { return connectPorts (own, client, port); }

int snd_seq_event_output_direct (snd_seq_t*, snd_seq_event_t* event)
{
    bool connected = false;
    {
        const std::lock_guard<std::mutex> sl (lock);
        connected = connections.count ({ event->source.port, deviceClient }) > 0;
    }
    if (connected)
        logEvent (*event);
    return (int) sizeof (*event);
}

int snd_seq_poll_descriptors_count (snd_seq_t*, short) { return 1; }
int snd_seq_poll_descriptors (snd_seq_t*, struct pollfd* fds, unsigned int space, short events)
{
    if (space < 1)
        return 0;
    fds[0].fd = idleFd;
    fds[0].events = events;
    fds[0].revents = 0;
    return 1;
}
int snd_seq_event_input (snd_seq_t*, snd_seq_event_t** event)
{
    *event = nullptr;
    return -EAGAIN;
}
} // extern "C"
