// What one instance costs the machine it runs on, thread by thread: CPU time and
// wake-ups a second (from /proc, see ThreadCosts) while the transport is stopped and
// while it plays at 120 and 300 BPM, with the editor closed; and how much one instance
// playing disturbs a host's audio thread that keeps to tight deadlines.
//
// The instance runs as in a DAW: a host thread calls processBlock in 64-sample blocks
// at 48 kHz, an output port is open, and this program's main thread is the message
// thread, sleeping in JUCE's event loop between events (not JUCE's dispatch-with-a-
// 1-ms-sleep helper, which would measure itself). The message thread's wake-ups are all
// the instance's: nothing else here posts to it.
//
// KIV_COST_SECONDS sets each window's length (default 10).

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"
#include "support/ThreadCosts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace juce
{
// JUCE's own message loop step (juce_linux_Messaging.cpp): dispatches one event,
// sleeping in the event loop until there is one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace kiv;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int hostAudioPriority = 70; // SCHED_FIFO, where Linux hosts commonly run audio

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

double windowSeconds()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KIV_COST_SECONDS", {}).getDoubleValue();
    return fromEnvironment > 0.0 ? fromEnvironment : 10.0;
}

void sleepUntilMs (double ms)
{
    timespec at {};
    at.tv_sec = (time_t) (ms / 1000.0);
    at.tv_nsec = (long) ((ms - (double) at.tv_sec * 1000.0) * 1.0e6);
    while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0)
    {}
}

bool becomeRealtime (int priority)
{
    sched_param param {};
    param.sched_priority = priority;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
}

/** An output port that only counts: what a system port's write costs is the system's. */
struct CountingService : MidiService
{
    struct Port : MidiOutputPort
    {
        explicit Port (std::atomic<long>& c) : count (c) {}
        void sendNow (const unsigned char*, int size) override
        {
            if (size == 1)
                count.fetch_add (1, std::memory_order_relaxed);
        }
        std::atomic<long>& count;
    };

    juce::Array<juce::MidiDeviceInfo> outputs() override { return { juce::MidiDeviceInfo ("KIV", "kiv-1") }; }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override
    {
        return std::make_unique<Port> (clockBytes);
    }
    std::unique_ptr<MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }

    std::atomic<long> clockBytes { 0 };
};

/** The host's audio thread: one block every period on an absolute schedule, the
    instance's processBlock first (when `callInstance` says so), then `workIterations`
    of the host's own computing. Counts the periods whose work ended after the next
    period began. */
class HostAudio
{
public:
    HostAudio (KIVRemoteProcessor& p, int priority) : processor (p), realtimePriority (priority) {}

    ~HostAudio() { stop(); }

    void start (long iterationsPerPeriod)
    {
        workIterations = iterationsPerPeriod;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        quit = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> callInstance { true };
    std::atomic<bool> playing { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<long> misses[2] {};  // [instance called]
    std::atomic<long> periods[2] {}; // [instance called]
    std::atomic<double> instanceCpuMs { 0.0 };
    bool realtime = false;

private:
    void run()
    {
        pthread_setname_np (pthread_self(), "host audio");
        realtime = realtimePriority <= 0 || becomeRealtime (realtimePriority);

        kiv::test::FakePlayHead head;
        processor.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        const double periodMs = blockSize * 1000.0 / sampleRate;
        double ppq = 0.0;
        double next = nowMs() + periodMs;
        while (! quit.load())
        {
            sleepUntilMs (next);
            const bool withInstance = callInstance.load();
            if (withInstance)
            {
                const double tempo = bpm.load();
                head.set (ppq, tempo, playing.load());
                // Wall time: reading the thread's CPU clock twice a block would cost
                // more than the block. A real-time thread is rarely preempted here.
                const double before = nowMs();
                processor.processBlock (buffer, midi);
                instanceCpuMs = instanceCpuMs.load() + nowMs() - before;
                if (playing.load())
                    ppq += blockSize / sampleRate * tempo / 60.0;
            }

            volatile double x = 1.0;
            for (long i = 0; i < workIterations; ++i)
                x = x * 1.0000001 + 0.0000001;

            const double end = nowMs();
            ++periods[withInstance ? 1 : 0];
            next += periodMs;
            if (end > next)
            {
                ++misses[withInstance ? 1 : 0];
                // Periods that passed meanwhile are missed as well; start over after them.
                while (next < end)
                    next += periodMs;
            }
        }
        processor.setPlayHead (nullptr);
    }

    KIVRemoteProcessor& processor;
    const int realtimePriority;
    long workIterations = 0;
    std::atomic<bool> quit { false };
    std::thread thread;
};

/** The reference: a thread with the clock's scheduling that does nothing but sleep to
    due times at the clock's period on an absolute timer. What one of its wake-ups costs
    is what a wake-up costs on this machine, the floor under the clock's cost per byte. */
class ReferenceSleeper
{
public:
    ReferenceSleeper (double periodMs, int priority)
    {
        thread = std::thread ([this, periodMs, priority] {
            pthread_setname_np (pthread_self(), "reference");
            if (priority > 0)
                becomeRealtime (priority);
            double due = nowMs() + periodMs;
            while (! quit.load())
            {
                sleepUntilMs (due);
                due += periodMs;
            }
        });
    }

    ~ReferenceSleeper()
    {
        quit = true;
        thread.join();
    }

private:
    std::atomic<bool> quit { false };
    std::thread thread;
};

/** Iterations of the host's computing loop that take `ms` on an undisturbed CPU: the
    fastest of many trials, on a real-time thread. */
long calibrateIterations (double ms)
{
    long result = 0;
    std::thread t ([&] {
        becomeRealtime (hostAudioPriority);
        constexpr long trial = 200000;
        double best = 1.0e9;
        for (int k = 0; k < 30; ++k)
        {
            const double start = nowMs();
            volatile double x = 1.0;
            for (long i = 0; i < trial; ++i)
                x = x * 1.0000001 + 0.0000001;
            best = std::min (best, nowMs() - start);
        }
        result = (long) (trial * ms / best);
    });
    t.join();
    return result;
}

/** Runs the message loop on this thread (the message thread) for `seconds`, and
    returns what each thread spent meanwhile. */
std::map<std::string, kiv::test::ThreadCost> measureWindow (double seconds)
{
    std::atomic<bool> over { false };
    std::map<std::string, kiv::test::ThreadCost> spent;
    std::thread alarm ([&] {
        pthread_setname_np (pthread_self(), "bench alarm");
        const auto before = kiv::test::threadCostsByName();
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        spent = kiv::test::costBetween (before, kiv::test::threadCostsByName());
        over = true;
        juce::MessageManager::callAsync ([] {}); // wakes the loop below
    });
    while (! over.load())
        juce::dispatchNextMessageOnSystemQueue (false);
    alarm.join();
    return spent;
}

struct Row
{
    const char* thread;
    double cpuMsPerSecond;
    double wakeUpsPerSecond;
};

void printSituation (const char* what, const std::map<std::string, kiv::test::ThreadCost>& spent, double seconds,
                     double instanceCpuMs, long clockBytes)
{
    // The instance's threads; the host's audio thread is the host's, but the time it
    // spends inside processBlock is the instance's.
    const std::pair<const char*, const char*> ours[] = {
        { "KIV clock", "KIV clock" },   { "KIV sender", "KIV sender" },  { "KIV heartbeat", "KIV heartbeat" },
        { "JUCE Timer", "JUCE Timer" }, { "message thread", "message" },
    };

    std::printf ("%s, %.0f s:\n", what, seconds);
    std::printf ("  %-30s %12s %12s\n", "thread", "CPU ms/s", "wake-ups/s");
    double cpu = 0.0, wakes = 0.0;
    for (const auto& [label, name] : ours)
    {
        const auto it = spent.find (name);
        const double c = it != spent.end() ? it->second.cpuMs / seconds : 0.0;
        const double w = it != spent.end() ? (double) it->second.wakeUps / seconds : 0.0;
        std::printf ("  %-30s %12.3f %12.1f\n", label, c, w);
        cpu += c;
        wakes += w;
    }
    std::printf ("  %-30s %12.3f %12.1f\n", "instance's threads together", cpu, wakes);
    std::printf ("  %-30s %12.3f %12s\n", "in processBlock, host's thread (wall)", instanceCpuMs / seconds, "-");

    if (clockBytes > 0)
    {
        const auto clock = spent.find ("KIV clock");
        if (clock != spent.end())
            std::printf ("  clock thread per clock byte: %.2f wake-ups, %.1f us CPU (%ld bytes)\n",
                         (double) clock->second.wakeUps / (double) clockBytes,
                         clock->second.cpuMs * 1000.0 / (double) clockBytes, clockBytes);
        const auto reference = spent.find ("reference");
        if (reference != spent.end() && reference->second.wakeUps > 0)
            std::printf ("  reference sleeper at the clock's period: %.1f us CPU per wake-up (%ld wake-ups)\n",
                         reference->second.cpuMs * 1000.0 / (double) reference->second.wakeUps,
                         reference->second.wakeUps);
    }
    std::fflush (stdout);
}

juce::ScopedJuceInitialiser_GUI& juceForTheRun()
{
    // Created once and never destroyed: see the clock benchmark.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    return *juce;
}

void becomeMessageThread()
{
    juceForTheRun();
    pthread_setname_np (pthread_self(), "message");
}

/** The plug-in sends the clock, its output port is open, blocks are 64 samples. */
void prepareInstance (KIVRemoteProcessor& processor)
{
    processor.clockSettings().source = kiv::ClockSource::Plugin;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.link().openOutput ("KIV");
}

void instanceCost (benchmark::State& state)
{
    becomeMessageThread();
    const double seconds = windowSeconds();

    CountingService service;
    MidiService::install (&service);
    for (auto _ : state)
    {
        KIVRemoteProcessor processor;
        prepareInstance (processor);

        HostAudio host (processor, hostAudioPriority);
        host.start (0);

        // Settle: the first full send goes out 1.5 s after the port opens.
        measureWindow (3.0);
        std::printf ("clock thread: %s, priority %d; host audio thread SCHED_FIFO %d (%s), %d-sample blocks\n",
                     processor.link().clockPriority() == ClockPriority::realtime ? "real-time" : "NOT real-time",
                     processor.link().clockThreadPriority(), hostAudioPriority, host.realtime ? "granted" : "refused",
                     blockSize);

        const auto situation = [&] (const char* what, bool playing, double bpm) {
            host.bpm = bpm;
            host.playing = playing;
            if (playing)
                measureWindow (1.0); // the run is under way
            const double cpuBefore = host.instanceCpuMs.load();
            const long bytesBefore = service.clockBytes.load();
            std::unique_ptr<ReferenceSleeper> reference;
            if (playing)
                reference =
                    std::make_unique<ReferenceSleeper> (60000.0 / bpm / 24.0, processor.link().clockThreadPriority());
            const auto spent = measureWindow (seconds);
            reference.reset();
            printSituation (what, spent, seconds, host.instanceCpuMs.load() - cpuBefore,
                            service.clockBytes.load() - bytesBefore);
            host.playing = false;
            measureWindow (0.5);
        };

        situation ("transport stopped, editor closed", false, 120.0);
        situation ("playing 120 BPM, editor closed", true, 120.0);
        situation ("playing 300 BPM, editor closed", true, 300.0);
        host.stop();
        processor.link().closeOutput();
    }
    MidiService::install (nullptr);
}

void audioDisturbance (benchmark::State& state)
{
    becomeMessageThread();
    const double seconds = 3.0 * windowSeconds();
    const double periodMs = blockSize * 1000.0 / sampleRate;
    const long iterations = calibrateIterations (0.6 * periodMs);

    CountingService service;
    MidiService::install (&service);
    for (auto _ : state)
    {
        KIVRemoteProcessor processor;
        prepareInstance (processor);
        measureWindow (2.0);

        HostAudio host (processor, hostAudioPriority);
        host.bpm = 300.0;
        host.playing = true;
        host.start (iterations);

        // Half-second turns, with and without the instance, so that both meet the
        // machine's own hiccups alike.
        const int turns = (int) (seconds / 0.5);
        for (int k = 0; k < turns; ++k)
        {
            host.callInstance = k % 2 == 0;
            measureWindow (0.5);
        }
        host.stop();

        const long withMisses = host.misses[1].load(), withoutMisses = host.misses[0].load();
        std::printf ("host audio thread, SCHED_FIFO %d (%s), %d samples at %.0f Hz (%.3f ms), %.0f %% of each period "
                     "computing, %.0f s alternating:\n",
                     hostAudioPriority, host.realtime ? "granted" : "refused", blockSize, sampleRate, periodMs, 60.0,
                     seconds);
        std::printf (
            "  with one instance playing at 300 BPM: %ld misses in %ld periods (clock thread at priority %d)\n",
            withMisses, host.periods[1].load(), processor.link().clockThreadPriority());
        std::printf ("  without:                              %ld misses in %ld periods\n", withoutMisses,
                     host.periods[0].load());
        const double withRate = (double) withMisses / (double) std::max (1L, host.periods[1].load());
        const double withoutRate = (double) withoutMisses / (double) std::max (1L, host.periods[0].load());
        if (withMisses == 0 && withoutMisses == 0)
            std::printf ("  ratio: no misses in either\n");
        else
            std::printf ("  ratio of miss rates, with / without: %.2f\n",
                         withoutRate > 0.0 ? withRate / withoutRate : 1.0e9);
        std::fflush (stdout);
        state.counters["misses_with"] = (double) withMisses;
        state.counters["misses_without"] = (double) withoutMisses;
        processor.link().closeOutput();
    }
    MidiService::install (nullptr);
}
} // namespace

BENCHMARK (instanceCost)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (audioDisturbance)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
