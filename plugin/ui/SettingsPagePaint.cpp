// What the settings page draws: its panel, captions, the setup checklist and the hints.

#include "ui/SettingsPage.h"

#include "core/Controller.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/Version.h"

#include <iterator>
#include <vector>

namespace kiv::ui
{
namespace
{
// A hint takes its words either from text or from hostText, and hostText wins when it is set. The
// baseline is the text's y on the page.
struct Hint
{
    int baseline;
    bool square;
    const char* text;
    std::string kiv::HostTexts::*hostText = nullptr; ///< instead of text: the host's own advice
};

// The first two lines (where the host's own clock output is switched) follow the clock
// source; the second carries on from the first, so it has no square of its own.
const Hint pluginClockHints[] = {
    { 462, true, nullptr, &kiv::HostTexts::syncHint },
    { 490, false, "With it on, the KIV gets two clocks and runs at double speed." },
};
// Uses the same baselines as the plug-in clock's table, so one set replaces the other in place and
// stays inside hintsArea, the part showClockSource repaints.
const Hint hostClockHints[] = {
    { 462, true, nullptr, &kiv::HostTexts::syncOnHint },
    { 490, false, nullptr, &kiv::HostTexts::hostClockNote },
};
// Spaced 44 pixels apart; the next step after 666 is 710, where paint puts the clock priority
// line.
const Hint hints[] = {
    { 534, true, "On the KIV, turn the tempo past the maximum until it shows EtC." },
    { 578, true, nullptr, &kiv::HostTexts::routingHint },
    { 622, true, nullptr, &kiv::HostTexts::offsetHint },
    { 666, true, nullptr, &kiv::HostTexts::rememberedHint },
};

juce::String hintText (const Hint& hint, const kiv::HostTexts& host)
{
    // The pointer to member names a field of HostTexts, and `.*` reads it from the host passed in,
    // so the tables can be constants while the words depend on the host.
    return hint.hostText != nullptr ? juce::String (host.*hint.hostText) : juce::String (hint.text);
}

// Indexed together with the lines array in paint, so both need the same order.
const char* const stepTitles[] = { "1   SEND PORT", "2   LISTEN PORT", "3   THE KIV ANSWERS",
                                   "4   THE KIV FOLLOWS THE CLOCK" };

void text (juce::Graphics& g, const juce::String& s, int x, int y) { textLine (g, s, x, y); }
} // namespace

void SettingsPage::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Runs clockwise from (24, 0) to (0, 24); closing the path draws the slanted top left corner.
    juce::Path outline;
    outline.startNewSubPath (24.0f, 0.0f);
    outline.lineTo (w, 0.0f);
    outline.lineTo (w, h);
    outline.lineTo (0.0f, h);
    outline.lineTo (0.0f, 24.0f);
    outline.closeSubPath();
    paintPanel (g, outline, getPosition().toFloat());

    g.setColour (white);
    g.setFont (michroma (22.0f));
    text (g, "SETTINGS", 40, 60);

    g.setFont (mono (11.0f, true));
    text (g, "SEND TO THE KIV  /  THE PORT WIRED TO THE KIV'S MIDI IN", 40, 120);
    text (g, "LISTEN TO THE KIV  /  THE PORT WIRED TO THE KIV'S MIDI OUT", 40, 206);
    // Empty until RESCAN is pressed. Text and baseline lie inside rescanNoteArea, the only part
    // the button repaints for it.
    text (g, rescanNote, 936, 153);
    text (g, "CLOCK", 40, 300);
    text (g, "CABLES", 1200, 300);

    rule (g, 780.0f, 352.0f, 966.0f, 820.0f, 3.0f, 1.2f);
    rule (g, 980.0f, 352.0f, 1166.0f, 1020.0f, 2.0f, 1.2f);

    g.setColour (white);
    g.setFont (mono (11.0f, true));
    text (g, "SETUP CHECK", 40, 420);

    const kiv::SetupLine* lines[] = { &shownCheck.sendPort, &shownCheck.listenPort, &shownCheck.answers,
                                      &shownCheck.followsClock };
    for (int i = 0; i < 4; ++i)
    {
        const auto& line = *lines[i];
        // The steps start at 448, 518, 588 and 658, which leaves the last text at 698 above the
        // rule at 728.
        const int y = 448 + 70 * i;
        // An alpha of 153 out of 255 is 60 percent, used for the light's colour as well as for the
        // title and the text.
        const auto c = line.dim ? white.withAlpha ((juce::uint8) 153) : white;

        paintLight (g, { 40.0f, (float) y, 13.0f, 13.0f }, line.light, c, true);
        g.setColour (c);
        g.setFont (mono (13.0f, true));
        text (g, stepTitles[i], 70, y + 12);
        g.setFont (chakra (18.0f));
        text (g, juce::String::fromUTF8 (line.text.c_str()), 108, y + 40);
    }

    rule (g, 40.0f, 728.0f, 740.0f, 80.0f, 3.0f, 1.2f);

    g.setColour (white);
    g.setFont (mono (11.0f, true));
    text (g, "GOOD TO KNOW", 800, 420);

    g.setFont (chakra (18.0f));
    const bool pluginClock = remote.clockSource() == kiv::ClockSource::Plugin;
    // Both tables must have the same number of entries: the conditional yields an array that
    // std::begin and std::end can take only while the two types are equal. The hints are copied,
    // with the ones that depend on the clock source first.
    std::vector<Hint> shown (std::begin (pluginClock ? pluginClockHints : hostClockHints),
                             std::end (pluginClock ? pluginClockHints : hostClockHints));
    shown.insert (shown.end(), std::begin (hints), std::end (hints));
    for (const auto& hint : shown)
    {
        if (hint.square)
        {
            g.setColour (orange);
            // The square sits beside the letters, from 11 to 4 pixels above the baseline: 451 to
            // 458 for the hint at 462. A hint that carries on from the one before it gets none.
            g.fillRect (800, hint.baseline - 11, 7, 7);
        }
        // Set for each hint again, since the square leaves the colour at orange.
        g.setColour (white);
        text (g, hintText (hint, remote.hostTexts()), 820, hint.baseline);
    }

    // Under the hints: whether the clock thread got real-time scheduling.
    {
        // Uses the priority stored by refresh, which also requests the repaint when it changes;
        // orange marks anything but real-time.
        g.setColour (shownClock == kiv::ClockPriority::realtime ? white : orange);
        g.fillRect (800, 710 - 11, 7, 7);
        g.setColour (white);
        text (g, clockPriorityText (shownClock), 820, 710);
    }

    rule (g, 800.0f, 728.0f, 1528.0f, 840.0f, 2.0f, 1.2f);

    // Under the rule: the per-user file was refused, so these are not the stored settings.
    if (remote.storedDefaultsRefused())
    {
        g.setColour (orange);
        g.fillRect (800, 756 - 11, 7, 7);
        g.setColour (white);
        g.setFont (chakra (18.0f));
        text (g, storedSettingsRefusedText, 820, 756);
    }

    // 0xCC is 204 of 255, so the version line is drawn at 80 percent.
    g.setColour (white.withAlpha ((juce::uint8) 0xCC));
    g.setFont (mono (10.0f, false));
    // The first part is made a juce::String because two plain character pointers cannot be joined
    // with +.
    text (g, juce::String ("KIV REMOTE  ") + versionText, 40, 756);
}
} // namespace kiv::ui
