// kiv_vst3_host: a small host of the project's own, on JUCE's hosting classes, for the
// system test. It loads the built VST3 as a DAW does, runs its blocks on a real-time
// audio thread (SCHED_FIFO where allowed, as JACK and most Linux hosts run theirs)
// against the real clock, and plays a transport: stopped, playing at 120 BPM, stopped
// again, for the seconds given. The message thread is this program's main thread. What
// the plug-in sends goes wherever its per-user settings point; the check reads it at
// the device's end.
//
//   kiv_vst3_host <KIV Remote.vst3> <seconds stopped> <seconds playing> <seconds stopped>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int audioPriority = 70;

/** The transport as the audio thread reads it. */
class Transport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        return info;
    }

    void advance (bool play)
    {
        if (play && ! playing)
            ppq = 0.0, samples = 0;
        playing = play;
        if (playing)
        {
            samples += blockSize;
            ppq += blockSize / sampleRate * bpm / 60.0;
        }
    }

private:
    double bpm = 120.0, ppq = 0.0;
    int64_t samples = 0;
    bool playing = false;
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: kiv_vst3_host <bundle.vst3> <seconds stopped> <seconds playing> <seconds stopped>\n");
        return 2;
    }
    const juce::String bundle = juce::String::fromUTF8 (argv[1]);
    const double before = std::atof (argv[2]), playing = std::atof (argv[3]), after = std::atof (argv[4]);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);
    if (found.size() != 1)
    {
        std::fprintf (stderr, "kiv_vst3_host: %d plug-ins in %s\n", found.size(), argv[1]);
        return 1;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "kiv_vst3_host: %s\n", error.toRawUTF8());
        return 1;
    }
    instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    std::printf ("kiv_vst3_host: %s loaded\n", instance->getName().toRawUTF8());
    std::fflush (stdout);

    Transport transport;
    instance->setPlayHead (&transport);
    std::atomic<bool> done { false }, realtime { false };

    std::thread audio ([&] {
        sched_param param {};
        param.sched_priority = audioPriority;
        realtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        pthread_setname_np (pthread_self(), "host audio");

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
        const auto start = std::chrono::steady_clock::now();
        for (int64_t k = 0;; ++k)
        {
            const double t = (double) k * blockSize / sampleRate;
            if (t >= before + playing + after)
                break;
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime * (double) k));
            transport.advance (t >= before && t < before + playing);
            buffer.clear();
            instance->processBlock (buffer, midi);
            midi.clear();
        }
        done = true;
    });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    audio.join();

    std::printf ("kiv_vst3_host: played %.1f s on an audio thread %s\n", playing, realtime ? "at real-time priority" : "NOT at real-time priority");
    instance->releaseResources();
    instance.reset();
    return 0;
}
