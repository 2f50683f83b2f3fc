// What a row panel shows of the device: header, dials with their labels and the
// playhead, the overlay line; and the 33 ms refresh that repaints only what changed.

#include "ui/RowPanel.h"

#include "device/NameTables.h"
#include "core/Controller.h"
#include "device/Chain.h"
#include "device/StepWindow.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/RowPanelText.h"

#include <cmath>

namespace kiv::ui
{
namespace
{
int plain (const juce::RangedAudioParameter* p) { return kiv::plainValue (p); }

int plain (const juce::RangedAudioParameter& p) { return kiv::plainValue (&p); }

constexpr float dialStart = 3.926991f; // 5π/4: the dial's zero, down-left
constexpr float dialSweep = 4.712389f; // 3π/2
constexpr float dialY = 108.0f;
constexpr float headerRoom = 144.0f - 4.0f - 20.0f; // from the texts' x to the divider
} // namespace

juce::Rectangle<int> RowPanel::dialArea() const
{
    return juce::Rectangle<int>::leftTopRightBottom (148, 70, juce::jmin (getWidth(), 1128),
                                                     juce::jmin (getHeight(), 162));
}

juce::Rectangle<int> RowPanel::dialRect (int step) const
{
    // The value label may be 54 wide about the dial's centre; the playhead mark sits
    // above the ring, the label below it.
    const int cx = juce::roundToInt (padCentreX (step));
    return juce::Rectangle<int>::leftTopRightBottom (cx - 28, 70, cx + 28, 162).getIntersection (dialArea());
}

juce::Rectangle<int> RowPanel::headerArea() const
{
    return { 0, 0, juce::jmin (getWidth(), 140), juce::jmin (getHeight(), 110) };
}

bool RowPanel::isOn() const { return plain (params.on) != 0; }

int RowPanel::dimMask() const
{
    if (! isOn())
        return 0xFFFF;

    const auto window = kiv::stepWindow (plain (params.first), plain (params.last));
    int mask = 0;
    for (int k = 1; k <= 16; ++k)
        if (plain (params.steps[k - 1]) == 0 || ! window.contains (k))
            mask |= 1 << (k - 1);
    return mask;
}

int RowPanel::length() const { return kiv::stepWindow (plain (params.first), plain (params.last)).length(); }

namespace
{
/** What the overlay line is judged from: the row's parameters as they are now, and what
    one readout of the row says. */
OverlayFacts overlayFacts (int row, const Parameters::Row& params, const juce::AudioParameterChoice& chain,
                           const RowReadout& t)
{
    OverlayFacts f;
    f.row = row;
    f.direction = plain (params.mode);
    f.sound = plain (params.event);
    f.chan = plain (params.chan);
    f.chain = plain (chain);
    f.pushed = t.pushed;
    f.valueSeen = t.valueSeen;
    f.rowOn = plain (params.on) != 0;
    f.portMissing = t.portMissing;
    f.silent = t.silent;
    f.ownClock = t.ownClock;
    f.settingsIgnored = t.settingsIgnored;
    f.kivChannel = t.kivChannel;
    f.remoteChannel = t.remoteChannel;
    f.outputChosen = t.outputChosen;
    f.outputOpen = t.outputOpen;
    f.inputOpen = t.inputOpen;
    f.running = t.running;
    f.channelKind = t.channelKind;
    return f;
}
} // namespace

juce::String RowPanel::valueLabel (int step) const
{
    if (step < 1 || step > 16)
        return {};

    const auto& look = lastDials[(size_t) (step - 1)];
    return valueLabelFor (look.value, look.kind, look.data1, look.data2);
}

void RowPanel::refresh()
{
    const auto readout = remote.rowReadout (row);
    const bool on = isOn();
    const int playing = on ? readout.playhead : 0;

    if (playing != lastPlayhead)
    {
        for (int k = 1; k <= 16; ++k)
        {
            auto& pad = *pads[k - 1];
            const bool here = k == playing;
            if (pad.playhead != here)
            {
                pad.playhead = here;
                pad.repaint();
            }
        }
    }

    const int direction = plain (params.mode);
    const int sound = plain (params.event);
    const int chainIndex = plain (chain);
    const int chan = plain (params.chan);
    const int len = length();

    if (direction != lastMode)
    {
        const auto& help = kiv::modeHelp();
        modeBox.setTooltip (direction >= 0 && direction < (int) help.size() ? help[(size_t) direction] : "");
    }

    if (sound != lastEvent)
        eventBox.setTooltip (soundHelp (sound));

    // A chained row's direction is fixed to "Chain"; the menu still follows the value.
    modeBox.setEnabled (! kiv::inChain (chainIndex, row));
    // "Chain" does nothing for a row outside a chain: it is picked with the CHAIN buttons.
    if (chainIndex != lastChain)
        modeBox.setItemEnabled (kiv::ChainDirection + 1, kiv::inChain (chainIndex, row));

    const int mask = dimMask();
    const auto text = overlayFor (overlayFacts (row, params, chain, readout));

    // Only the dials whose look changed are painted again: the playhead moving repaints
    // two, a value arriving one. The overlay line lies across all of them.
    const bool overlayChanged = text != lastOverlay;
    if (overlayChanged)
        repaint (dialArea());
    for (int k = 0; k < 16; ++k)
    {
        const DialLook look { readout.value[(size_t) k],
                              readout.lastKind,
                              readout.data1[(size_t) k],
                              readout.data2[(size_t) k],
                              k + 1 == playing,
                              ((mask >> k) & 1) != 0,
                              ! readout.running && readout.value[(size_t) k] >= 0.0f };
        if (look != lastDials[(size_t) k])
        {
            if (! overlayChanged)
                repaint (dialRect (k + 1));
            lastDials[(size_t) k] = look;
        }
    }

    if (on != lastOn || mask != lastDimMask)
    {
        // Off says so on its own button; pads that won't play (an off row, or outside
        // START..END) fade like their dials, so they can't pass for playing pads.
        onButton.setButtonText (on ? "ON" : "OFF");
        for (int k = 1; k <= 16; ++k)
        {
            const bool plays = plain (params.steps[k - 1]) != 0;
            const bool fades = ! on || (plays && ((mask >> (k - 1)) & 1) != 0);
            pads[k - 1]->setAlpha (fades ? 0.4f : 1.0f);
        }
        modeBox.setAlpha (on ? 1.0f : 0.5f);
        eventBox.setAlpha (on ? 1.0f : 0.5f);
    }

    if (chainIndex != lastChain || chan != lastChan || len != lastLength)
        repaint (headerArea());

    lastPlayhead = playing;
    lastDimMask = mask;
    lastOn = on;
    lastOverlay = text;
    lastMode = direction;
    lastEvent = sound;
    lastChain = chainIndex;
    lastChan = chan;
    lastLength = len;
}

void RowPanel::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    const auto& r = params;

    juce::Path plate;
    plate.startNewSubPath (24.0f, 0.0f);
    plate.lineTo (1150.0f, 0.0f);
    plate.lineTo (1150.0f, h);
    plate.lineTo (0.0f, h);
    plate.lineTo (0.0f, 24.0f);
    plate.closeSubPath();
    paintPanel (g, plate, getPosition().toFloat());

    const int chan = plain (r.chan);

    g.setColour (white);
    g.setFont (mono (11.0f, true));
    textLine (g, rowTitle (plain (chain), row), 20, 34, juce::Justification::left, headerRoom);
    g.setFont (michroma (30.0f));
    textLine (g, juce::String (row).paddedLeft ('0', 2), 20, 72);
    g.setFont (mono (11.0f, true));
    textLine (g, channelLine (chan, length()), 20, 96, juce::Justification::left, headerRoom);

    vrule (g, 144.0f, 20.0f, 232.0f, 4.0f, 1.5f, 70.0f);

    g.setColour (white);
    g.setFont (mono (11.0f, true));
    textLine (g, "DIRECTION", 166, 26);
    textLine (g, "SOUND", 582, 26);

    // The dials as the last refresh recorded them: what it repainted is what is drawn.
    const auto arcStroke = juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto labelFont = mono (13.0f, true);

    for (int j = 1; j <= 16; ++j)
    {
        const auto& look = lastDials[(size_t) (j - 1)];
        const float cx = padCentreX (j);
        // Heard before the clock stopped, a value is drawn fainter: the knob may have
        // been turned since (the footer says so in words).
        const float b = (look.dim ? 0.35f : 1.0f) * (look.lastHeard ? 0.6f : 1.0f);
        const float v = look.value;
        const juce::Rectangle<float> ring (cx - 21.0f, 87.0f, 42.0f, 42.0f);

        g.setColour (white.withAlpha (b * 0.1f));
        g.fillEllipse (ring);
        g.setColour (white.withAlpha (b * 0.7f));
        g.drawEllipse (ring, 1.0f);

        if (v >= 0.0f)
        {
            const float a = dialStart + v * dialSweep;
            juce::Path arc;
            arc.addCentredArc (cx, dialY, 17.0f, 17.0f, 0.0f, dialStart, a, true);
            g.setColour (white.withAlpha (b));
            g.strokePath (arc, arcStroke);

            g.setColour ((look.playing ? orange : deep).withAlpha (b));
            g.drawLine (cx, dialY, cx + 20.0f * std::sin (a), dialY - 20.0f * std::cos (a), 2.0f);
        }

        g.setColour (white.withAlpha (b));
        g.setFont (labelFont);
        textLine (g, valueLabelFor (v, look.kind, look.data1, look.data2), juce::roundToInt (cx), 149,
                  juce::Justification::horizontallyCentred, 54.0f);

        if (look.playing)
        {
            g.setColour (orange);
            g.fillRect (cx - 8.0f, 78.0f, 16.0f, 3.0f);
        }
    }

    // Underlines of the START/END and MIDI CH/SOUND # cell pairs and the column divider.
    for (float y : { 84.0f, 160.0f })
    {
        rule (g, 1180.0f, y, 1366.0f, 1220.0f, 3.0f, 1.2f);
        rule (g, 1380.0f, y, 1566.0f, 1420.0f, 2.0f, 1.2f);
    }
    vrule (g, 1370.0f, 18.0f, 236.0f, 4.0f, 1.5f, 90.0f);

    const auto& text = lastOverlay;
    if (text.isNotEmpty())
    {
        g.setColour (deep.withAlpha ((juce::uint8) 0xE0));
        g.fillRect (160, 74, 960, 84);
        g.setColour (orange);
        g.fillRect (178, 111, 10, 10);
        g.setColour (white);
        const auto font = mono (13.0f, true);
        g.setFont (font);
        // Where the line, grown to stay legible in a small window, no longer fits, its
        // two halves go on two lines.
        constexpr float room = 1120.0f - 202.0f;
        const auto split = text.indexOf (" / ");
        if (split > 0 && lineWidth (font, text, devicePixelsPerUnit (g)) > room)
        {
            textLine (g, text.substring (0, split), 202, 108, juce::Justification::left, room);
            textLine (g, text.substring (split + 3), 202, 138, juce::Justification::left, room);
        }
        else
        {
            textLine (g, text, 202, 121, juce::Justification::left, room);
        }
    }
}
} // namespace kiv::ui
