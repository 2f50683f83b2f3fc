// How late each clock byte reaches the port, against the due time the audio thread gave
// it, under what a host puts the plug-in through: its audio thread at real-time
// priority calling processBlock in a 512-sample rhythm, the sender flooding, the
// editor's 33 ms refresh reading the link, and a busy thread on the other core.
//
// Beside it, in the same run, a reference: a thread with the clock thread's own
// scheduling that does nothing but sleep to the same due times and record how late it
// woke (what cyclictest measures). Its lateness is the machine's own limit; the clock's
// figures are printed beside it and as a ratio per percentile.

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace kiv;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double runSeconds = 10.0;
constexpr int audioPriority = 70; // SCHED_FIFO, as JACK and most Linux hosts run their audio thread

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

/** Stamps every write with the moment it reached the port, into storage reserved up
    front: no lock and no allocation, so the measurement adds nothing to the clock
    thread's path that a system MIDI port would not. */
struct StampingService : MidiService
{
    static constexpr int capacity = 1 << 15;

    struct Write
    {
        double timeMs;
        int size;
    };

    struct Port : MidiOutputPort
    {
        explicit Port (StampingService& s) : service (s) {}
        void sendNow (const unsigned char*, int size) override
        {
            const double t = nowMs();
            const int n = service.count.load (std::memory_order_relaxed);
            if (n < capacity)
            {
                service.writes[(size_t) n] = { t, size };
                service.count.store (n + 1, std::memory_order_release);
            }
        }
        StampingService& service;
    };

    juce::Array<juce::MidiDeviceInfo> outputs() override { return { juce::MidiDeviceInfo ("KIV", "kiv-1") }; }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override { return std::make_unique<Port> (*this); }
    std::unique_ptr<MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }

    std::vector<Write> writes = std::vector<Write> (capacity);
    std::atomic<int> count { 0 };
};

/** The reference: started exactly as the clock thread is, it sleeps to each due time
    with an absolute timer and records how late it woke. */
class ReferenceSleeper : public juce::Thread
{
public:
    ReferenceSleeper (std::atomic<double>& firstDue, double periodMs, int wakeUps)
        : juce::Thread ("reference sleeper"),
          first (firstDue),
          period (periodMs),
          count (wakeUps)
    {
        lateUs.reserve ((size_t) count);
    }

    void run() override
    {
        // The first due time is the one the audio thread stamped on the Start; the rest
        // follow at the clock's period, as the clock's own do at a steady tempo.
        while (first.load() == 0.0 && ! threadShouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const double start = first.load();

        for (int k = 0; k < count && ! threadShouldExit(); ++k)
        {
            const double due = start + k * period;
            // juce's high-resolution counter is CLOCK_MONOTONIC in milliseconds.
            timespec at {};
            at.tv_sec = (time_t) (due / 1000.0);
            at.tv_nsec = (long) ((due - (double) at.tv_sec * 1000.0) * 1.0e6);
            while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0)
            {}
            lateUs.push_back ((nowMs() - due) * 1000.0);
        }
    }

    std::vector<double> lateUs;

private:
    std::atomic<double>& first;
    const double period;
    const int count;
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
        const auto stat = task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 10)
            return fields[7].getLargeIntValue() + fields[9].getLargeIntValue();
    }
    return -1;
}

struct Percentiles
{
    size_t n = 0;
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
};

Percentiles percentiles (std::vector<double> v)
{
    Percentiles p;
    std::sort (v.begin(), v.end());
    p.n = v.size();
    if (v.empty())
        return p;
    const auto at = [&v] (double q) { return v[std::min (v.size() - 1, (size_t) ((double) v.size() * q))]; };
    p.p50 = at (0.5);
    p.p99 = at (0.99);
    p.p999 = at (0.999);
    p.max = v.back();
    return p;
}

struct Figures
{
    Percentiles clock, reference;
    int early = 0;
    int configurationMessages = 0;
    long clockPageFaults = 0;
    int worstByte = -1, byteCount = 0; // which byte was latest: a late Start or Stop reads differently from a late tick
    bool clockRealtime = false, audioRealtime = false;
};

Figures measure (double bpm)
{
    StampingService service;
    MidiService::install (&service);

    Figures f;
    {
        KIVRemoteProcessor processor;
        processor.clockSettings().source = 0;
        processor.clockSettings().offsetMs = 0.0f;
        processor.prepareToPlay (sampleRate, blockSize);
        processor.link().openOutput ("KIV");
        f.clockRealtime = processor.link().clockPriority() == ClockPriority::realtime;
        const long faultsBefore = pageFaultsOf ("KIV clock");

        const double tickMs = 60000.0 / bpm / 24.0;
        const int ticks = (int) (runSeconds * 1000.0 / tickMs);
        std::atomic<double> firstDue { 0.0 };
        ReferenceSleeper reference (firstDue, tickMs, ticks);
        if (! MidiLink::startRealtime (reference))
            reference.startThread (juce::Thread::Priority::highest);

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
            const int blocks = (int) (runSeconds * sampleRate / blockSize);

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
        f.clockPageFaults = pageFaultsOf ("KIV clock") - faultsBefore;
        done = true;
        configuration.join();
        editor.join();
        busy.join();

        // Fewer than 4096 records were pushed, so every slot from 0 still holds the record
        // the producer wrote there, in push order: the n-th clock byte's due time.
        std::vector<double> lateUs;
        const int written = service.count.load (std::memory_order_acquire);
        int n = 0;
        for (int i = 0; i < written; ++i)
        {
            const auto& w = service.writes[(size_t) i];
            if (w.size != 1)
            {
                ++f.configurationMessages;
                continue;
            }
            if (n >= ClockFifo::capacity - 1)
                break;
            const double late = (w.timeMs - processor.link().clockFifo().slot (n++).dueMs) * 1000.0;
            if (late < 0.0)
                ++f.early;
            if (lateUs.empty() || late > *std::max_element (lateUs.begin(), lateUs.end()))
                f.worstByte = n - 1;
            lateUs.push_back (late);
        }

        f.byteCount = n;
        processor.link().closeOutput();
        f.clock = percentiles (std::move (lateUs));
        f.reference = percentiles (reference.lateUs);
    }

    MidiService::install (nullptr);
    return f;
}

double ratio (double a, double b) { return b > 0.0 ? a / b : 0.0; }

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
        const auto& c = f.clock;
        const auto& r = f.reference;
        state.counters["bytes"] = (double) c.n;
        state.counters["early"] = f.early;
        state.counters["p50_us"] = c.p50;
        state.counters["p99_us"] = c.p99;
        state.counters["p999_us"] = c.p999;
        state.counters["max_us"] = c.max;
        state.counters["ref_p99_us"] = r.p99;
        state.counters["ref_max_us"] = r.max;

        std::printf (
            "clock at %.0f BPM: clock thread %s, audio thread %s; %zu clock bytes, %d configuration messages, early %d\n",
            bpm, f.clockRealtime ? "real-time" : "NOT real-time", f.audioRealtime ? "real-time" : "NOT real-time", c.n,
            f.configurationMessages, f.early);
        std::printf ("  lateness us   %10s %10s %10s %10s\n", "p50", "p99", "p99.9", "max");
        std::printf ("  clock         %10.1f %10.1f %10.1f %10.1f\n", c.p50, c.p99, c.p999, c.max);
        std::printf ("  reference     %10.1f %10.1f %10.1f %10.1f   (%zu wake-ups)\n", r.p50, r.p99, r.p999, r.max,
                     r.n);
        std::printf ("  clock / ref   %10.2f %10.2f %10.2f %10.2f\n", ratio (c.p50, r.p50), ratio (c.p99, r.p99),
                     ratio (c.p999, r.p999), ratio (c.max, r.max));
        std::printf (
            "  the latest clock byte was number %d of %d (0 is the Start, the last the Stop); page faults on the clock thread: %ld\n",
            f.worstByte, f.byteCount, f.clockPageFaults);
        std::fflush (stdout);
    }
}
} // namespace

BENCHMARK_CAPTURE (clockLatency, bpm120, 120.0)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (clockLatency, bpm300, 300.0)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
