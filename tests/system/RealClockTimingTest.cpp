// How late the clock reaches a device through the real sequencer, beside a reference
// measured in the same window: a thread scheduled as the clock thread is, that only
// sleeps to due times at the clock's period. Under software emulation every figure is
// the emulated machine's, so the bounds are loose and the ratio is what says something;
// the figures are printed for docs/measurements.md.
//
// Each clock byte's due time is the one the audio thread gave it (read from the clock
// FIFO's front as the clock thread sends it, as the clock benchmark does); its arrival is
// the sequencer's own time stamp on the device's port, so it counts the plug-in's thread,
// the library and the kernel's delivery, but not the device's reading.

#include "RealPortsRig.h"
#include "WakeFigures.h"
#include "midi/AlsaMidiService.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <ctime>

using namespace kiv;
using namespace kiv::test;

namespace
{
/** The system's service with each real-time byte's due time noted as it is sent. */
struct DueNotingService final : MidiService
{
    explicit DueNotingService (size_t capacity) : dues (capacity) {}

    struct Port final : MidiOutputPort
    {
        Port (DueNotingService& s, std::unique_ptr<MidiOutputPort> p) : service (s), real (std::move (p)) {}
        void sendNow (const unsigned char* data, int size) override
        {
            ClockEvent event;
            if (size == 1 && data[0] >= 0xF8 && service.fifo != nullptr && service.fifo->front (event))
            {
                const auto n = service.count.load (std::memory_order_relaxed);
                if (n < service.dues.size())
                {
                    service.dues[n] = event.dueMs;
                    service.count.store (n + 1, std::memory_order_release);
                }
            }
            real->sendNow (data, size);
        }
        bool connected() const override { return real->connected(); }
        DueNotingService& service;
        std::unique_ptr<MidiOutputPort> real;
    };

    juce::Array<juce::MidiDeviceInfo> outputs() override { return system->outputs(); }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return system->inputs(); }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        auto port = system->openOutput (identifier);
        return port != nullptr ? std::make_unique<Port> (*this, std::move (port)) : nullptr;
    }
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        return system->openInput (identifier, callback);
    }

    std::unique_ptr<MidiService> system = makeAlsaMidiService();
    std::vector<double> dues;
    std::atomic<size_t> count { 0 };
    const ClockFifo* fifo = nullptr;
};

/** Started as the clock thread is, it sleeps to due times at the clock's period and
    notes how late it woke. */
class Reference : public juce::Thread
{
public:
    Reference (double firstDueMs, double periodMs, int count) : juce::Thread ("reference"), first (firstDueMs), period (periodMs), n (count)
    {
        wakes.reserve ((size_t) n);
    }

    void run() override
    {
        for (int k = 0; k < n && ! threadShouldExit(); ++k)
        {
            const double due = first + k * period;
            timespec at {};
            at.tv_sec = (time_t) (due / 1000.0);
            at.tv_nsec = (long) ((due - (double) at.tv_sec * 1000.0) * 1.0e6);
            while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0)
            {}
            wakes.push_back ({ due, juce::Time::getMillisecondCounterHiRes(), sched_getcpu() });
        }
    }

    std::vector<bench::Wake> wakes;

private:
    const double first, period;
    const int n;
};

void printFigures (const char* who, const bench::Percentiles& p)
{
    std::printf ("[ figures  ]   %-26s %9.0f %9.0f %9.0f %9.0f   (%zu)\n", who, p.p50, p.p99, p.p999, p.max, p.n);
}
} // namespace

TEST_F (RealPortsRig, TheClockThroughTheSequencerIsAsLateAsTheMachineAndNeverEarly)
{
    constexpr double bpm = 120.0, seconds = 12.0;
    const double tickMs = 60000.0 / bpm / 24.0;
    const int ticks = (int) (seconds * 1000.0 / tickMs);

    DueNotingService service ((size_t) ticks + 100);
    MidiService::install (&service);
    // However the test ends, the instances go before the service they send through.
    struct Uninstall
    {
        std::vector<std::unique_ptr<RealTimeHost>>& hosts;
        std::vector<std::unique_ptr<KIVRemoteProcessor>>& processors;
        ~Uninstall()
        {
            hosts.clear();
            processors.clear();
            MidiService::install (nullptr);
        }
    } uninstall { hosts, processors };

    ASSERT_NO_FATAL_FAILURE (plugDevice());

    {
        auto& p = addInstance();
        service.fifo = &p.link().clockFifo();
        ASSERT_NO_FATAL_FAILURE (connect (0, AlsaKivPorts::toDeviceName, AlsaKivPorts::fromDeviceName));
        const bool realtime = p.link().clockPriority() == ClockPriority::realtime;

        host().play (bpm);
        ASSERT_GT (tickUntil ([&] { return service.count.load() > 0; }), 0.0);
        // The reference sleeps half a tick after each of the clock's due times, so the two
        // never wait for each other.
        Reference reference (service.dues[0] + tickMs * 0.5, tickMs, ticks);
        if (! MidiLink::startRealtime (reference))
            reference.startThread (juce::Thread::Priority::highest);
        tickFor ((int) (seconds * 1000.0));
        host().stop();
        tickFor (200);
        reference.stopThread (2000);
        hosts.clear();

        // Every real-time byte it sent since the connection, in order, against every one
        // the KIV received.
        const auto arrivals = realtimeBetween (0.0, now());
        std::vector<bench::Wake> clock;
        const auto n = std::min (arrivals.size(), service.count.load());
        for (size_t i = 0; i < n; ++i)
            clock.push_back ({ service.dues[i], arrivals[i].atMs, -1 });
        ASSERT_GT (clock.size(), (size_t) ticks / 2);

        const auto c = bench::percentiles (clock), r = bench::percentiles (reference.wakes);
        std::printf ("[ figures  ] the clock through the ALSA sequencer at %.0f BPM for %.0f s, clock thread %s:\n", bpm,
                     seconds, realtime ? "real-time" : "NOT real-time");
        std::printf ("[ figures  ]   lateness in us             %9s %9s %9s %9s\n", "p50", "p99", "p99.9", "max");
        printFigures ("clock byte at the device", c);
        printFigures ("reference", r);
        std::printf ("[ figures  ]   clock / reference          %9.2f %9.2f %9.2f %9.2f\n", c.p50 / std::max (r.p50, 1.0),
                     c.p99 / std::max (r.p99, 1.0), c.p999 / std::max (r.p999, 1.0), c.max / std::max (r.max, 1.0));

        // The sequencer's stamps are put on our clock by a reading of both (the kiv side's
        // calibration), good to a fraction of a millisecond under emulation: "early" is
        // earlier than that.
        const auto early = std::count_if (clock.begin(), clock.end(), [] (const bench::Wake& w) { return w.lateUs() < -1000.0; });
        EXPECT_EQ (early, 0) << "a clock byte reached the device before its due time";
        // Loose: emulation makes every thread late now and then, the reference too. What
        // must not happen is a clock far behind a thread that only sleeps.
        EXPECT_LT (c.p50, r.p50 + 2000.0);
        EXPECT_LT (c.p99, 4.0 * r.p99 + 5000.0);
    }

}
