// Costs on the host's threads: one 512-sample playing block on the audio thread, and
// the sync engine's parameter scan that runs every 10 ms on the message thread.

#include "core/PluginProcessor.h"
#include "support/LinkPeek.h"
#include "support/FakePlayHead.h"

#include <benchmark/benchmark.h>

using namespace kiv;

static void PlayingBlock512 (benchmark::State& state)
{
    KIVRemoteProcessor p;
    kiv::test::holdClockThread (p); // the benchmark empties the FIFO itself
    kiv::test::FakePlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    const double beatsPerBlock = 512.0 / (60.0 * 48000.0 / 120.0);
    double ppq = 0.0;
    for (auto _ : state)
    {
        head.set (ppq, 120.0, true);
        p.processBlock (buffer, midi);
        ppq += beatsPerBlock;
        // Keep the FIFO from filling so every block does its full work.
        p.link().clockFifo().reset();
    }
    p.setPlayHead (nullptr);
}
BENCHMARK (PlayingBlock512);

static void ParameterScan (benchmark::State& state)
{
    KIVRemoteProcessor p;
    for (auto _ : state)
        p.engine().watchParameters();
}
BENCHMARK (ParameterScan);
