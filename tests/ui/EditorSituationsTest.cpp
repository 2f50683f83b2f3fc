// The editor in situations a musician meets around the device rather than on it: a
// second instance waiting for the port, a clock thread the system would not make
// real-time, an offline bounce, AUTO-SEND off, the port lists open, the tooltips of a pad
// and a value cell, and what the keyboard does. Each picture is written under the build
// folder and checked where it carries its meaning.

#include "EditorStatesFixture.h"
#include "support/FakePlayHead.h"
#include "support/LinkPeek.h"

#include "ui/Colours.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::test;

namespace
{
class EditorSituations : public EditorStates
{};

TEST_F (EditorSituations, ASecondInstanceWaitsItsTurnForThePort)
{
    // The first instance in this process has the KIV's output already.
    KIVRemoteProcessor first;
    first.engine().portWatch().chooseOutput ("KIV Link Out");
    first.link().openOutput ("KIV Link Out");
    ASSERT_TRUE (first.link().status().outputOpen);

    connect();
    open();
    const auto img = render ("footer-second-instance");
    EXPECT_EQ (face().footer().alert, "ANOTHER KIV REMOTE SENDS TO KIV LINK OUT.  THIS ONE WAITS ITS TURN");
    EXPECT_TRUE (near (at (img, 1200, 922), ui::deep)) << "the alarm's dark footer";

    // The first one goes: the second takes the port over at its next try, and the alarm goes.
    first.link().closeOutput();
    proc.link().openOutput (proc.controller().chosenOutput());
    face().refresh (juce::Time::getMillisecondCounterHiRes());
    EXPECT_TRUE (face().footer().alert.isEmpty()) << face().footer().alert;
}

TEST_F (EditorSituations, TheSettingsPageSaysWhenTheClockIsNotRealTime)
{
    connect();
    LinkProbe::holdClockThread (proc.link()); // so that it cannot tell its own story after ours
    LinkProbe::setClockPriority (proc.link(), ClockPriority::normal);
    open();
    face().toggleSettings();
    const auto img = render ("settings-clock-not-real-time");
    EXPECT_EQ (EditorProbe::shownClock (settingsPage()), ClockPriority::normal);
    // Its square is orange like a hint's; the real-time line's is white.
    const juce::Rectangle<float> square { 16 + 800.0f, 128 + 699.0f, 7.0f, 7.0f };
    EXPECT_GT (count (img, square, ui::orange, 30), 10);

    LinkProbe::setClockPriority (proc.link(), ClockPriority::realtime);
    const auto realtime = render ("settings-clock-real-time");
    EXPECT_EQ (EditorProbe::shownClock (settingsPage()), ClockPriority::realtime);
    EXPECT_EQ (count (realtime, square, ui::orange, 30), 0);
    EXPECT_GT (count (realtime, square, ui::white, 30), 10);
}

TEST_F (EditorSituations, AnOfflineBounceNeitherPlaysTheRowsNorRaisesTheAlarm)
{
    connect();
    proc.prepareToPlay (48000.0, 512);
    test::FakePlayHead head;
    head.set (0.0, 120.0, true);
    proc.setPlayHead (&head);
    proc.setNonRealtime (true);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midiBuffer;
    // Eight bars rendered as fast as the machine goes, and the engine's checks after it.
    for (int b = 0; b < 8 * 4 * 48000 / 2 / 512; ++b)
    {
        head.set (b * 512.0 / 24000.0, 120.0, true);
        proc.processBlock (audio, midiBuffer);
    }
    // Whatever the clock thread would send for those blocks is due within a block.
    juce::Thread::sleep (100);
    open();
    const auto img = render ("editor-offline-bounce");

    for (const auto& arrival : midi->writtenTo ("KIV Link Out"))
        for (auto byte : arrival.bytes)
            EXPECT_TRUE (byte != 0xF8 && byte != 0xFA && byte != 0xFB) << "a bounce sends the KIV no clock";
    EXPECT_FALSE (proc.tracker().clockRunning());
    EXPECT_TRUE (face().footer().alert.isEmpty()) << face().footer().alert;
    EXPECT_TRUE (near (at (img, 1200, 922), ui::white)) << "no alarm";
    proc.setPlayHead (nullptr);
    proc.releaseResources();
}

TEST_F (EditorSituations, AutoSendOffShowsItsButtonOutlined)
{
    connect();
    open();
    const auto lit = [&] (const juce::Image& img) {
        const auto r = EditorProbe::autoSendButton (face()).getBounds().toFloat();
        return near (at (img, r.getRight() - 4, r.getBottom() - 4), ui::white, 20);
    };
    set (proc.parameters().autoSend, 1);
    EXPECT_TRUE (lit (render ("header-auto-send-on")));
    set (proc.parameters().autoSend, 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! EditorProbe::autoSendButton (face()).getToggleState(); }));
    EXPECT_FALSE (lit (render ("header-auto-send-off")));
}

TEST_F (EditorSituations, PortListsOpenWithEveryPortAndTheChosenOneTicked)
{
    midi->plugOutput ("Desk Interface Port 1");
    midi->plugOutput ("Desk Interface Port 2");
    connect();
    auto& e = open();
    face().toggleSettings();
    auto& box = EditorProbe::sendPortBox (settingsPage());
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    EXPECT_EQ (items.joinIntoString ("|"), "(none)|KIV Link Out|Desk Interface Port 1|Desk Interface Port 2");
    EXPECT_EQ (box.getText(), "KIV Link Out");

    MenuStage stage (e);
    auto* menu = openMenu (box, stage.layer);
    ASSERT_NE (menu, nullptr);
    saveSnapshot (stage.picture(), "settings-out-port-list");
    const auto list = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    EXPECT_GE (list.getHeight(), 4 * 30) << "all four items in view";
    EXPECT_GE (list.getWidth(), box.getWidth()) << "at least as wide as the box";
}

TEST_F (EditorSituations, PadAndValueCellTooltipsSayWhatTheyDo)
{
    connect();
    auto& e = open();
    const auto tipOf = [&] (juce::Component& c, const char* name) {
        auto* client = dynamic_cast<juce::TooltipClient*> (&c);
        const auto text = client->getTooltip();
        EditorProbe::tooltips (e).displayTip (
            e.localPointToGlobal (e.getLocalPoint (&c, c.getLocalBounds().getCentre())), text);
        const auto img = render (name);
        const auto tip = EditorProbe::tooltips (e).getBounds();
        EXPECT_TRUE (near (img.getPixelAt (tip.getX() + 1, tip.getCentreY()), ui::orange)) << name << ": edge bar";
        EXPECT_TRUE (near (img.getPixelAt (tip.getRight() - 4, tip.getY() + 3), ui::deep)) << name;
        EditorProbe::tooltips (e).hideTip();
        return text;
    };
    EXPECT_EQ (tipOf (EditorProbe::pad (rowPanel (2), 7), "tooltip-pad"), "Step 7: white plays, outlined is muted.");
    EXPECT_TRUE (
        tipOf (EditorProbe::soundCell (rowPanel (3)), "tooltip-sound-cell").startsWith ("Switches this row's synth"));

    // The remote channel, in words a musician uses: what it is, how to set it on the KIV.
    face().toggleSettings();
    EXPECT_EQ (tipOf (EditorProbe::remoteChannelCell (settingsPage()), "tooltip-remote-channel"),
               "The MIDI channel the KIV takes these settings on. Set the same number on the KIV: hold CHN while "
               "switching it on, then set the channel with row 2. Keep every row off this channel.");
}

// Keys belong to the host: a musician who clicks a step pad or a row's direction and then
// presses the space bar, the arrows or Return means the DAW's transport and cursor. No
// control takes the keyboard, so a key can never change a setting unseen.
TEST_F (EditorSituations, KeysPressedAfterAClickGoToTheHost)
{
    connect();
    juce::DocumentWindow window ("host", juce::Colours::black, 0, true);
    auto* e = new KIVRemoteEditor (proc);
    window.setContentOwned (e, true);
    window.setVisible (true);
    auto& row = EditorProbe::row (EditorProbe::face (*e), 1);

    std::vector<juce::Component*> controls { &EditorProbe::pad (row, 4),
                                             &EditorProbe::directionBox (row),
                                             &EditorProbe::soundBox (row),
                                             &EditorProbe::onButton (row),
                                             &EditorProbe::autoSendButton (EditorProbe::face (*e)),
                                             &EditorProbe::chainButton (EditorProbe::face (*e), 1) };
    for (auto* c : controls)
    {
        SCOPED_TRACE (c->getName() + " " + c->getTitle());
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }

    // Even asked outright, none takes it; so no key can reach the direction box.
    for (auto* c : controls)
    {
        c->grabKeyboardFocus();
        EXPECT_FALSE (c->hasKeyboardFocus (true));
    }
    const auto before = plainValue (proc.parameters().rows[0].mode);
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::returnKey })
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->keyPressed (juce::KeyPress (key));
    drainMessages();
    EXPECT_EQ (plainValue (proc.parameters().rows[0].mode), before);
}
} // namespace
