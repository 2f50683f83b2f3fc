/*
 * Maps each device name to the instance holding it, under one mutex; names given back raise a
 * counter that is read without the lock.
 */
#include "midi/OutputClaims.h"

namespace kiv
{
OutputClaims& OutputClaims::get()
{
    // Every instance of the plug-in in this process links this one object.
    static OutputClaims claims;
    return claims;
}

bool OutputClaims::claim (const juce::String& name, const void* owner)
{
    const std::lock_guard<std::mutex> l (lock);
    // emplace leaves an existing entry alone, so a refused claim changes nothing and an owner
    // reopening its own port still gets true.
    const auto [at, added] = owners.emplace (name, owner);
    return added || at->second == owner;
}

void OutputClaims::keepOnly (const void* owner, const juce::String& name)
{
    const std::lock_guard<std::mutex> l (lock);
    for (auto it = owners.begin(); it != owners.end();)
    {
        if (it->second == owner && it->first != name)
        {
            it = owners.erase (it);
            // Raised after the erase: whoever sees the new count and then claims finds the name
            // already free.
            releases.fetch_add (1, std::memory_order_release);
        }
        else
        {
            it = std::next (it);
        }
    }
}

} // namespace kiv
