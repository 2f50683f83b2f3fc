// Chaining and the Euclidean generator rewrite row parameters on the user's behalf.
// Every write is an ordinary host gesture made only where the value differs, so the
// host records it and the sync engine sends it like any user change.

#include "core/SyncEngine.h"

namespace kiv
{
void SyncEngine::chainChanged()
{
    auto& rows = params.rows;
    std::array<ChainRowSettings, 3> current;
    for (size_t i = 0; i < 3; ++i)
        current[i] = { rows[i].mode->getIndex(), rows[i].chan->get(), rows[i].event->getIndex() };

    const auto next = chainReaction (params.chain->getIndex(), current, before);

    // Modes first, then each row's channel and sound, in row order.
    for (size_t i = 0; i < 3; ++i)
        setPlain (rows[i].mode, next[i].direction);

    for (size_t i = 0; i < 3; ++i)
    {
        setPlain (rows[i].chan, next[i].chan);
        setPlain (rows[i].event, next[i].sound);
    }
}

void SyncEngine::copyFromLeader (Parameters::Key what)
{
    const auto& list = chainRows (params.chain->getIndex());
    if (list.empty() || (what != Parameters::Event && what != Parameters::Chan))
        return;

    auto paramOf = [this, what] (int row) -> juce::RangedAudioParameter* {
        auto& r = params.rows[row - 1];
        return what == Parameters::Event ? static_cast<juce::RangedAudioParameter*> (r.event)
                                         : static_cast<juce::RangedAudioParameter*> (r.chan);
    };

    const int v = plainValue (paramOf (list.front()));
    if (v < 1)
        return;

    for (size_t i = 1; i < list.size(); ++i)
        setPlain (paramOf (list[i]), v);
}

void SyncEngine::applyEuclid (int row)
{
    if (row < 1 || row > 3)
        return;

    const auto& r = params.rows[row - 1];
    const auto pattern = euclidPattern (r.hits->get(), r.rot->get(), r.first->get(), r.last->get());
    if (! pattern.active)
        return;

    for (int s = pattern.lo; s <= pattern.hi; ++s)
        setPlain (r.steps[s - 1], pattern.on[(size_t) (s - pattern.lo)] ? 1 : 0);
}
} // namespace kiv
