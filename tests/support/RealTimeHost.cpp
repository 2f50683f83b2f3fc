/*
 * Calls processBlock block after block on one thread, while other threads steer it through
 * atomics. The loop reads these before each block, so a change is heard at a block boundary, and
 * the song position stays a local of the loop that needs no lock.
 */
#include "support/RealTimeHost.h"

#include <chrono>

using namespace kiv;

namespace kiv::test
{
RealTimeHost::RealTimeHost (juce::AudioProcessor& p, double rate, int samples)
    : processor (p),
      sampleRate (rate),
      blockSize (samples)
{
    head.set (0.0, tempo.load(), false);
    processor.setPlayHead (&head);
    processor.prepareToPlay (sampleRate, blockSize);
    // Started last, since the loop uses the play head and the prepared processor from its first
    // block.
    thread = std::thread ([this] { run(); });
}

RealTimeHost::~RealTimeHost()
{
    // Joins the thread first, so no block is running when the play head is taken away.
    halt();
    processor.setPlayHead (nullptr);
}

void RealTimeHost::play (double bpm)
{
    tempo = bpm;
    ++restarts;
    playing = true;
}

void RealTimeHost::setTempo (double bpm) { tempo = bpm; }

void RealTimeHost::jumpTo (double ppq) { jumpPpq = ppq; }

void RealTimeHost::stop() { playing = false; }

void RealTimeHost::renderOffline (bool on) { offline = on; }

void RealTimeHost::halt()
{
    quit = true;
    if (thread.joinable())
        thread.join();
}

void RealTimeHost::run()
{
    using clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<clock::duration> (std::chrono::duration<double, std::milli> (blockMs()));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    double ppq = 0.0;
    int restartsSeen = restarts.load();
    bool atBeat0 = false; // a play() whose first playing block has not come yet
    auto next = clock::now();

    while (! quit)
    {
        if (const int r = restarts.load(); r != restartsSeen)
        {
            restartsSeen = r;
            ppq = 0.0;
            atBeat0 = true;
        }
        // The exchange takes each jump once; -1 means none, so negative targets are ignored.
        // Coming after the restart, a jump seen in the same block wins over beat 0.
        if (const double to = jumpPpq.exchange (-1.0); to >= 0.0)
            ppq = to;

        const bool isPlaying = playing.load();
        const bool rendering = offline.load();
        const double bpm = tempo.load();
        head.set (ppq, bpm, isPlaying);
        if (atBeat0 && isPlaying)
        {
            atBeat0 = false;
            songStart = juce::Time::getMillisecondCounterHiRes();
        }
        if (rendering != processor.isNonRealtime())
        {
            processor.setNonRealtime (rendering);
            next = clock::now(); // a new schedule in either direction
        }
        processor.processBlock (buffer, midi);

        // In beats: 512 samples at 48 kHz and 120 bpm add about 0.0213.
        if (isPlaying)
            ppq += blockSize / sampleRate * bpm / 60.0;

        next += rendering ? period / 10 : period;
        const auto now = clock::now();
        // Up to ten periods late, sleep_until returns at once and the blocks catch up.
        if (now > next + 10 * period)
            next = now;
        std::this_thread::sleep_until (next);
    }
}
} // namespace kiv::test
