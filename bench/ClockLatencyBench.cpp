// How late each clock byte reaches the port, against the due time the audio thread gave
// it, under load: the processor's own producer in a realistic block rhythm, the sender
// draining a full send without pause, and a busy thread on the other core.

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"
#include "emulation/VirtualMidiService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace kiv;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double runSeconds = 10.0;

struct Figures
{
    size_t bytes = 0;
    int early = 0;
    double p50 = 0, p99 = 0, max = 0; // µs
};

Figures measure (double bpm)
{
    kiv::emulation::ScopedVirtualMidi midi;
    midi->plugOutput ("KIV");
    midi->reserveWritten (20000);

    KIVRemoteProcessor processor;
    processor.clockSettings().source = 0;
    processor.clockSettings().offsetMs = 0.0f;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.link().openOutput ("KIV");

    std::atomic<bool> done { false };

    std::thread busy ([&done]
    {
        volatile unsigned long spin = 0;
        while (! done.load (std::memory_order_relaxed))
            spin = spin + 1;
    });

    std::thread configuration ([&done, &processor]
    {
        // A full send's worth of controller messages, topped up before it runs dry.
        const std::vector<std::vector<unsigned char>> fullSend (200, { 0xB0, 0x10, 0x40 });
        while (! done.load())
        {
            if (processor.link().pendingCount() < 50)
                processor.link().queue (fullSend);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    std::thread audio ([&processor, bpm]
    {
        kiv::test::FakePlayHead head;
        processor.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midiBuffer;

        const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
        const auto start = std::chrono::steady_clock::now();
        const int blocks = (int) (runSeconds * sampleRate / blockSize);

        for (int k = 0; k <= blocks; ++k)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime * k));
            const double ppq = k * blockSize / sampleRate * bpm / 60.0;
            head.set (ppq, bpm, k < blocks); // the last block stops the transport
            processor.processBlock (buffer, midiBuffer);
        }
        processor.setPlayHead (nullptr);
    });

    audio.join();
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the Stop is due a block later
    done = true;
    configuration.join();
    busy.join();

    // Fewer than 4096 records were pushed, so every slot from 0 still holds the record
    // the producer wrote there, in push order: the n-th clock byte's due time.
    std::vector<double> lateUs;
    int n = 0;
    Figures f;
    for (auto& a : midi->written())
    {
        if (a.bytes.size() != 1)
            continue;
        if (n >= kiv::ClockFifo::capacity - 1)
            break;
        const auto& record = processor.link().clockFifo().slot (n++);
        const double late = (a.timeMs - record.dueMs) * 1000.0;
        if (late < 0.0)
            ++f.early;
        lateUs.push_back (late);
    }

    processor.link().closeOutput();

    std::sort (lateUs.begin(), lateUs.end());
    f.bytes = lateUs.size();
    if (! lateUs.empty())
    {
        f.p50 = lateUs[lateUs.size() / 2];
        f.p99 = lateUs[std::min (lateUs.size() - 1, (size_t) ((double) lateUs.size() * 0.99))];
        f.max = lateUs.back();
    }
    return f;
}

void clockLatency (benchmark::State& state, double bpm)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the processor's timer wants a message manager

    for (auto _ : state)
    {
        const auto f = measure (bpm);
        state.counters["bytes"] = (double) f.bytes;
        state.counters["early"] = f.early;
        state.counters["p50_us"] = f.p50;
        state.counters["p99_us"] = f.p99;
        state.counters["max_us"] = f.max;
        std::printf ("clock at %.0f BPM: %zu bytes, lateness p50 %.1f us, p99 %.1f us, max %.1f us, early %d\n",
                     bpm, f.bytes, f.p50, f.p99, f.max, f.early);
    }
}
} // namespace

BENCHMARK_CAPTURE (clockLatency, bpm120, 120.0)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (clockLatency, bpm300, 300.0)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
