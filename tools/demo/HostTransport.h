#pragma once

#include "DemoTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace demo
{
/** A DAW's transport and audio engine in miniature: a play head that reports the
    position in beats, the tempo and the playing flag, and a thread that calls the
    processor's audio callback one block at a time at the pace a sound card would
    (512 samples at 48 kHz: every 10.7 ms).

    Tempo, play and stop may be changed from any thread; they take effect at the next
    block, as in a host. The position only moves while playing and stays where it
    stopped, like a DAW that continues from where it was. */
class HostTransport : public juce::AudioPlayHead, public DemoTransport, private juce::Thread
{
public:
    HostTransport (juce::AudioProcessor& processor, double sampleRate = 48000.0, int blockSize = 512);
    ~HostTransport() override;

    /** Prepares the processor, hands it this play head and starts the audio thread. */
    void start() override;
    /** Stops the audio thread; the processor is left as a host leaves it. */
    void stop();

    void setPlaying (bool shouldPlay) override { playing.store (shouldPlay); }
    bool isPlaying() const override { return playing.load(); }
    void togglePlaying() override { playing.store (! playing.load()); }

    /** 20..300 BPM. */
    void setBpm (double newBpm) override;
    double getBpm() const override { return bpm.load(); }

    /** A DAW can be the KIV's clock itself (the plug-in's "DAW SENDS CLOCK"): set `out`
        before start() and the engine writes Start, 24 pulses a quarter note on its beat
        grid and Stop through it while setSendsClock is on, each at the block it falls
        in (up to a block early, as from a DAW's MIDI output without timestamps). */
    using ClockOut = std::function<void (unsigned char status)>;
    void setClockOutput (ClockOut out) { clockOut = std::move (out); }
    void setSendsClock (bool on) override { sendsClock.store (on); }

    /** Blocks processed so far. */
    juce::int64 blocksDone() const { return blocks.load(); }

    /** The audio thread's view of the position; only valid inside the callback. */
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    const double sampleRate;
    const int blockSize;

private:
    void run() override;
    void processOneBlock();
    void sendClock (bool running, double advance);

    juce::AudioProcessor& proc;
    std::atomic<bool> playing { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<juce::int64> blocks { 0 };
    std::atomic<bool> sendsClock { false };
    ClockOut clockOut;

    // Audio thread only.
    PositionInfo position;
    double ppq = 0.0;
    juce::int64 samplePosition = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool clockRunning = false;
    double nextPulse = 0.0; ///< the next pulse, counted in 24ths of a quarter note
};
} // namespace demo
