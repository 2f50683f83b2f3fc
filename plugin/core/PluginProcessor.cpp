#include "core/PluginProcessor.h"
#include "core/NameTables.h"
#include "ui/PluginEditor.h"

namespace
{
juce::StringArray directionChoices()
{
    juce::StringArray list;
    for (auto* text : kiv::modeNames())
        list.add (text);
    return list;
}

juce::StringArray eventChoices()
{
    juce::StringArray list;
    for (auto& text : kiv::eventNames())
        list.add (juce::String::fromUTF8 (text.c_str()));
    return list;
}
} // namespace

KIVRemoteProcessor::KIVRemoteProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    const auto directions = directionChoices();
    const auto events = eventChoices();

    chain = new juce::AudioParameterChoice (juce::ParameterID { "chain", 1 }, "Chain",
                                            juce::StringArray { "Separate", "Chain 1>2", "Chain 2>3", "Chain all" }, 0);
    remoteCh = new juce::AudioParameterInt (juce::ParameterID { "remote_ch", 1 }, "Remote channel", 1, 16, 16);
    autoSend = new juce::AudioParameterBool (juce::ParameterID { "autosend", 1 }, "Auto-send", true);
    addRef (chain, 0, Chain, 0);
    addRef (remoteCh, 0, RemoteCh, 0);
    addRef (autoSend, 0, AutoSend, 0);

    for (int n = 1; n <= 3; ++n)
    {
        auto& row = rows[n - 1];
        const auto id = "r" + juce::String (n) + "_";
        const auto name = "Row " + juce::String (n) + " ";

        row.on = new juce::AudioParameterBool (juce::ParameterID { id + "on", 1 }, name + "on", true);
        addRef (row.on, n, On, 0);

        for (int k = 1; k <= 16; ++k)
        {
            row.steps[k - 1] = new juce::AudioParameterBool (juce::ParameterID { id + "s" + juce::String (k), 1 },
                                                             name + "step " + juce::String (k), true);
            addRef (row.steps[k - 1], n, Step, k);
        }

        row.mode = new juce::AudioParameterChoice (juce::ParameterID { id + "mode", 1 }, name + "direction", directions, 1);
        row.event = new juce::AudioParameterChoice (juce::ParameterID { id + "event", 1 }, name + "sound", events, 1);
        row.first = new juce::AudioParameterInt (juce::ParameterID { id + "first", 1 }, name + "start step", 1, 16, 1);
        row.last = new juce::AudioParameterInt (juce::ParameterID { id + "last", 1 }, name + "end step", 1, 16, 16);
        row.chan = new juce::AudioParameterInt (juce::ParameterID { id + "chan", 1 }, name + "MIDI channel", 0, 16, n);
        row.prog = new juce::AudioParameterInt (juce::ParameterID { id + "prog", 1 }, name + "synth sound", 0, 128, 0);
        row.hits = new juce::AudioParameterInt (juce::ParameterID { id + "hits", 1 }, name + "euclid hits", 0, 16, 0);
        row.rot = new juce::AudioParameterInt (juce::ParameterID { id + "rot", 1 }, name + "euclid rotate", 0, 15, 0);

        addRef (row.mode, n, Mode, 0);
        addRef (row.event, n, Event, 0);
        addRef (row.first, n, First, 0);
        addRef (row.last, n, Last, 0);
        addRef (row.chan, n, Chan, 0);
        addRef (row.prog, n, Prog, 0);
        addRef (row.hits, n, Hits, 0);
        addRef (row.rot, n, Rot, 0);
    }

    loadDefaults();
    snapshotLastSeen();
    pushTrackerConfig();

    if (autoSend->get())
        sendAllDueMs = juce::Time::getMillisecondCounterHiRes() + 1500.0;

    startTimer (10);
}

KIVRemoteProcessor::~KIVRemoteProcessor()
{
    stopTimer();
    props.reset();
}

//==============================================================================
namespace
{
int kindOf (const juce::RangedAudioParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return 0;
    if (dynamic_cast<const juce::AudioParameterChoice*> (p) != nullptr)
        return 1;
    return 2;
}
} // namespace

void KIVRemoteProcessor::addRef (juce::RangedAudioParameter* p, int row, Key key, int step)
{
    addParameter (p);

    refs.push_back (Ref { p, kindOf (p), row, key, step, 0 });
}

int KIVRemoteProcessor::plainValue (const juce::RangedAudioParameter* p)
{
    return plainValue (Ref { const_cast<juce::RangedAudioParameter*> (p), kindOf (p), 0, Chain, 0, 0 });
}

int KIVRemoteProcessor::plainValue (const Ref& ref)
{
    if (ref.param == nullptr)
        return 0;
    switch (ref.kind)
    {
        case 0: return ref.param->getValue() >= 0.5f ? 1 : 0;
        case 1: return static_cast<juce::AudioParameterChoice*> (ref.param)->getIndex();
        default: return juce::roundToInt (ref.param->convertFrom0to1 (ref.param->getValue()));
    }
}

void KIVRemoteProcessor::setPlainNotifying (juce::RangedAudioParameter* p, int value)
{
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    const auto clamped = juce::jlimit (range.start, range.end, static_cast<float> (value));
    p->setValueNotifyingHost (p->convertTo0to1 (clamped));
}

void KIVRemoteProcessor::setPlain (juce::RangedAudioParameter* p, int value)
{
    if (p == nullptr || plainValue (p) == value)
        return;
    p->beginChangeGesture();
    setPlainNotifying (p, value);
    p->endChangeGesture();
}

void KIVRemoteProcessor::snapshotLastSeen()
{
    for (auto& ref : refs)
        ref.lastSeen = plainValue (ref);
}

kiv::Encoder KIVRemoteProcessor::encoder() const
{
    return kiv::Encoder { remoteCh->get() };
}

//==============================================================================
const juce::String KIVRemoteProcessor::getName() const { return "KIV Remote"; }

void KIVRemoteProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void KIVRemoteProcessor::releaseResources() {}
double KIVRemoteProcessor::getTailLengthSeconds() const { return 0.0; }
bool KIVRemoteProcessor::acceptsMidi() const { return true; }
bool KIVRemoteProcessor::producesMidi() const { return false; }
bool KIVRemoteProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* KIVRemoteProcessor::createEditor() { return new KIVRemoteEditor (*this); }
bool KIVRemoteProcessor::hasEditor() const { return true; }
int KIVRemoteProcessor::getNumPrograms() { return 1; }
int KIVRemoteProcessor::getCurrentProgram() { return 0; }
void KIVRemoteProcessor::setCurrentProgram (int) {}
const juce::String KIVRemoteProcessor::getProgramName (int) { return {}; }
void KIVRemoteProcessor::changeProgramName (int, const juce::String&) {}
bool KIVRemoteProcessor::isBusesLayoutSupported (const BusesLayout&) const { return true; }

void KIVRemoteProcessor::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KIVRemoteProcessor();
}
