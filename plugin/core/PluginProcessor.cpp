#include "core/PluginProcessor.h"

namespace kiv
{
namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

constexpr double fullSendAfterCreateMs = 1500.0;
} // namespace

KIVRemoteProcessor::KIVRemoteProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The Standalone app is the host: its texts name the app and its own transport.
    if (wrapperType == wrapperType_Standalone)
        control.setHost (ownAppHost);

    // No port is opened here: the first heartbeat's port watch opens the remembered ones.
    const auto stored = defaults.load();
    sync.setCableCheck (stored.cableCheck);
    sync.portWatch().choose (stored.outPort, stored.inPort);
    clock.source.store (stored.clockSource);
    clock.offsetMs.store ((float) stored.clockOffset);
    if (stored.remoteChannel != params.remoteCh->get())
        setPlainNotifying (params.remoteCh, stored.remoteChannel);

    sync.snapshotLastSeen();
    sync.pushTrackerConfig();

    if (params.autoSend->get())
        sync.scheduleFullSend (nowMs() + fullSendAfterCreateMs);

    addListener (&editWatch);
}

// The listener list lives in the base class, which outlives the members, so the watch must leave
// it before it is destroyed.
KIVRemoteProcessor::~KIVRemoteProcessor() { removeListener (&editWatch); }

void KIVRemoteProcessor::EditWatch::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        owner.heartbeat.setIntervalMs (HeartbeatPace::busyMs);
}

const juce::String KIVRemoteProcessor::getName() const { return "KIV Remote"; }

void KIVRemoteProcessor::prepareToPlay (double sampleRate, int) { host.prepare (sampleRate); }

void KIVRemoteProcessor::releaseResources() {}

void KIVRemoteProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The output stays silent and incoming MIDI is dropped: the device is reached through the
    // link's own ports, not through the host's buffers.
    buffer.clear();
    midi.clear();

    const double now = nowMs();
    if (isNonRealtime())
    {
        // An offline render doesn't run at wall-clock speed, so it gets only the time; the play
        // head and the audio-thread watch are left out.
        host.offlineBlock (now);
        return;
    }

    midiLink.watchAudioThread (now);

    auto* head = getPlayHead();
    // A host may give no play head, or one without a position; both reach scheduleClock as an
    // empty optional.
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    host.scheduleClock (position, buffer.getNumSamples(), now);
}

void KIVRemoteProcessor::transportBlock (const juce::AudioPlayHead::PositionInfo& position, int numSamples,
                                         double now) noexcept
{
    midiLink.watchAudioThread (now);
    host.scheduleClock (position, numSamples, now);
}

void KIVRemoteProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
    host.bypassed (nowMs());
}

double KIVRemoteProcessor::getTailLengthSeconds() const { return 0.0; }
bool KIVRemoteProcessor::acceptsMidi() const { return true; }
bool KIVRemoteProcessor::producesMidi() const { return false; }
bool KIVRemoteProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* KIVRemoteProcessor::createEditor()
{
    // An open editor wants the quick heartbeat from its first moment, not the next idle tick.
    heartbeat.setIntervalMs (HeartbeatPace::busyMs);
    return ui::createEditor (*this);
}
bool KIVRemoteProcessor::hasEditor() const { return true; }
int KIVRemoteProcessor::getNumPrograms() { return 1; }
int KIVRemoteProcessor::getCurrentProgram() { return 0; }
void KIVRemoteProcessor::setCurrentProgram (int) {}
// Hosts list the one program as a preset; an empty name shows as a blank entry.
const juce::String KIVRemoteProcessor::getProgramName (int) { return "Default"; }
void KIVRemoteProcessor::changeProgramName (int, const juce::String&) {}
bool KIVRemoteProcessor::isBusesLayoutSupported (const BusesLayout&) const { return true; }

// The tick comes first, so the pace is worked out from the edit time and full-send time as that
// tick left them.
void KIVRemoteProcessor::beat()
{
    const double now = nowMs();
    sync.tick (now);

    HeartbeatPace::Facts facts;
    facts.playing = host.published().playing.load();
    facts.editorOpen = getActiveEditor() != nullptr;
    facts.sinceEditMs = now - sync.lastEditMs();
    // A due time of 0 means nothing is scheduled and becomes -1; a send due at 5000 with now at
    // 4200 gives 800.
    facts.untilFullSendMs = sync.fullSendDueMs() > 0.0 ? sync.fullSendDueMs() - now : -1.0;
    heartbeat.setIntervalMs (HeartbeatPace::intervalMs (facts));
}

//==============================================================================
// Hosts save and restore on whatever thread they like. The parameters are the host's
// and are read and written right here; everything else of a restore is handed to the
// message thread through the mailbox.

void KIVRemoteProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    // On the message thread the engine's own values are the newest there are.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sync.publishExtras();

    std::optional<ProjectBlock> waiting;
    // Both results are copied under one lock, so the extras and the waiting restore belong to the
    // same moment.
    const auto extras = mailbox.extras (waiting);

    ProjectBlock block;
    block.outPort = extras.outPort;
    block.inPort = extras.inPort;
    block.beforeChain = extras.beforeChain;
    // With a restore still waiting, the live settings are out of date: a waiting clockSource of 1
    // is saved even while the live one is 0.
    block.clockSource = waiting ? waiting->clockSource : clock.source.load();
    block.clockOffset = waiting ? waiting->clockOffset : clock.offsetMs.load();
    // A waiting project may carry no width; the current one is saved then, because applying that
    // project wouldn't change it.
    block.editorWidth = waiting && waiting->editorWidth ? *waiting->editorWidth : windowSize.width.load();
    block.widthBeforeFit = waiting ? waiting->widthBeforeFit : windowSize.widthBeforeFit.load();

    block.values.reserve (params.refs.size());
    for (const auto& ref : params.refs)
        block.values.emplace_back (ref.param->getParameterID(), plainValue (ref));

    writeProjectBlock (block, dest);
}

void KIVRemoteProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto block = readProjectBlock (data, sizeInBytes);
    if (! block)
        return;

    {
        // Held across the post as well, so whoever gets the lock next finds the parameters written
        // and the rest of the project already in the mailbox.
        const std::lock_guard<std::mutex> restoring (mailbox.restoreMutex());
        for (const auto& [id, value] : block->values)
        {
            // An ID that matches no parameter is skipped, a parameter the block doesn't name keeps
            // its value, and of two entries with one ID the later wins.
            for (const auto& ref : params.refs)
            {
                if (ref.param->getParameterID() != id)
                    continue;
                if (value != plainValue (ref))
                    setPlainNotifying (ref.param, value);
                break;
            }
        }

        block->values.clear();
        mailbox.post (std::move (*block));
    }

    // On the message thread the rest is applied at once; elsewhere the next tick does it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto restored = mailbox.take())
            sync.applyProject (*restored, nowMs());
}
} // namespace kiv

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new kiv::KIVRemoteProcessor(); }
