#pragma once

// The sequences a plug-in validator puts an instance through, written once for any
// juce::AudioProcessor: the built VST3 and LV2 binaries hosted through JUCE's plug-in
// hosting classes (PluginHostTest.cpp) and the processor linked straight into a test
// binary, which also runs under AddressSanitizer (InProcessValidatorTest.cpp).
//
// Each check fails through GoogleTest; a crash or a hang fails the test binary. The
// calling thread is the message thread: checks pump its dispatch loop so the
// instance's timers, async updates and editor run as they would in a host.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kiv::validator
{
using Factory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A transport rolling at 120 BPM from beat 0; only the thread calling the blocks moves it. */
class RollingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setTimeInSamples (samples);
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }

    void advance (int numSamples, double sampleRate)
    {
        samples += numSamples;
        ppq += numSamples * 2.0 / sampleRate;
    }

private:
    double ppq = 0.0;
    juce::int64 samples = 0;
};

/** One block as a host plays it: a little input in the buffer, a note in the MIDI.
    KIV Remote is a remote control: its output is always silent and it produces no MIDI. */
inline void playBlock (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                       int numSamples, bool bypassed = false)
{
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples), buffer.setSample (ch, numSamples - 1, 0.25f);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    if (bypassed)
        p.processBlockBypassed (buffer, midi);
    else
        p.processBlock (buffer, midi);
}

/** Plays blocks and checks each one; returns false at the first bad block. */
inline bool playAndCheck (juce::AudioProcessor& p, RollingPlayHead& head, double sampleRate,
                          const std::vector<int>& sizes, int maxBlock)
{
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        playBlock (p, buffer, midi, sizes[i]);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* d = buffer.getReadPointer (ch);
            for (int s = 0; s < sizes[i]; ++s)
                if (d[s] != 0.0f)
                {
                    ADD_FAILURE() << "sample " << s << " of block " << i << " (" << sizes[i] << " samples) is " << d[s];
                    return false;
                }
        }
        if (! midi.isEmpty())
        {
            ADD_FAILURE() << "block " << i << " produced MIDI";
            return false;
        }
        head.advance (sizes[i], sampleRate);
    }
    return true;
}

/** A host's audio thread: blocks back to back at a real-time pace until stopped.
    beforeEachBlock runs on the audio thread before each block, for checks that act
    from there, and says whether the block goes through the bypassed callback. */
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& p, double rate, int block, std::function<bool (int blockIndex)> before = {})
        : beforeEachBlock (std::move (before)),
          processor (p),
          sampleRate (rate),
          blockSize (block)
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        if (! thread.joinable())
            return;
        quit = true;
        thread.join();
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    const std::function<bool (int blockIndex)> beforeEachBlock;
    std::atomic<int> blocks { 0 };
    std::atomic<int> badBlocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        const auto pause = std::chrono::microseconds ((int) (blockSize * 1.0e6 / sampleRate / 4));
        while (! quit)
        {
            const bool bypassed = beforeEachBlock ? beforeEachBlock (blocks.load()) : false;
            playBlock (processor, buffer, midi, blockSize, bypassed);
            if (buffer.getMagnitude (0, blockSize) != 0.0f || ! midi.isEmpty())
                ++badBlocks;
            head.advance (blockSize, sampleRate);
            ++blocks;
            std::this_thread::sleep_for (pause);
        }
    }

    juce::AudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    RollingPlayHead head;
    std::atomic<bool> quit { false };
    std::thread thread;
};

/** Waits, pumping messages, until the audio thread has played at least n more blocks. */
inline void waitForBlocks (AudioThread& audio, int n)
{
    const int target = audio.blocks.load() + n;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (audio.blocks.load() < target && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (5);
    ASSERT_GE (audio.blocks.load(), target) << "the audio thread stalled";
}

/** What an instance that was not cleaned up leaves in the process: its threads and
    its open files (MIDI ports, the settings file). */
inline int entriesIn (const char* folder)
{
    int n = 0;
    if (auto* d = opendir (folder))
    {
        while (readdir (d) != nullptr)
            ++n;
        closedir (d);
    }
    return n;
}

struct ProcessResources
{
    int threads = 0, files = 0;
    static ProcessResources now() { return { entriesIn ("/proc/self/task"), entriesIn ("/proc/self/fd") }; }
    bool operator== (const ProcessResources& o) const { return threads == o.threads && files == o.files; }
};

/** Waits, pumping messages, for the process to come back to a resource count: an
    instance's threads end asynchronously after it is deleted. */
inline void expectBackTo (const ProcessResources& baseline)
{
    auto current = ProcessResources::now();
    for (int i = 0; i < 200 && ! (current == baseline); ++i)
    {
        pumpMessages (10);
        current = ProcessResources::now();
    }
    EXPECT_EQ (current.threads, baseline.threads) << "threads left behind";
    EXPECT_EQ (current.files, baseline.files) << "files left open";
}

/** A change made by the host, then a few blocks, prepared and released: an LV2 plug-in
    hears about the host's parameter changes only inside its audio callback. The change
    is made once the plug-in is prepared, since JUCE's LV2 host builds its instance anew
    in prepareToPlay from the values its ports carried in the last block. */
inline void deliverParameterChanges (juce::AudioProcessor& p, const std::function<void()>& change)
{
    RollingPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    change();
    playAndCheck (p, head, 48000.0, std::vector<int> (4, 512), 512);
    p.releaseResources();
    p.setPlayHead (nullptr);
    pumpMessages (50);
}

/** Names other MIDI ports in a state block that holds our project document as it is (the
    processor in-process; the hosted formats wrap it in their own). */
inline void namePorts (juce::MemoryBlock& state, const juce::String& suffix)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr || ! xml->hasTagName ("KIVRemote"))
        return;
    xml->setAttribute ("outPort", "KIV out " + suffix);
    xml->setAttribute ("inPort", "KIV in " + suffix);
    state.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
}

inline std::vector<float> parameterValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

//==============================================================================
// The checks.

/** Twenty instances in a row, then six alive at once and deleted out of order; every
    one prepared and played. Afterwards the process holds what it held before. */
inline void instancesInARowAndSideBySide (const Factory& make)
{
    // The first instance creates what lives for the whole process (the message
    // thread's helpers, a loaded plug-in module); the baseline is taken after it.
    make().reset();
    pumpMessages (50);
    const auto baseline = ProcessResources::now();

    for (int i = 0; i < 20; ++i)
    {
        auto p = make();
        ASSERT_NE (p, nullptr) << "instance " << i;
        RollingPlayHead head;
        p->setPlayHead (&head);
        p->prepareToPlay (48000.0, 512);
        ASSERT_TRUE (playAndCheck (*p, head, 48000.0, std::vector<int> (8, 512), 512)) << "instance " << i;
        p->releaseResources();
        p->setPlayHead (nullptr);
        pumpMessages (2);
    }
    expectBackTo (baseline);

    std::vector<std::unique_ptr<juce::AudioProcessor>> alive;
    std::vector<RollingPlayHead> heads (6);
    for (int i = 0; i < 6; ++i)
    {
        alive.push_back (make());
        ASSERT_NE (alive.back(), nullptr);
        alive.back()->setPlayHead (&heads[(size_t) i]);
        alive.back()->prepareToPlay (48000.0, 256);
    }
    pumpMessages (100);
    for (int round = 0; round < 10; ++round)
        for (size_t i = 0; i < alive.size(); ++i)
            ASSERT_TRUE (playAndCheck (*alive[i], heads[i], 48000.0, { 256 }, 256)) << "instance " << i;
    for (size_t i : { 2, 0, 5, 1, 4, 3 })
    {
        alive[i]->releaseResources();
        alive[i]->setPlayHead (nullptr);
        alive[i].reset();
        pumpMessages (5);
    }
    expectBackTo (baseline);
}

/** The editor opened on screen and closed ten times while the audio thread plays. */
inline void editorOpenedAndClosedRepeatedly (const Factory& make)
{
    auto p = make();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    const bool onScreen = std::getenv ("DISPLAY") != nullptr;

    AudioThread audio (*p, 48000.0, 512);
    for (int i = 0; i < 10; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "open " << i;
        EXPECT_EQ (p->getActiveEditor(), editor.get());
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        if (onScreen)
        {
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
        }
        pumpMessages (i == 0 ? 300 : 60);
        if (onScreen)
        {
            // Hidden before it is deleted, with the message queue drained in between.
            // JUCE 7.0.5's XEmbedComponent (the LV2 host's frame around a plug-in's own
            // window) answers the window's ConfigureNotify with MessageManager::callAsync
            // holding a raw `this`: deleting the frame while one is queued runs it on a
            // deleted object, in the test host rather than the plug-in. The window stays
            // on the desktop until the editor goes, as in a host: destroying it first would
            // pull the X window from under a plug-in view that is still attached.
            editor->setVisible (false);
            pumpMessages (100);
        }
        editor.reset();
        EXPECT_EQ (p->getActiveEditor(), nullptr) << "close " << i;
        pumpMessages (10);
    }
    waitForBlocks (audio, 4);
    audio.stop();
    EXPECT_EQ (audio.badBlocks.load(), 0);
}

/** Every common rate with the block sizes hosts use, from one sample to 4096, each
    prepared afresh; then a host that changes the block size from block to block. */
inline void everyRateAndBlockSize (const Factory& make)
{
    auto p = make();
    ASSERT_NE (p, nullptr);
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int size : { 1, 7, 64, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (size) + " samples");
            RollingPlayHead head;
            p->setPlayHead (&head);
            p->prepareToPlay (rate, size);
            // A quarter of a second at least, and never fewer than four blocks.
            const int count = juce::jmax (4, (int) (rate / 4 / size));
            ASSERT_TRUE (playAndCheck (*p, head, rate, std::vector<int> ((size_t) count, size), size));
            p->releaseResources();
            p->setPlayHead (nullptr);
        }

    // Sizes from 1 to the prepared maximum in no order, as hosts that split blocks at
    // automation points or loop ends deliver them.
    juce::Random random (1603);
    std::vector<int> sizes;
    int total = 0;
    while (total < 96000 * 2)
    {
        const int pick = random.nextInt (4);
        const int size = pick == 0 ? 1 : pick == 1 ? 4096 : 1 + random.nextInt (4096);
        sizes.push_back (size);
        total += size;
    }
    RollingPlayHead head;
    p->setPlayHead (&head);
    p->prepareToPlay (96000.0, 4096);
    EXPECT_TRUE (playAndCheck (*p, head, 96000.0, sizes, 4096));
    p->releaseResources();
    p->setPlayHead (nullptr);
}

/** Prepared, released, released again, prepared at other settings, prepared twice
    without a release in between: hosts do all of these. */
inline void releasedAndPreparedAgain (const Factory& make)
{
    auto p = make();
    ASSERT_NE (p, nullptr);
    RollingPlayHead head;
    p->setPlayHead (&head);

    p->prepareToPlay (44100.0, 64);
    ASSERT_TRUE (playAndCheck (*p, head, 44100.0, std::vector<int> (50, 64), 64));
    p->releaseResources();
    p->releaseResources();

    p->prepareToPlay (192000.0, 4096);
    ASSERT_TRUE (playAndCheck (*p, head, 192000.0, std::vector<int> (20, 4096), 4096));
    p->prepareToPlay (48000.0, 7);
    ASSERT_TRUE (playAndCheck (*p, head, 48000.0, std::vector<int> (500, 7), 7));
    p->releaseResources();

    pumpMessages (50);
    p->prepareToPlay (96000.0, 512);
    ASSERT_TRUE (playAndCheck (*p, head, 96000.0, std::vector<int> (50, 512), 512));
    p->releaseResources();
    p->setPlayHead (nullptr);
}

/** A project loaded on a background thread, over and over, while the audio thread plays
    and the message thread runs the instance's timer; the last load wins. */
inline void stateRestoredFromABackgroundThread (const Factory& make)
{
    auto p = make();
    ASSERT_NE (p, nullptr);
    const auto& params = p->getParameters();
    ASSERT_GT (params.size(), 20);

    juce::MemoryBlock first, second;
    p->getStateInformation (first);
    const auto firstValues = parameterValues (*p);
    // Another project: a few parameters moved, in different places of the list.
    deliverParameterChanges (*p, [&]
    {
        for (int i : { 3, 9, 20, params.size() - 2 })
            params[i]->setValueNotifyingHost (params[i]->getValue() > 0.5f ? 0.0f : 1.0f);
    });
    p->getStateInformation (second);
    const auto secondValues = parameterValues (*p);
    ASSERT_NE (firstValues, secondValues);
    ASSERT_FALSE (first == second);
    // Where the block is ours, the two projects also name different ports: the names are
    // text that the instance's timer reads while the loads replace it.
    namePorts (first, "A");
    namePorts (second, "B");

    AudioThread audio (*p, 48000.0, 256);
    std::atomic<bool> loaded { false };
    std::thread loader ([&] {
        for (int i = 0; i < 60; ++i)
        {
            const auto& state = i % 2 == 0 ? first : second;
            p->setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        loaded = true;
    });
    while (! loaded)
        pumpMessages (5);
    loader.join();
    waitForBlocks (audio, 4);
    audio.stop();
    pumpMessages (50);

    EXPECT_EQ (audio.badBlocks.load(), 0);
    EXPECT_EQ (parameterValues (*p), secondValues);
    juce::MemoryBlock after;
    p->getStateInformation (after);
    EXPECT_TRUE (after == second) << "the instance does not report the project it loaded last";
}

/** Parameters written from the audio thread (host automation) and from the message
    thread (the user, the editor) at the same time, the bypass switched on and off
    and the bypassed callback in between. Nothing may break, and afterwards the instance
    takes new values and reports them in its state. */
inline void parametersAndBypassFromTwoThreads (const Factory& make)
{
    auto p = make();
    ASSERT_NE (p, nullptr);
    auto& params = p->getParameters();
    auto* bypass = p->getBypassParameter();
    std::vector<juce::AudioProcessorParameter*> ours;
    for (auto* param : params)
        if (param != bypass)
            ours.push_back (param);
    const int n = (int) ours.size();

    AudioThread audio (*p, 48000.0, 128, [&] (int block) {
        // Automation of a few parameters per block, sweeping the list, and every fourth
        // stretch of blocks through the bypassed callback.
        for (int k = 0; k < 3; ++k)
            ours[(size_t) ((block * 3 + k) % n)]->setValueNotifyingHost ((float) ((block + k) % 11) / 10.0f);
        return (block / 25) % 4 == 3;
    });

    juce::Random random (77);
    for (int round = 0; round < 400; ++round)
    {
        auto* param = ours[(size_t) random.nextInt (n)];
        param->beginChangeGesture();
        param->setValueNotifyingHost (random.nextFloat());
        param->endChangeGesture();
        if (bypass != nullptr && round % 40 == 0)
            bypass->setValueNotifyingHost (round % 80 == 0 ? 1.0f : 0.0f);
        pumpMessages (1);
    }
    waitForBlocks (audio, 200);
    audio.stop();
    EXPECT_EQ (audio.badBlocks.load(), 0);
    if (bypass != nullptr)
        bypass->setValueNotifyingHost (0.0f);

    for (auto* param : ours)
    {
        const float v = param->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << param->getName (64) << " " << v;
    }

    // Still an instance whose project another instance loads as it was.
    deliverParameterChanges (*p, [&] { ours[1]->setValueNotifyingHost (0.0f); });
    juce::MemoryBlock state;
    p->getStateInformation (state);
    auto copy = make();
    ASSERT_NE (copy, nullptr);
    copy->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    juce::MemoryBlock copied;
    copy->getStateInformation (copied);
    EXPECT_TRUE (copied == state) << "another instance does not load this one's project as it was";
}
} // namespace kiv::validator
