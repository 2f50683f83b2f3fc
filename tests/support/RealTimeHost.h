#pragma once

#include "support/FakePlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <thread>

namespace kiv::test
{
/** Plays a host's audio thread against the real clock: calls processBlock every block
    (512 samples at 48 kHz, about 10.7 ms) on a thread of its own, with a play head
    whose transport the test starts and stops from any thread.

    play() starts the transport from beat 0 at a tempo, stop() stops it while blocks
    keep coming, halt() stops calling processBlock altogether, as a host does when its
    audio device goes away. renderOffline (true) is a bounce: the host says it renders
    offline (setNonRealtime, on its own thread as a wrapper does) and calls blocks ten
    times faster than real time, the transport moving on; false goes back to real time. Blocks follow an absolute schedule; a thread that falls far
    behind (a busy machine) starts a new schedule instead of catching up in a burst.
*/
class RealTimeHost
{
public:
    explicit RealTimeHost (juce::AudioProcessor& processor, double sampleRate = 48000.0, int blockSize = 512);
    ~RealTimeHost();

    void play (double bpm);
    /** A new tempo from the next block on; the transport plays on. */
    void setTempo (double bpm);
    /** The transport moves to `ppq` at the next block, as when the user clicks in the
        timeline while the song plays. */
    void jumpTo (double ppq);
    void stop();
    void halt();
    void renderOffline (bool on);

    double blockMs() const { return blockSize * 1000.0 / sampleRate; }

    /** When the block at beat 0 of the newest play() was called (high-resolution ms), 0
        before: two hosts' songs lie this far apart, whatever each plug-in makes of it. */
    double songStartMs() const { return songStart.load(); }

private:
    void run();

    juce::AudioProcessor& processor;
    const double sampleRate;
    const int blockSize;

    FakePlayHead head; // only the host thread touches it once blocks run
    std::atomic<bool> playing { false };
    std::atomic<bool> offline { false };
    std::atomic<double> tempo { 120.0 };
    std::atomic<int> restarts { 0 };
    std::atomic<double> jumpPpq { -1.0 };
    std::atomic<double> songStart { 0.0 };
    std::atomic<bool> quit { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (RealTimeHost)
};
} // namespace kiv::test
