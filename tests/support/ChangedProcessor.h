#pragma once

#include "core/PluginProcessor.h"
#include "device/DeviceFacts.h"

namespace kiv::test
{
/** Moves every kind of setting a project keeps away from its default: every parameter
    (switches alternate, the rest go to their top or one below it), chain records of each
    form (a leader's direction alone, a record from before directions were kept, a full
    one), the clock source, an offset a float cannot hold exactly, the window's widths,
    and port names that need escaping. The project block tests and the fuzz seeds use it. */
inline void changeEverything (KIVRemoteProcessor& p)
{
    for (auto& ref : p.parameters().refs)
    {
        const auto& range = ref.param->getNormalisableRange();
        const int v = ref.kind == ParameterKind::Bool ? (ref.step % 2) : (int) range.end - (ref.step > 0 ? 0 : 1);
        setPlainNotifying (ref.param, v);
    }
    p.engine().beforeChain()[0] = { false, 0, 0, Bounce }; // a leader keeps only its direction
    p.engine().beforeChain()[1] = { true, 16, 0 };         // a record from before directions were kept
    p.engine().beforeChain()[2] = { true, 3, 48, KeepDirection };
    p.clockSettings().source = kiv::ClockSource::Host;
    p.clockSettings().offsetMs = 33.3f;
    p.controller().window().width = 1500;
    p.controller().window().widthBeforeFit = 1200;
    p.engine().portWatch().choose (juce::String::fromUTF8 ("KIV \"Out\" <1> & Caf\xc3\xa9 \xe2\x9c\x93"),
                                   "In\tport\nline 2");
    p.engine().publishExtras(); // what a save finds
}
} // namespace kiv::test
