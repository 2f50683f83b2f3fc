// Chaining and the Euclidean generator rewrite row parameters on the user's behalf.
// Every write is an ordinary host gesture made only where the value differs, so the
// host records it and the sync engine sends it like any user change.

#include "core/PluginProcessor.h"

void KIVRemoteProcessor::chainChanged()
{
    std::array<kiv::ChainRowSettings, 3> current;
    for (size_t i = 0; i < 3; ++i)
        current[i] = { rows[i].mode->getIndex(), rows[i].chan->get(), rows[i].event->getIndex() };

    const auto next = kiv::chainReaction (chain->getIndex(), current, beforeChain);

    // Modes first, then each row's channel and sound, in row order.
    for (size_t i = 0; i < 3; ++i)
        setPlain (rows[i].mode, next[i].mode);

    for (size_t i = 0; i < 3; ++i)
    {
        setPlain (rows[i].chan, next[i].chan);
        setPlain (rows[i].event, next[i].event);
    }
}

void KIVRemoteProcessor::copyFromLeader (const char* what)
{
    const auto& list = kiv::chainRows (chain->getIndex());
    if (list.empty())
        return;

    const bool isEvent = juce::String (what) == "event";
    auto paramOf = [this, isEvent] (int row) -> juce::RangedAudioParameter* {
        return isEvent ? static_cast<juce::RangedAudioParameter*> (rows[row - 1].event)
                       : static_cast<juce::RangedAudioParameter*> (rows[row - 1].chan);
    };

    const int v = plainValue (paramOf (list.front()));
    if (v < 1)
        return;

    for (size_t i = 1; i < list.size(); ++i)
        setPlain (paramOf (list[i]), v);
}

void KIVRemoteProcessor::applyEuclid (int row)
{
    if (row < 1 || row > 3)
        return;

    const auto& r = rows[row - 1];
    const auto pattern = kiv::euclidPattern (r.hits->get(), r.rot->get(), r.first->get(), r.last->get());
    if (! pattern.active)
        return;

    for (int s = pattern.lo; s <= pattern.hi; ++s)
        setPlain (r.steps[s - 1], pattern.on[(size_t) (s - pattern.lo)] ? 1 : 0);
}
