/*
 * Runs a processor as a host would, on a thread that paces blocks against the millisecond clock.
 * Each pass publishes the position, calls the processor, sends any MIDI clock for that block and
 * only then moves the position on. Other threads reach the loop through atomics, while position
 * and pulse counters belong to the audio thread.
 */
#include "HostTransport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace demo
{
HostTransport::HostTransport (juce::AudioProcessor& processor, double rate, int block)
    : juce::Thread ("demo audio"),
      sampleRate (rate),
      blockSize (block),
      proc (processor)
{}

HostTransport::~HostTransport() { stop(); }

void HostTransport::setBpm (double newBpm) { bpm.store (juce::jlimit (20.0, 300.0, newBpm)); }

void HostTransport::start()
{
    buffer.setSize (2, blockSize);
    midi.ensureSize (256);
    proc.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    proc.prepareToPlay (sampleRate, blockSize);
    proc.setPlayHead (this);
    // Started last, because the first block already uses the buffer, the prepared processor and
    // the play head.
    startThread (juce::Thread::Priority::highest);
}

void HostTransport::stop()
{
    if (isThreadRunning())
        stopThread (2000);
}

void HostTransport::run()
{
    const double blockMs = 1000.0 * blockSize / sampleRate;
    double due = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        processOneBlock();
        due += blockMs;

        const double now = juce::Time::getMillisecondCounterHiRes();

        // A sound card buffers one block ahead at most: a callback that ran late is
        // followed at once by the next, but blocks missed beyond that are lost (an
        // underrun) and the engine carries on from now.
        if (now - due > blockMs)
            due = now;

        if (due > now)
            std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((due - now) * 1000.0)));
    }
}

void HostTransport::processOneBlock()
{
    // Play state and tempo are read once, so the reported position, the clock and the advance
    // agree within a block.
    const bool playsNow = playing.load();

    const double tempo = bpm.load();

    position = {};
    position.setBpm (tempo);
    position.setPpqPosition (ppq);
    position.setIsPlaying (playsNow);
    position.setTimeInSamples (samplePosition);
    position.setTimeInSeconds ((double) samplePosition / sampleRate);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
    position.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0); // 4/4 from beat 0

    {
        // Hosts hold the processor's callback lock around the audio callback.
        const juce::ScopedLock lock (proc.getCallbackLock());
        midi.clear();
        proc.processBlock (buffer, midi);
    }

    // In quarter notes: 512 samples at 48 kHz and 120 BPM give about 0.0213, or 0.512 clock
    // pulses.
    const double advance = blockSize / sampleRate * tempo / 60.0;
    if (clockOut)
        sendClock (playsNow && sendsClock.load(), advance);

    if (playsNow)
    {
        ppq += advance;
        samplePosition += blockSize;
    }

    blocks.fetch_add (1);
}
void HostTransport::sendClock (bool running, double advance)
{
    if (running)
    {
        if (! clockRunning)
        {
            clockOut (0xFA);
            clockRunning = true;
            // First grid pulse at or after the position: ppq 0.51 is 12.24 pulses, so 13. The tiny
            // subtraction keeps rounding error from skipping a pulse that falls exactly here.
            nextPulse = std::ceil (ppq * 24.0 - 1.0e-9);
        }
        // The end is exclusive, so a pulse on the block boundary goes out with the next block, not
        // twice.
        for (const double end = (ppq + advance) * 24.0; nextPulse < end; nextPulse += 1.0)
            clockOut (0xF8);
    }
    else if (clockRunning)
    {
        clockOut (0xFC);
        clockRunning = false;
    }
}
} // namespace demo
