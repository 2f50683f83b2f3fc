/*
 * Declares the plug-in's parameters to the host and translates between their normalised values and
 * plain whole numbers. The constructor builds one global group and three row groups, and a small
 * builder records each parameter in `refs` as it joins its group. That table then drives the
 * reading side: `plainValues` walks it and `plainValue` picks the conversion by the recorded kind.
 * Writing goes the other way through `setPlainNotifying`, which clamps and notifies, while
 * `setPlain` adds the change gesture and skips values already in place.
 */
#include "core/Parameters.h"
#include "core/ParseNumber.h"

#include "device/NameTables.h"
#include "device/RemoteChannel.h"

namespace kiv
{
namespace
{
// The position in this list is the value the choice parameter holds, so reordering the names
// changes what a stored or automated index selects.
juce::StringArray directionChoices()
{
    juce::StringArray list;
    for (auto* text : directionNames())
        list.add (text);
    return list;
}

// The names are decoded explicitly as UTF-8, since a plain `const char*` conversion in JUCE
// expects ASCII.
juce::StringArray soundChoices()
{
    juce::StringArray list;
    for (auto& text : eventNames())
        list.add (juce::String::fromUTF8 (text.c_str()));
    return list;
}

// A host may hand a parameter the text its user typed into a value field. JUCE's own
// reading of it wraps a long number round ("4294967297" reads as 1) and overflows on the
// lowest int, so it is read as stored text is; the range then limits it as before.
juce::AudioParameterIntAttributes intFromText()
{
    return juce::AudioParameterIntAttributes().withValueFromStringFunction (
        [] (const juce::String& text) { return parseLeadingInt (text); });
}

// Words are matched whole and without regard to case, so "Yes" gives true. Other text is read as a
// number, where anything but zero is on: "3" gives true and "0" false.
juce::AudioParameterBoolAttributes boolFromText()
{
    return juce::AudioParameterBoolAttributes().withValueFromStringFunction ([] (const juce::String& text) {
        const auto word = text.toLowerCase();
        if (word == "on" || word == "yes" || word == "true")
            return true;
        if (word == "off" || word == "no" || word == "false")
            return false;
        return parseLeadingInt (text) != 0;
    });
}

// Whatever is neither bool nor choice counts as Int, and so does null, because a `dynamic_cast` of
// null yields null.
ParameterKind kindOf (const juce::RangedAudioParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return ParameterKind::Bool;
    if (dynamic_cast<const juce::AudioParameterChoice*> (p) != nullptr)
        return ParameterKind::Choice;
    return ParameterKind::Int;
}

/** Keeps the refs table in the order the parameters are added to their groups, which
    is the host order. */
struct Builder
{
    std::vector<Parameters::Ref>& refs;
    juce::AudioProcessorParameterGroup& group;

    template <typename P>
    P* add (std::unique_ptr<P> p, int row, Parameters::Key key, int step = 0)
    {
        // The raw pointer is taken before the move, as `p` is empty afterwards. The group owns the
        // parameter; `refs` and the caller only borrow it.
        auto* raw = p.get();
        refs.push_back ({ raw, kindOf (raw), row, key, step });
        group.addChild (std::move (p));
        return raw;
    }
};
} // namespace

// Order matters here, as it fixes both the host order and the index in `refs`. Three global
// entries come first, then 25 for each row: the switch, 16 steps and eight settings. Step 5 of row
// 2 is therefore at 3 + 25 + 5 = 33.
Parameters::Parameters (juce::AudioProcessor& processor)
{
    using juce::ParameterID;
    const auto directions = directionChoices();
    const auto sounds = soundChoices();

    auto global = std::make_unique<juce::AudioProcessorParameterGroup> ("global", "Global", " | ");
    {
        Builder b { refs, *global };
        chain = b.add (std::make_unique<juce::AudioParameterChoice> (
                           ParameterID { "chain", 1 }, "Chain",
                           juce::StringArray { "Separate", "Chain 1>2", "Chain 2>3", "Chain all" }, 0),
                       0, Chain);
        remoteCh =
            b.add (std::make_unique<juce::AudioParameterInt> (ParameterID { "remote_ch", 1 }, "Remote channel",
                                                              minRemoteChannel, maxRemoteChannel, defaultRemoteChannel,
                                                              intFromText()),
                   0, RemoteCh);
        autoSend = b.add (std::make_unique<juce::AudioParameterBool> (ParameterID { "autosend", 1 }, "Auto-send", true,
                                                                     boolFromText()),
                          0, AutoSend);
    }
    // Handed over only once filled, because JUCE collects the group's parameters at this call.
    processor.addParameterGroup (std::move (global));

    for (int n = 1; n <= 3; ++n)
    {
        auto& row = rows[n - 1];
        // The prefix keeps the IDs of the three rows apart, as in "r2_s5". Hosts and saved states
        // find parameters by ID, so these strings must stay stable.
        const auto id = "r" + juce::String (n) + "_";
        const auto name = "Row " + juce::String (n) + " ";

        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("row" + juce::String (n),
                                                                           "Row " + juce::String (n), " | ");
        Builder b { refs, *group };

        auto makeInt = [&] (const char* suffix, const char* label, int lo, int hi, int def) {
            return std::make_unique<juce::AudioParameterInt> (ParameterID { id + suffix, 1 }, name + label, lo, hi,
                                                              def, intFromText());
        };

        row.on =
            b.add (std::make_unique<juce::AudioParameterBool> (ParameterID { id + "on", 1 }, name + "on", true,
                                                                boolFromText()), n, On);
        // `k` counts from 1 in the ID, the label and the ref, but from 0 in the `steps` array.
        for (int k = 1; k <= 16; ++k)
            row.steps[k - 1] =
                b.add (std::make_unique<juce::AudioParameterBool> (ParameterID { id + "s" + juce::String (k), 1 },
                                                                   name + "step " + juce::String (k), true,
                                                                   boolFromText()),
                       n, Step, k);

        row.mode = b.add (std::make_unique<juce::AudioParameterChoice> (ParameterID { id + "mode", 1 },
                                                                             name + "direction", directions, 1),
                               n, Mode);
        row.event = b.add (
            std::make_unique<juce::AudioParameterChoice> (ParameterID { id + "event", 1 }, name + "sound", sounds, 1),
            n, Event);
        row.first = b.add (makeInt ("first", "start step", 1, 16, 1), n, First);
        row.last = b.add (makeInt ("last", "end step", 1, 16, 16), n, Last);
        // The default follows the row number, so rows 1 to 3 begin on channels 1 to 3.
        row.chan = b.add (makeInt ("chan", "MIDI channel", 0, 16, n), n, Chan);
        row.prog = b.add (makeInt ("prog", "synth sound", 0, 128, 0), n, Prog);
        row.hits = b.add (makeInt ("hits", "euclid hits", 0, 16, 0), n, Hits);
        row.rot = b.add (makeInt ("rot", "euclid rotate", 0, 15, 0), n, Rot);

        processor.addParameterGroup (std::move (group));
    }
}

// Uses the kind stored in the ref, which spares a `dynamic_cast` per read when the whole table is
// walked. A null parameter reads as 0.
int plainValue (const Parameters::Ref& ref)
{
    if (ref.param == nullptr)
        return 0;
    switch (ref.kind)
    {
        case ParameterKind::Bool: return ref.param->getValue() >= 0.5f ? 1 : 0;
        case ParameterKind::Choice: return static_cast<juce::AudioParameterChoice*> (ref.param)->getIndex();
        case ParameterKind::Int: break;
    }
    // Rounded, since the float conversion can land a hair below the whole number. For a range of 1
    // to 16, a normalised 0.2 gives 1 + 0.2 * 15 = 4.
    return juce::roundToInt (ref.param->convertFrom0to1 (ref.param->getValue()));
}

int plainValue (const juce::RangedAudioParameter* p)
{
    // The `const_cast` only satisfies the ref's pointer type; the parameter is read, not changed.
    return plainValue (Parameters::Ref { const_cast<juce::RangedAudioParameter*> (p), kindOf (p) });
}

// Opens no gesture, so a caller can wrap several changes in one of its own. Values outside the
// range are clamped: 200 for a range of 0 to 128 becomes 128.
void setPlainNotifying (juce::RangedAudioParameter* p, int value)
{
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    const auto clamped = juce::jlimit (range.start, range.end, static_cast<float> (value));
    p->setValueNotifyingHost (p->convertTo0to1 (clamped));
}

// An unchanged value returns before the gesture opens, so the host sees no empty edit. Otherwise
// begin and end must stay paired around the change.
void setPlain (juce::RangedAudioParameter* p, int value)
{
    if (p == nullptr || plainValue (p) == value)
        return;
    p->beginChangeGesture();
    setPlainNotifying (p, value);
    p->endChangeGesture();
}

// Element `i` belongs to `refs[i]`, so two results can be compared index by index.
std::vector<int> plainValues (const Parameters& parameters)
{
    std::vector<int> values;
    values.reserve (parameters.refs.size());
    for (const auto& ref : parameters.refs)
        values.push_back (plainValue (ref));
    return values;
}
} // namespace kiv
