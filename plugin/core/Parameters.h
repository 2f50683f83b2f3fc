#pragma once

#include "device/DeviceFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

namespace kiv
{
/** The 78 device parameters as typed pointers, in one group for the globals and one per
    row, so hosts list them grouped. The IDs, names, ranges, defaults and host order are
    what saved projects and automation lanes refer to: they never change.

    Built once on the message thread by the processor's constructor; the pointers and the
    refs table are read-only afterwards and may be read from any thread. The values
    behind them belong to the host: read them anywhere, write them on the message thread
    as gestures (setPlain) so the host records the change.
*/
struct Parameters
{
    /** What a parameter controls on the device. `Mode` is a row's direction and `Event`
        its sound, named as the saved parameter IDs ("rN_mode", "rN_event") name them. */
    enum Key
    {
        Chain = 0,
        RemoteCh = 1,
        AutoSend = 2,
        On = 3,
        Step = 4,
        Mode = 5,
        Event = 6,
        First = 7,
        Last = 8,
        Chan = 9,
        Prog = 10,
        Hits = 11,
        Rot = 12
    };

    /** One parameter in host order with what it stands for. */
    struct Ref
    {
        juce::RangedAudioParameter* param = nullptr;
        ParameterKind kind = ParameterKind::Int;
        int row = 0; ///< 0 for the globals, 1..3 for row parameters
        Key key = Chain;
        int step = 0; ///< 1..16 for steps, else 0
    };

    /** One row's parameters. `mode` is the row's direction and `event` its sound (the
        choices of directionNames() and eventNames()). */
    struct Row
    {
        juce::AudioParameterBool* on = nullptr;
        juce::AudioParameterBool* steps[16] {};
        juce::AudioParameterChoice* mode = nullptr;  ///< the direction, ID "rN_mode"
        juce::AudioParameterChoice* event = nullptr; ///< the sound, ID "rN_event"
        juce::AudioParameterInt* first = nullptr;
        juce::AudioParameterInt* last = nullptr;
        juce::AudioParameterInt* chan = nullptr;
        juce::AudioParameterInt* prog = nullptr;
        juce::AudioParameterInt* hits = nullptr;
        juce::AudioParameterInt* rot = nullptr;
    };

    /** Creates the parameters and hands them to `processor`, which owns them from then on. */
    explicit Parameters (juce::AudioProcessor& processor);

    juce::AudioParameterChoice* chain = nullptr;
    juce::AudioParameterInt* remoteCh = nullptr;
    juce::AudioParameterBool* autoSend = nullptr;
    Row rows[3];

    /** Every parameter in host order. */
    std::vector<Ref> refs;

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};

/** The plain value: the rounded Int value, the Choice index, or 1/0 for a Bool at or above 0.5. */
int plainValue (const Parameters::Ref& ref);
int plainValue (const juce::RangedAudioParameter* p);

/** Writes a plain value as a host gesture, only when it differs. Message thread. */
void setPlain (juce::RangedAudioParameter* p, int value);

/** Writes a plain value, clamped to the range, with host notification but no gesture
    (project restore, the per-user settings file). */
void setPlainNotifying (juce::RangedAudioParameter* p, int value);

/** The current plain value of every parameter, in host order. */
std::vector<int> plainValues (const Parameters& parameters);
} // namespace kiv
