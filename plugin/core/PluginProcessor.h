#pragma once

#include "device/Chain.h"
#include "device/Encoder.h"
#include "device/Tracker.h"
#include "midi/MidiLink.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <vector>

/** The plug-in instance: owns the 78 device parameters, the MIDI link with its
    threads, the playhead tracker, the sync engine that runs on its 10 ms timer, the
    per-user defaults and the audio-thread clock scheduling. */
class KIVRemoteProcessor : public juce::AudioProcessor,
                           private juce::Timer
{
public:
    KIVRemoteProcessor();
    ~KIVRemoteProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    //==============================================================================
    /** What a parameter controls on the device. */
    enum Key
    {
        Chain = 0, RemoteCh = 1, AutoSend = 2, On = 3, Step = 4, Mode = 5, Event = 6,
        First = 7, Last = 8, Chan = 9, Prog = 10, Hits = 11, Rot = 12
    };

    /** One parameter in host order with what it stands for. */
    struct Ref
    {
        juce::RangedAudioParameter* param = nullptr;
        int kind = 2;   ///< 0 Bool, 1 Choice, 2 Int
        int row = 0;    ///< 0 for the globals, 1..3 for row parameters
        Key key = Chain;
        int step = 0;   ///< 1..16 for steps, else 0
        int lastSeen = 0;
    };

    struct Row
    {
        juce::AudioParameterBool* on = nullptr;
        juce::AudioParameterBool* steps[16] {};
        juce::AudioParameterChoice* mode = nullptr;
        juce::AudioParameterChoice* event = nullptr;
        juce::AudioParameterInt* first = nullptr;
        juce::AudioParameterInt* last = nullptr;
        juce::AudioParameterInt* chan = nullptr;
        juce::AudioParameterInt* prog = nullptr;
        juce::AudioParameterInt* hits = nullptr;
        juce::AudioParameterInt* rot = nullptr;
    };

    //==============================================================================
    // Parameters
    void addRef (juce::RangedAudioParameter* p, int row, Key key, int step);
    static int plainValue (const Ref& ref);
    static int plainValue (const juce::RangedAudioParameter* p);
    /** Writes a plain value as a host gesture, only when it differs. */
    static void setPlain (juce::RangedAudioParameter* p, int value);
    /** Writes a plain value with host notification but no gesture (state restore, defaults). */
    static void setPlainNotifying (juce::RangedAudioParameter* p, int value);
    void snapshotLastSeen();

    // Host clock: the audio callback's work with "now" passed in.
    void scheduleClock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                        int numSamples, double now);
    void pushClockEvent (uint8_t status, double dueMs, bool send) noexcept;

    // Stored defaults
    static juce::PropertiesFile::Options defaultsFileOptions();
    void loadDefaults();
    void saveAsDefaults();

    // Sync engine
    void tick (double now);
    void watchParameters();
    void clearCableCheck();
    void announce (double now);
    void sendAll();
    void runPortWatch (double now);
    void cableCheckTick (double now);

    // Chaining and Euclidean patterns
    void chainChanged();
    void copyFromLeader (const char* what);
    void applyEuclid (int row);

    // Tracker
    void pushTrackerConfig();
    kiv::TrackerConfig currentTrackerConfig() const;
    double expectedGapMs() const;

    kiv::Encoder encoder() const;

    //==============================================================================
    Row rows[3];
    juce::AudioParameterChoice* chain = nullptr;
    juce::AudioParameterInt* remoteCh = nullptr;
    juce::AudioParameterBool* autoSend = nullptr;

    std::atomic<int> clockSource { 0 };       ///< 0: the plug-in sends clock, 1: the host does
    std::atomic<float> clockOffset { 0.0f };  ///< ms, negative makes the device earlier
    std::atomic<int> editorWidth { 0 };
    std::atomic<int> widthBeforeFit { 0 };

    std::vector<Ref> refs;

    kiv::Tracker tracker;
    MidiLink link { tracker };

    juce::String outPortName, inPortName;

    double sendAllDueMs = 0.0;
    bool outputWasOpen = false;

    std::array<kiv::BeforeChain, 3> beforeChain {};

    kiv::TrackerConfig lastPushedConfig;
    bool havePushed = false;
    bool trackerDirty = true;

    // Cable check
    double minSilenceMs = 3000.0;
    double silenceFactor = 1.5;
    double armGraceMs = 1000.0;
    bool silent = false, heard = false, armed = false, ownClock = false;
    double lastSeenIn = 0.0;
    double armedAt = 0.0;
    bool cableCheck = true;

    // Port watch
    bool outMissing = false, inMissing = false;
    double nextPortScanAt = 0.0;

    double bannerUntil = 0.0;
    juce::String bannerText;

    std::unique_ptr<juce::PropertiesFile> props;

    // Audio-thread clock state
    std::atomic<double> hostBpm { 120.0 };
    double sampleRate = 44100.0;
    bool clockRunning = false;
    double nextTickPpq = 0.0;
    double lastEndPpq = 0.0;
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> lastBlockMs { 0.0 };
    bool audioAlive = false;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KIVRemoteProcessor)
};
