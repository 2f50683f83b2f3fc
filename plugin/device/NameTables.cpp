/*
 * Supplies the display texts for a row's direction and for the kind of message it sends. An entry
 * is known by its position alone, so directionNames and modeHelp must keep the same order, and a
 * change to one needs the same change in the other. The two tables are built once and handed out
 * by reference, while eventNames puts together a new list on each call, using ccName for its
 * controller entries.
 */
#include "device/NameTables.h"

namespace kiv
{
const std::array<const char*, 14>& directionNames()
{
    // Built on the first call and kept until the program ends, so the reference stays good. An
    // entry too many does not compile, but one too few does: the later names move up and the last
    // pointer is null. The note-step entries 9 to 13 follow the order of 1 to 5, eight places on.
    static const std::array<const char*, 14> names {
        "Keep KIV setting",
        "Forward",
        "Backward",
        "Bounce",
        "Random",
        "Bounce (no repeat)",
        "Play once",
        "Chain",
        "Hold one step",
        "Note-step: Forward",
        "Note-step: Backward",
        "Note-step: Bounce",
        "Note-step: Random",
        "Note-step: Bounce (no repeat)",
    };
    return names;
}

const std::array<const char*, 14>& modeHelp()
{
    // The two bounces differ in length: over steps 1 to 4, Bounce plays 1 2 3 4 4 3 2 1, eight
    // steps or two Forward rounds, while the one without repeats plays 1 2 3 4 3 2, six steps, and
    // so slips against a row of four.
    static const std::array<const char*, 14> help {
        "Leaves the row's direction as set on the KIV.",
        "Plays from the start step to the end step, then loops.",
        "Plays from the end step down to the start step, then loops.",
        "Forward then backward. End steps play twice, so it stays in time with other rows.",
        "Jumps to a random step each time. The knob view can't follow it.",
        "Forward then backward, end steps once. Slowly drifts against the other rows.",
        "Plays through once, then waits until the sequencer restarts.",
        "Plays once, then hands over to the next chained row. Set by CHAIN at the top.",
        "Repeats a single step.",
        "Like Forward, but moves one step per note sent to the KIV on this row's channel.",
        "Like Backward, but moves one step per incoming note.",
        "Like Bounce, but moves one step per incoming note.",
        "Like Random, but moves one step per incoming note.",
        "Like Bounce (no repeat), but moves one step per incoming note.",
    };
    return help;
}

const char* ccName (int cc)
{
    switch (cc)
    {
        case 0: return "Bank select";
        case 1: return "Mod wheel";
        case 2: return "Breath";
        case 4: return "Foot pedal";
        case 5: return "Portamento time";
        case 6: return "Data entry";
        case 7: return "Volume";
        case 8: return "Balance";
        case 10: return "Pan";
        case 11: return "Expression";
        case 12: return "Effect 1";
        case 13: return "Effect 2";
        case 16: return "General 1";
        case 17: return "General 2";
        case 18: return "General 3";
        case 19: return "General 4";
        case 64: return "Sustain";
        case 65: return "Portamento on/off";
        case 66: return "Sostenuto";
        case 67: return "Soft pedal";
        case 68: return "Legato";
        case 69: return "Hold 2";
        case 70: return "Sound variation";
        case 71: return "Resonance";
        case 72: return "Release";
        case 73: return "Attack";
        case 74: return "Filter cutoff";
        case 84: return "Portamento ctrl";
        // Empty rather than null, because eventNames makes a std::string of the result, which a
        // null pointer must not reach.
        default: return "";
    }
}

std::vector<std::string> eventNames()
{
    std::vector<std::string> names;
    // The fixed entries take 17 places, which leaves room for 32 controllers; a longer list would
    // still work, at the cost of another allocation.
    names.reserve (49);
    names.emplace_back ("Keep KIV setting");

    for (int m = 1; m <= 5; ++m)
        names.push_back ("Notes, " + std::to_string (m) + " oct");

    // These take positions 6 to 10, five after the plain note entry with the same number of
    // octaves.
    for (int m = 1; m <= 5; ++m)
        names.push_back ("Notes, " + std::to_string (m) + " oct, transposable");

    names.emplace_back ("Pitch bend, up + down");
    names.emplace_back ("Pitch bend, up only");
    names.emplace_back ("Pitch bend, down only");
    names.emplace_back ("Program change");
    names.emplace_back ("Picks row 1's MIDI channel");
    names.emplace_back ("Transposes row 1");

    // Controllers start at position 17 in the order ccList gives them, so reordering that list
    // changes which entry a position means.
    for (int cc : ccList())
    {
        std::string text = "CC " + std::to_string (cc);
        const std::string name = ccName (cc);

        // A controller without a name keeps just its number: 3 gives "CC 3", while 74 gives "CC 74
        // Filter cutoff".
        if (! name.empty())
            text += "  " + name;

        names.push_back (std::move (text));
    }

    return names;
}
} // namespace kiv
