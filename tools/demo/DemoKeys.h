#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace demo
{
/** One thing a musician does in the demo window, by a key, and by name on the command
    line (`--at SECONDS:KEY` takes either). The one list of them: the window's keys, the
    options, the usage text and the README are read from it; the session carries each
    out (DemoSession::pressKey). A new key is one row here and one case there. */
struct DemoKey
{
    juce::juce_wchar key; ///< as typed, lower case; ' ' for the space bar
    const char* name;     ///< for --at: a word, lower case
    const char* does;     ///< what it does, for the usage text
};

/** Every key, in the order the usage text lists them. Quitting (q, Esc) is the window's
    own and not in it: a timed quit would end a run nothing looks at. */
const std::vector<DemoKey>& demoKeys();

/** The key a typed character or a name stands for ("space", "c", "own-clock"), or
    null. Letters count in either case. */
const DemoKey* findKey (const juce::String& keyOrName);

/** The keys as the usage text lists them, one a line. */
juce::String keyHelp();
} // namespace demo
