#pragma once

#include "core/ClockSettings.h"
#include "core/Controller.h"
#include "core/Heartbeat.h"
#include "core/HeartbeatPace.h"
#include "core/HostClock.h"
#include "core/Parameters.h"
#include "core/ProjectMailbox.h"
#include "core/UserSettingsFile.h"
#include "core/SyncEngine.h"
#include "core/WindowSize.h"
#include "device/Tracker.h"
#include "midi/MidiLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kiv
{
/** The plug-in instance the host creates. It holds the parts and hands the host's calls
    to them; the parts say which thread may call them:

    - Parameters: the 78 host parameters (values: any thread; gestures: message thread);
    - HostClock: the audio thread's clock scheduling, into the link's clock FIFO;
    - MidiLink: the ports and the sender, clock and input threads;
    - Tracker: where the clock thread, the input thread and the message thread meet;
    - SyncEngine: the heartbeat's work on the message thread (10 ms, 250 ms when idle:
      see HeartbeatPace; the beats come from Heartbeat's own thread);
    - Controller: the message thread's door for the editor and the demo;
    - UserSettingsFile: the per-user file; ProjectMailbox: project saves and restores from
      any thread.

    Declaration order is destruction order reversed: the link's threads stop before the
    tracker they write goes, and the engine and controller go before the link; the
    heartbeat goes first of all, so no beat finds a part gone.
*/
class KIVRemoteProcessor : public juce::AudioProcessor
{
public:
    KIVRemoteProcessor();
    ~KIVRemoteProcessor() override;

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

    /** A block of a transport of the app's own (the Standalone's), in place of a host's
        processBlock: `now` is the moment the block was planned for, not when its thread
        woke, so the thread's own lateness never reaches the clock's due times. Called by
        that transport's thread alone, which is then the audio thread: no lock, no
        allocation, no MIDI call. */
    void transportBlock (const juce::AudioPlayHead::PositionInfo& position, int numSamples, double now) noexcept;

    // The parts ------------------------------------------------------------------------
    Parameters& parameters() noexcept { return params; }
    const Parameters& parameters() const noexcept { return params; }
    HostClock& hostClock() noexcept { return host; }
    MidiLink& link() noexcept { return midiLink; }
    Tracker& tracker() noexcept { return trackerState; }
    SyncEngine& engine() noexcept { return sync; }
    Controller& controller() noexcept { return control; }
    ClockSettings& clockSettings() noexcept { return clock; }
    RestartRequest& restartRequest() noexcept { return restart; }

private:
    void beat();

    /** An edit made on the message thread (the editor, a host's own controls there)
        brings an idle heartbeat back to 10 ms at once, so it reaches the KIV as soon as
        it did before the heartbeat idled. Other threads' edits wait for the next tick. */
    struct EditWatch : juce::AudioProcessorListener
    {
        explicit EditWatch (KIVRemoteProcessor& p) : owner (p) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        KIVRemoteProcessor& owner;
    };

    Parameters params { *this };
    ClockSettings clock;
    WindowSize windowSize;
    UserSettingsFile defaults;
    Tracker trackerState;
    MidiLink midiLink { trackerState };
    RestartRequest restart;
    HostClock host { midiLink.clockFifo(), clock, restart };
    ProjectMailbox mailbox;
    SyncEngine sync { params, midiLink, trackerState, clock, windowSize, host.published(), restart, mailbox };
    Controller control { params, sync, midiLink, trackerState, clock, windowSize, defaults, host.published() };
    EditWatch editWatch { *this };
    Heartbeat heartbeat { [this] { beat(); }, HeartbeatPace::busyMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KIVRemoteProcessor)
};

namespace ui
{
/** The editor's own factory, defined with the editor: the processor names it without
    depending on any of the editor's code. */
juce::AudioProcessorEditor* createEditor (KIVRemoteProcessor& processor);
} // namespace ui
} // namespace kiv
