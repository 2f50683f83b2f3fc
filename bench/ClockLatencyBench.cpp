// How late each clock byte reaches the port, against the due time the audio thread gave
// it, under what a host puts the plug-in through: its audio thread at real-time
// priority calling processBlock in a 512-sample rhythm, the sender flooding, the
// editor's 33 ms refresh reading the link, and a busy thread on the other core.
//
// Beside it, in the same run, two references: threads with the clock thread's own
// scheduling, on its CPU, that do nothing but sleep to due times at its period and
// record how late they woke (what cyclictest measures). Their lateness is the machine's
// own limit; the clock's figures are printed beside it, as a ratio per percentile, and
// as stalls a minute, which compare over a long run where single worst cases don't.

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"
#include "WakeFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace kiv;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double defaultRunSeconds = 60.0;
constexpr int audioPriority = 70; // SCHED_FIFO, as JACK and most Linux hosts run their audio thread

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

/** Seconds per tempo: KIV_CLOCK_SECONDS, or 60. A machine's rare stalls need minutes
    of both the clock and the reference before their worst cases can be compared. */
double runSeconds()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KIV_CLOCK_SECONDS", {}).getDoubleValue();
    return fromEnvironment > 0.0 ? fromEnvironment : defaultRunSeconds;
}

/** Stamps every write with the moment it reached the port and, for a clock byte, the
    due time of the record the clock thread is sending (it pops the record only after
    the write, so the FIFO's front is that record; reading it here is the consumer's
    own read). Into storage reserved up front: no lock and no allocation, so the
    measurement adds nothing to the clock thread's path that a system MIDI port would
    not. */
struct StampingService : MidiService
{
    explicit StampingService (size_t capacityToUse) : capacity (capacityToUse), writes (capacityToUse) {}

    struct Write
    {
        bench::Wake wake;
        int size;
    };

    struct Port : MidiOutputPort
    {
        explicit Port (StampingService& s) : service (s) {}
        void sendNow (const unsigned char*, int size) override
        {
            const double t = nowMs();
            ClockEvent event;
            const double due =
                (size == 1 && service.clockFifo != nullptr && service.clockFifo->front (event)) ? event.dueMs : 0.0;
            const auto n = service.count.load (std::memory_order_relaxed);
            if (n < service.capacity)
            {
                const int cpu = sched_getcpu();
                service.writes[n] = { { due, t, cpu }, size };
                service.clockCpu.store (cpu, std::memory_order_relaxed);
                service.count.store (n + 1, std::memory_order_release);
            }
        }
        StampingService& service;
    };

    juce::Array<juce::MidiDeviceInfo> outputs() override { return { juce::MidiDeviceInfo ("KIV", "kiv-1") }; }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override { return std::make_unique<Port> (*this); }
    std::unique_ptr<MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }

    const size_t capacity;
    std::vector<Write> writes;
    std::atomic<size_t> count { 0 };
    const ClockFifo* clockFifo = nullptr; // set before the port opens
    std::atomic<int> clockCpu { -1 };     // where the clock thread last wrote
};

/** The reference: started exactly as the clock thread is, it sleeps to due times at
    the clock's period with an absolute timer and records how late it woke.

    It sleeps on the CPU the clock thread last sent from, a fixed part of a tick after
    each of the clock's due times. On a machine whose CPUs differ (one takes the disk's
    interrupts, or loses more time to the virtual machine's host) a reference on the
    other CPU would measure a different machine; on the same CPU at the same moment the
    two would wait for each other. KIV_REFERENCE=anywhere leaves it wherever the system
    puts it, at the clock's own due times.

    Two of them run, a quarter and half a tick after the clock: the spread between two
    identical sleepers shows how far apart two runs of the same thing can land, which a
    single worst case can't. */
class ReferenceSleeper : public juce::Thread
{
public:
    ReferenceSleeper (const char* name, std::atomic<double>& firstDue, double periodMs, double ticksAfterClock,
                      int wakeUps, const std::atomic<int>& clockCpuToFollow, const MidiLink& linkToFollow)
        : juce::Thread (name),
          link (linkToFollow),
          first (firstDue),
          phase (ticksAfterClock),
          period (periodMs),
          count (wakeUps),
          clockCpu (clockCpuToFollow),
          followClock (juce::SystemStats::getEnvironmentVariable ("KIV_REFERENCE", {}) != "anywhere")
    {
        wakes.reserve ((size_t) count);
    }

    bool followsClock() const noexcept { return followClock; }

    void run() override
    {
        // The first due time is the one the audio thread stamped on the Start; the rest
        // follow at the clock's period, as the clock's own do at a steady tempo.
        while (first.load() == 0.0 && ! threadShouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // By then the clock thread has placed itself above the audio thread; the
        // reference takes the same priority.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        if (const int clockPriority = link.clockThreadPriority(); clockPriority > 0)
        {
            sched_param param {};
            param.sched_priority = clockPriority;
            sched_setparam (0, &param);
        }

        const double start = first.load() + (followClock ? phase * period : 0.0);
        int pinnedTo = -1;

        for (int k = 0; k < count && ! threadShouldExit(); ++k)
        {
            const int cpu = clockCpu.load (std::memory_order_relaxed);
            if (followClock && cpu >= 0 && cpu != pinnedTo)
            {
                cpu_set_t set;
                CPU_ZERO (&set);
                CPU_SET (cpu, &set);
                if (pthread_setaffinity_np (pthread_self(), sizeof (set), &set) == 0)
                    pinnedTo = cpu;
            }

            const double due = start + k * period;
            // juce's high-resolution counter is CLOCK_MONOTONIC in milliseconds.
            timespec at {};
            at.tv_sec = (time_t) (due / 1000.0);
            at.tv_nsec = (long) ((due - (double) at.tv_sec * 1000.0) * 1.0e6);
            while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0)
            {}
            wakes.push_back ({ due, nowMs(), sched_getcpu() });
        }
    }

    std::vector<bench::Wake> wakes;

private:
    const MidiLink& link;
    std::atomic<double>& first;
    const double phase;
    const double period;
    const int count;
    const std::atomic<int>& clockCpu;
    const bool followClock;
};

/** Minor plus major page faults so far of this process's thread called `name`, -1 if
    there is none. A fault on the clock thread is a wait the scheduler can't see: the
    kernel may have to take the process's memory map lock, which any thread that
    allocates can hold. */
long pageFaultsOf (const char* name)
{
    juce::Array<juce::File> tasks;
    juce::File ("/proc/self/task").findChildFiles (tasks, juce::File::findDirectories, false);
    for (const auto& task : tasks)
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != name)
            continue;
        // Fields after the command's closing parenthesis: state is field 3, minflt 10, majflt 12.
        // Trimmed first: the space after the parenthesis would make an empty first token
        // and shift every index by one (onto the flags and cminflt).
        const auto stat = task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 10)
            return fields[7].getLargeIntValue() + fields[9].getLargeIntValue();
    }
    return -1;
}

struct Figures
{
    std::vector<bench::Wake> clock, reference, second;
    double seconds = 0.0;
    int configurationMessages = 0;
    long clockPageFaults = 0;
    bool clockRealtime = false, audioRealtime = false, referenceFollowsClock = false;
    std::vector<double> stealMs; // what the virtual machine's host took from each CPU during the run
};

Figures measure (double bpm)
{
    const double seconds = runSeconds();
    const double tickMs = 60000.0 / bpm / 24.0;
    const int ticks = (int) (seconds * 1000.0 / tickMs);

    // Every clock byte, and the configuration messages written between them (at most
    // one per 10 ms), with room to spare.
    StampingService service ((size_t) (ticks + seconds * 150.0 + 1000.0));
    MidiService::install (&service);

    Figures f;
    f.seconds = seconds;
    {
        KIVRemoteProcessor processor;
        processor.clockSettings().source = kiv::ClockSource::Plugin;
        processor.clockSettings().offsetMs = 0.0f;
        processor.prepareToPlay (sampleRate, blockSize);
        service.clockFifo = &processor.link().clockFifo();
        processor.link().openOutput ("KIV");
        f.clockRealtime = processor.link().clockPriority() == ClockPriority::realtime;
        const long faultsBefore = pageFaultsOf ("KIV clock");
        const auto stealBefore = bench::stealMsPerCpu();

        std::atomic<double> firstDue { 0.0 };
        ReferenceSleeper reference ("reference", firstDue, tickMs, 0.5, ticks, service.clockCpu, processor.link());
        ReferenceSleeper second ("second reference", firstDue, tickMs, 0.25, ticks, service.clockCpu, processor.link());
        for (auto* sleeper : { &reference, &second })
            if (! MidiLink::startRealtime (*sleeper))
                sleeper->startThread (juce::Thread::Priority::highest);

        std::atomic<bool> done { false };

        std::thread busy ([&done] {
            volatile unsigned long spin = 0;
            while (! done.load (std::memory_order_relaxed))
                spin = spin + 1;
        });

        std::thread configuration ([&done, &processor] {
            // A full send's worth of controller messages, topped up before it runs dry.
            const MessageList fullSend (200, { 0xB0, 0x10, 0x40 });
            while (! done.load())
            {
                if (processor.link().pendingCount() < 50)
                    processor.link().queue (fullSend);
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });

        std::thread editor ([&done, &processor] {
            // The editor's refresh: what the footer and the settings page read, every 33 ms.
            int seen = 0;
            while (! done.load())
            {
                const auto facts = processor.controller().footerFacts();
                seen += facts.pending + (processor.controller().clockPriority() == ClockPriority::realtime ? 1 : 0);
                std::this_thread::sleep_for (std::chrono::milliseconds (33));
            }
            benchmark::DoNotOptimize (seen);
        });

        std::atomic<bool> audioRealtime { false };
        std::thread audio ([&] {
            sched_param param {};
            param.sched_priority = audioPriority;
            audioRealtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;

            kiv::test::FakePlayHead head;
            processor.setPlayHead (&head);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midiBuffer;

            const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
            const auto start = std::chrono::steady_clock::now();
            const int blocks = (int) (seconds * sampleRate / blockSize);

            for (int k = 0; k <= blocks; ++k)
            {
                std::this_thread::sleep_until (
                    start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime * k));
                const double ppq = k * blockSize / sampleRate * bpm / 60.0;
                head.set (ppq, bpm, k < blocks); // the last block stops the transport
                processor.processBlock (buffer, midiBuffer);
                if (k == 0)
                    firstDue = processor.link().clockFifo().slot (0).dueMs;
            }
            processor.setPlayHead (nullptr);
        });

        audio.join();
        f.audioRealtime = audioRealtime.load();
        std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the Stop is due a block later
        reference.stopThread (2000);
        second.stopThread (2000);
        f.clockPageFaults = pageFaultsOf ("KIV clock") - faultsBefore;
        const auto stealAfter = bench::stealMsPerCpu();
        for (size_t cpu = 0; cpu < std::min (stealBefore.size(), stealAfter.size()); ++cpu)
            f.stealMs.push_back (stealAfter[cpu] - stealBefore[cpu]);
        done = true;
        configuration.join();
        editor.join();
        busy.join();
        processor.link().closeOutput();

        const auto written = service.count.load (std::memory_order_acquire);
        for (size_t i = 0; i < written; ++i)
        {
            const auto& w = service.writes[i];
            if (w.size != 1)
                ++f.configurationMessages;
            else
                f.clock.push_back (w.wake);
        }
        f.reference = std::move (reference.wakes);
        f.second = std::move (second.wakes);
        f.referenceFollowsClock = reference.followsClock();
    }

    MidiService::install (nullptr);
    return f;
}

double ratio (double a, double b) { return b > 0.0 ? a / b : 0.0; }

void print (double bpm, const Figures& f)
{
    const auto c = bench::percentiles (f.clock);
    const auto r = bench::percentiles (f.reference);
    const auto r2 = bench::percentiles (f.second);
    const auto early =
        std::count_if (f.clock.begin(), f.clock.end(), [] (const bench::Wake& w) { return w.lateUs() < 0.0; });
    const auto worst =
        std::max_element (f.clock.begin(), f.clock.end(),
                          [] (const bench::Wake& a, const bench::Wake& b) { return a.lateUs() < b.lateUs(); });

    std::printf (
        "clock at %.0f BPM for %.0f s: clock thread %s, audio thread %s; %zu clock bytes, %d configuration messages, early %ld\n",
        bpm, f.seconds, f.clockRealtime ? "real-time" : "NOT real-time",
        f.audioRealtime ? "real-time" : "NOT real-time", c.n, f.configurationMessages, (long) early);
    std::printf ("  references: %s\n",
                 f.referenceFollowsClock ? "on the clock thread's CPU, half and a quarter tick after its due times"
                                         : "wherever the system puts them, at the clock's due times");
    std::printf ("  lateness us   %10s %10s %10s %10s\n", "p50", "p99", "p99.9", "max");
    std::printf ("  clock         %10.1f %10.1f %10.1f %10.1f\n", c.p50, c.p99, c.p999, c.max);
    std::printf ("  reference     %10.1f %10.1f %10.1f %10.1f   (%zu wake-ups)\n", r.p50, r.p99, r.p999, r.max, r.n);
    std::printf ("  2nd reference %10.1f %10.1f %10.1f %10.1f\n", r2.p50, r2.p99, r2.p999, r2.max);
    std::printf ("  clock / ref   %10.2f %10.2f %10.2f %10.2f\n", ratio (c.p50, r.p50), ratio (c.p99, r.p99),
                 ratio (c.p999, r.p999), ratio (c.max, r.max));
    std::printf ("  2nd ref / ref %10.2f %10.2f %10.2f %10.2f   (two identical sleepers)\n", ratio (r2.p50, r.p50),
                 ratio (r2.p99, r.p99), ratio (r2.p999, r.p999), ratio (r2.max, r.max));

    const double minutes = f.seconds / 60.0;
    std::printf ("  later than    ");
    for (auto t : bench::stallThresholdsUs)
        std::printf ("   %5.2f ms", t / 1000.0);
    std::printf ("   (per minute)\n");
    const auto nameOf = [&f] (const std::vector<bench::Wake>* which) {
        return which == &f.clock ? "clock" : which == &f.reference ? "reference" : "2nd reference";
    };
    for (const auto* which : { &f.clock, &f.reference, &f.second })
    {
        std::printf ("  %-13s ", nameOf (which));
        for (auto n : bench::countLaterThan (*which))
            std::printf (" %10.1f", n / minutes);
        std::printf ("\n");
    }

    std::printf (
        "  the latest clock byte was number %ld of %zu (0 is the Start, the last the Stop); page faults on the "
        "clock thread: %ld; time the host took from each CPU:",
        worst != f.clock.end() ? (long) (worst - f.clock.begin()) : -1L, f.clock.size(), f.clockPageFaults);
    for (auto ms : f.stealMs)
        std::printf (" %.0f ms", ms);
    std::printf ("\n");

    // The worst hold-ups of each, and where: several bytes in a row are one long hold-up.
    constexpr double stallUs = 1000.0;
    constexpr size_t shown = 8;
    for (const auto* which : { &f.clock, &f.reference, &f.second })
    {
        const auto stalls = bench::stallsOf (*which, stallUs);
        std::printf ("  %s stalls over %.0f ms: %zu\n", nameOf (which), stallUs / 1000.0, stalls.size());
        for (size_t i = 0; i < std::min (shown, stalls.size()); ++i)
            std::printf ("    %s\n",
                         bench::describe (stalls[i], f.clock.empty() ? 0.0 : f.clock.front().dueMs).c_str());
    }
    std::fflush (stdout);
}

void clockLatency (benchmark::State& state, double bpm)
{
    // The processor's timer wants a message manager. Created once and deliberately never
    // destroyed: tearing JUCE down from a static destructor, after the benchmark
    // library's own statics, is what crashed the program on its way out.
    static auto* juceForTheRun = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceForTheRun);

    for (auto _ : state)
    {
        const auto f = measure (bpm);
        const auto c = bench::percentiles (f.clock);
        const auto r = bench::percentiles (f.reference);
        state.counters["bytes"] = (double) c.n;
        state.counters["p50_us"] = c.p50;
        state.counters["p99_us"] = c.p99;
        state.counters["p999_us"] = c.p999;
        state.counters["max_us"] = c.max;
        state.counters["ref_p99_us"] = r.p99;
        state.counters["ref_max_us"] = r.max;
        state.counters["ref2_max_us"] = bench::percentiles (f.second).max;
        print (bpm, f);
    }
}
} // namespace

BENCHMARK_CAPTURE (clockLatency, bpm120, 120.0)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (clockLatency, bpm300, 300.0)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
