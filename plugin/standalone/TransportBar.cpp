/*
 * Shows and drives a transport it holds by reference, so that transport must outlive the bar.
 * Clicks and tempo edits go to the transport, and refresh() reads its state back, so the buttons
 * show what the transport reports rather than what was clicked. The timer runs the same refresh()
 * to pick up changes made elsewhere. The last tempo and status shown are kept to tell whether
 * anything needs repainting.
 */
#include "standalone/TransportBar.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Look.h"
#include "ui/Painters.h"

#include <cmath>

namespace kiv::standalone
{
namespace
{
constexpr int refreshMs = 50;
constexpr int statusX = 1060;

// The margin is half of the one decimal shown: 120.04 counts as whole, as it would only read
// "120.0".
bool whole (double bpm) { return std::abs (bpm - std::round (bpm)) < 0.05; }
} // namespace

// The peer count matters only with Link on: one peer reads "1 OTHER APP", none "0 OTHER APPS".
juce::String transportStatus (TransportPlanner::Mode mode, bool linkOn, int peers)
{
    juce::String line = mode == TransportPlanner::Mode::Playing ? "PLAYING"
                      : mode == TransportPlanner::Mode::Armed  ? "STARTS ON THE NEXT BAR"
                                                               : "STOPPED";
    if (linkOn)
        line << "   /   LINK  " << peers << (peers == 1 ? " OTHER APP" : " OTHER APPS");
    return line;
}

TransportBar::TransportBar (OwnTransport& transportToShow) : transport (transportToShow)
{
    for (auto* b : { &playButton, &tapButton, &linkButton, &syncButton })
    {
        addAndMakeVisible (*b);
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
    }
    addAndMakeVisible (tempoCell);

    ui::setKind (playButton, ui::toggle);
    ui::setKind (tapButton, ui::plain);
    ui::setKind (linkButton, ui::toggle);
    ui::setKind (syncButton, ui::toggle);

    playButton.setTooltip ("Starts and stops the KIV's clock (space bar). With Link, the KIV starts on the next bar.");
    tapButton.setTooltip ("Tap the beat (T key): from the second tap on, the tempo follows your taps.");
    linkButton.setTooltip ("Ableton Link: share the tempo and the bar with the Link apps on your network.");
    syncButton.setTooltip ("With Link: the Link apps that sync start and stop start and stop the KIV too.");
    tempoCell.setTooltip ("The KIV's tempo. With Link it is the session's: changing it changes every app's.");

    playButton.onClick = [this] {
        transport.togglePlaying();
        refresh();
    };
    // No refresh here: a tempo changed by the tap shows at the next timer tick.
    tapButton.onClick = [this] { transport.tap (juce::Time::getMillisecondCounterHiRes()); };
    linkButton.onClick = [this] {
        transport.setLinkEnabled (! transport.linkEnabled());
        refresh();
        if (onSettingsChanged)
            onSettingsChanged();
    };
    syncButton.onClick = [this] {
        transport.setStartStopSync (! transport.startStopSync());
        refresh();
        if (onSettingsChanged)
            onSettingsChanged();
    };

    // At 97.3 the cell's value is 97 and reads "97.3"; a step up to 98 no longer matches and reads
    // "98".
    tempoCell.format = [this] (int v) {
        // A session tempo between whole numbers (another Link app's) is shown as it is.
        return v == (int) std::lround (shownTempo) && ! whole (shownTempo) ? juce::String (shownTempo, 1)
                                                                          : juce::String (v);
    };
    tempoCell.onChange = [this] (int v) {
        transport.setTempo (v);
        shownTempo = v;
        if (onSettingsChanged)
            onSettingsChanged();
    };

    // Fills the controls before the first paint; shownTempo starts at -1, which no real tempo
    // equals, so the tempo is taken over too.
    refresh();
    startTimer (refreshMs);
}

TransportBar::~TransportBar() { stopTimer(); }

void TransportBar::refresh()
{
    const bool going = transport.playingOrArmed();
    playButton.setButtonText (going ? "STOP" : "PLAY");
    playButton.setToggleState (going, juce::dontSendNotification);
    linkButton.setToggleState (transport.linkEnabled(), juce::dontSendNotification);
    syncButton.setToggleState (transport.startStopSync(), juce::dontSendNotification);
    syncButton.setEnabled (transport.linkEnabled());
    syncButton.setAlpha (transport.linkEnabled() ? 1.0f : 0.5f);

    const double tempo = transport.tempo();
    // During a drag the cell belongs to the user. shownTempo stays as it is meanwhile, so a
    // differing tempo is still noticed at the first refresh after the mouse is released.
    if (tempo != shownTempo && ! tempoCell.dragging)
    {
        shownTempo = tempo;
        tempoCell.value = (int) std::lround (tempo);
        tempoCell.repaint();
    }

    const auto status = transportStatus (transport.mode(), transport.linkEnabled(), transport.linkPeers());
    if (status != shownStatus)
    {
        shownStatus = status;
        // Only the status strip, from 4 units left of the text to the right edge: x 1056, 544
        // wide.
        repaint (juce::Rectangle<int> (statusX - 4, 0, designW - statusX + 4, designH));
    }
}

void TransportBar::resized()
{
    playButton.setBounds (40, 31, 124, 34);
    tapButton.setBounds (170, 31, 76, 34);
    tempoCell.setBounds (276, 2, 186, 70);
    linkButton.setBounds (520, 31, 100, 34);
    syncButton.setBounds (626, 31, 190, 34);
}

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (ui::deep);

    // The captions share their x with PLAY (40) and LINK (520) in resized(), so they must move
    // together.
    const auto caption = [&g] (const char* name, int x) {
        g.setColour (ui::white);
        juce::Path up;
        up.addTriangle ((float) x, 22.0f, (float) x + 7.0f, 22.0f, (float) x + 3.5f, 22.0f - 5.95f);
        g.fillPath (up);
        ui::textLine (g, name, x + 12, 22);
    };
    g.setFont (ui::mono (11.0f, true));
    caption ("TRANSPORT", 40);
    caption ("ABLETON LINK", 520);

    g.setColour (ui::white);
    g.setFont (ui::mono (12.0f, true));
    // The text gets 1600 - 1060 - 40 = 500 units, which leaves the same margin of 40 at the right
    // as PLAY has at the left.
    ui::textLine (g, shownStatus, statusX, 53, juce::Justification::left, (float) (designW - statusX - 40));

    g.setColour (ui::orange);
    g.fillRect (0, designH - 3, designW, 3);
}
} // namespace kiv::standalone
