/*
 * Holds the table of demo keys and the two ways it is read: a lookup by character or name, and the
 * help text. Both walk the same table, so a row added there is found and listed without further
 * changes here. Carrying a key out is left to the session.
 */
#include "DemoKeys.h"

namespace demo
{
const std::vector<DemoKey>& demoKeys()
{
    // Built on the first call and constant from then on, so the pointers findKey returns into it
    // stay valid for the rest of the run.
    static const std::vector<DemoKey> keys {
        { ' ', "play", "play / stop the host transport" },
        { '+', "faster", "tempo up by 5 BPM" },
        { '-', "slower", "tempo down by 5 BPM" },
        { 'w', "walk", "knob walk on / off" },
        { 'k', "knob", "turn one knob now" },
        { 'c', "own-clock", "the KIV on its own clock / back on the plug-in's clock" },
        { 'o', "power", "the KIV off / on" },
        { 'u', "unplug", "unplug / plug in the KIV's MIDI interface" },
        { 'p', "send-port", "the send port set to (none) / back to the KIV's" },
        { 'h', "daw-clock", "DAW SENDS CLOCK / PLUGIN SENDS CLOCK" },
        { 'n', "remote-channel", "the plug-in's REMOTE CHANNEL one lower / back" },
        { 'r', "kiv-channel",
          "the KIV on another remote channel, playing its own rows / back on the plug-in's, "
          "with everything sent again" },
        { 'd', "direction", "row 1's next direction: Forward, Backward, Bounce, Bounce without repeat" },
        { 'x', "keep-direction", "row 1's direction \"Keep KIV setting\" / back to the one before" },
        { 'e', "euclid", "row 1's next Euclidean pattern: 8, 5, 3 hits, then every step" },
        { 'j', "chain", "rows 1 and 2 chained / separate" },
        { 'v', "window", "row 2's window 1-16 / 5-12" },
        { 'i', "busy", "a busy machine: the plug-in's MIDI input thread held 20-60 ms every 1-2 s / not" },
    };
    return keys;
}

const DemoKey* findKey (const juce::String& keyOrName)
{
    // The table is in lower case, so "C" and "Own-Clock" are found too. An empty text matches no
    // row and gives null.
    const auto wanted = keyOrName.toLowerCase();
    for (const auto& k : demoKeys())
    {
        const bool byKey = wanted.length() == 1 && wanted[0] == k.key;
        if (byKey || wanted == k.name || (k.key == ' ' && wanted == "space"))
            return &k;
    }
    return nullptr;
}

juce::String keyHelp()
{
    juce::String text;
    // A bare space would be invisible in the list, so it is written as the word findKey also
    // accepts.
    for (const auto& k : demoKeys())
        text << "  " << (k.key == ' ' ? juce::String ("space") : juce::String::charToString (k.key)).paddedRight (' ', 7)
             << juce::String (k.name).paddedRight (' ', 16) << k.does << "\n";
    return text;
}
} // namespace demo
