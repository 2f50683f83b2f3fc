// The editor window: where it opens, how it keeps its proportions, FIT and back, and
// what it remembers; then the whole editor drawn at 1200 units wide in the states a
// user meets (first open, playing, an alarm, the setup check half done).

#include "EditorFixture.h"
#include "support/EditorProbe.h"
#include "support/TrackerFeed.h"
#include "support/LinkPeek.h"
#include "support/EngineProbe.h"
#include "GestureLog.h"
#include "RepaintSpy.h"
#include "Snapshot.h"

#include "ui/Colours.h"
#include "ui/EditorSizing.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kiv;

namespace juce
{
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in namespace
// juce beside Rectangle. With it, a failed comparison prints the rectangle as text instead of its
// raw bytes.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
// Puts the origin at 0, 0 whatever the component's position, so comparing two of these rectangles
// compares width and height alone.
juce::Rectangle<int> sizeOf (const juce::Component& c) { return { 0, 0, c.getWidth(), c.getHeight() }; }

// Sizes and what is stored about them. Each test gets a fresh processor, and the editors are
// locals inside the tests, so an editor is gone before the processor it refers to.
class EditorSizing : public ::testing::Test, protected EditorFixtureBase
{
protected:
    std::unique_ptr<KIVRemoteProcessor> proc = std::make_unique<KIVRemoteProcessor>();
};

// The project's width wins over the user's scale, and the scale over the default of 1200. The
// result is then held between 800 and 4800, and the height follows as width * 952 / 1600.
TEST_F (EditorSizing, OpensAtTheProjectWidthOrTheUsersScaleWithinLimits)
{
    struct Case
    {
        // 0 stands for a project that has no width of its own.
        int projectWidth;
        double storedScale; // 0: no key
        int w, h;
    };
    // Row by row: nothing stored gives 1200; scale 0.9 gives 0.9 * 1600 = 1440, with 856.8 rounded
    // to 857; project width 1000 beats scale 2.0, which would have given 3200; 500 is raised to
    // 800; 9000 is cut to 4800.
    const Case cases[] = { { 0, 0.0, 1200, 714 },
                           { 0, 0.9, 1440, 857 },
                           { 1000, 2.0, 1000, 595 },
                           { 500, 0.0, 800, 476 },
                           { 9000, 0.0, 4800, 2856 } };

    for (const auto& c : cases)
    {
        // One processor serves all the cases, so both stored values are set anew before the editor
        // is built. Without forgetting the scale, the 2.0 of the third case would still be there
        // in the fourth, which expects none.
        proc->controller().window().width.store (c.projectWidth);
        proc->controller().forgetStoredScale();
        if (c.storedScale > 0.0)
            proc->controller().storeScale (c.storedScale);

        KIVRemoteEditor editor (*proc);
        SCOPED_TRACE (c.projectWidth);
        EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (0, 0, c.w, c.h));
        // The limits apply to the window, not to the stored number: with 500 in the project the
        // window is 800 wide and the project still says 500.
        EXPECT_EQ (proc->controller().window().width.load(), c.projectWidth) << "opening stores nothing";
        // The face keeps its 1600 x 952 design size at every window size, and a transform does the
        // scaling: a 1440 window gives 1440 / 1600 = 0.9.
        EXPECT_FLOAT_EQ (EditorProbe::face (editor).getTransform().mat00, (float) c.w / 1600.0f);
        EXPECT_EQ (EditorProbe::face (editor).getBounds(), juce::Rectangle<int> (0, 0, 1600, 952));
    }
}

// A resize is stored twice: as a width in pixels for the project and as a scale for the user.
TEST_F (EditorSizing, ResizingKeepsTheProportionsAndLimitsAndIsRemembered)
{
    KIVRemoteEditor editor (*proc);

    // In turn too tall, too wide, below the minimum and above the maximum.
    const juce::Rectangle<int> asked[] = {
        { 0, 0, 1000, 1000 }, { 0, 0, 2000, 400 }, { 0, 0, 300, 200 }, { 0, 0, 9000, 6000 }
    };
    for (const auto& r : asked)
    {
        // This goes through the editor's constrainer, as a host or a dragged corner would; plain
        // setSize would skip the limits.
        editor.setBoundsConstrained (r);
        SCOPED_TRACE (r.toString());
        // Whole-pixel heights make the ratio inexact. At the smallest size, 800 x 476, half a
        // pixel of height moves it by about 0.0018, well within 0.005.
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1600.0 / 952.0, 0.005);
        EXPECT_GE (editor.getWidth(), 800);
        EXPECT_LE (editor.getWidth(), 4800);
        EXPECT_EQ (proc->controller().window().width.load(), editor.getWidth());
        EXPECT_DOUBLE_EQ (proc->controller().storedScale (0.0), editor.getWidth() / 1600.0);
    }

    // Narrower than any real window: neither the project nor the user keeps it.
    editor.setSize (90, 54);
    // setSize is not constrained, so the editor really does become 90 wide here and has to refuse
    // the value itself when storing.
    EXPECT_NE (proc->controller().window().width.load(), 90);
    EXPECT_NE (proc->controller().storedScale (0.0), 90 / 1600.0);
}

// fillScreen is a toggle steered by widthBeforeFit: a width kept there means the next call goes
// back to it, and 0 means the next call fills.
TEST_F (EditorSizing, FitFillsTheScreenThenGoesBack)
{
    KIVRemoteEditor editor (*proc);
    const juce::Rectangle<int> screen { 0, 25, 1920, 1055 };
    editor.setTopLeftPosition (40, 60);

    // The screen's own origin is not taken over: the window stays at 40, 60 and grows from there,
    // still in proportion.
    editor.fillScreen (screen);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (40, 60, 1638, 974));
    EXPECT_EQ (proc->controller().window().widthBeforeFit.load(), 1200);
    EXPECT_EQ (proc->controller().window().width.load(), 1638);

    editor.fillScreen (screen);
    // The height is not remembered but follows from the width again: 1200 * 952 / 1600 = 714.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (40, 60, 1200, 714));
    // Going back has to clear the kept width, or the third call below would go back again instead
    // of filling.
    EXPECT_EQ (proc->controller().window().widthBeforeFit.load(), 0);

    editor.fillScreen (screen);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (0, 0, 1638, 974));

    // Filled but nothing to go back to (a reloaded project): fills again, remembers this.
    proc->controller().window().widthBeforeFit.store (0);
    // The window is already 1638 wide, so filling changes nothing to see, but 1638 is now kept as
    // the width to go back to.
    editor.fillScreen (screen);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (0, 0, 1638, 974));
    EXPECT_EQ (proc->controller().window().widthBeforeFit.load(), 1638);

    // The FIT button reaches the same action.
    ASSERT_TRUE (EditorProbe::face (editor).onFit != nullptr);
}

// While the window is open the new scale is held in memory; the settings file gets it when the
// editor is destroyed. The inner block is there to end the editor's life before the file is read.
TEST_F (EditorSizing, ClosingTheWindowWritesTheScale)
{
    {
        KIVRemoteEditor editor (*proc);
        editor.setSize (1000, 595);
        EXPECT_FALSE (FreshDefaults::onDisk().containsKey ("scale"));
    }
    // 1000 / 1600 = 0.625.
    EXPECT_DOUBLE_EQ (FreshDefaults::onDisk().getDoubleValue ("scale"), 0.625);
}

//==============================================================================
class EditorLooks : public ::testing::Test, protected EditorFixtureBase
{
protected:
    // The pictures show the texts in Live, the host the plug-in was first made for.
    EditorLooks() { proc.controller().setHost ("Ableton Live"); }

    /** Both ports chosen and open. */
    void connect()
    {
        // Choose first, open second: the open calls below take their ports from what the
        // controller reports as chosen.
        proc.engine().portWatch().chooseOutput ("KIV Link Out");
        proc.engine().portWatch().chooseInput ("KIV Link In");
        proc.link().openOutput (proc.controller().chosenOutput());
        proc.link().openInput (proc.controller().chosenInput());
    }

    /** Rows 1 and 2 playing notes with their knob values heard, row 1 on step 5. */
    void playing()
    {
        // The configuration is pushed and the input thread given time to take it in before the
        // heard values are written straight into the tracker, so that neither disturbs what is set
        // below.
        proc.engine().pushTrackerConfig();
        kiv::test::inputThreadCatchesUp (proc);
        auto& t = proc.tracker();
        // With the period of 6 set below, 26 is four whole steps and 2 over, which puts the
        // playhead in the fifth step.
        kiv::test::clockAt (t, 26);
        for (int row = 0; row < 2; ++row)
        {
            kiv::HeardProbe::period (t.heard, row).store (6);
            kiv::HeardProbe::lastKind (t.heard, row).store (1);
            kiv::HeardProbe::valueSeen (t.heard, row).store (true);
            for (int k = 0; k < 16; ++k)
            {
                // Spreads the notes over 40 to 69 so the knobs differ from step to step. Row 0
                // starts 40, 47, 54 and wraps at k = 5: 35 % 30 = 5 gives 45. The value below then
                // runs from 4 / 36 to 33 / 36 and stays between 0 and 1.
                const int note = 40 + (k * 7 + row * 5) % 30;
                kiv::HeardProbe::stepValue (t.heard, row, k).store ((float) (note - 36) / 36.0f);
                kiv::HeardProbe::stepData1 (t.heard, row, k).store (note);
                kiv::HeardProbe::stepData2 (t.heard, row, k).store (100);
            }
        }
        kiv::HeardProbe::channelKind (t.heard, 0).store (0x100);
        kiv::HeardProbe::channelKind (t.heard, 1).store (0x100);
        EngineProbe::heard (proc.engine()) = true;
    }

    // Refreshes the face first so the picture shows the present state, then draws at scale 1, one
    // image pixel per window pixel, which is what the sampling in at() counts on.
    juce::Image render (KIVRemoteEditor& editor, const juce::String& name)
    {
        EditorProbe::face (editor).refresh (juce::Time::getMillisecondCounterHiRes());
        const auto img = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, name);
        return img;
    }

    /** The pixel under a design-space point of the front panel at 1200 wide. */
    static juce::Colour at (const juce::Image& img, float x, float y)
    {
        // 0.75 is 1200 / 1600, so this holds for a 1200 wide window alone. The point (1176, 121)
        // is read at pixel (882, 91).
        return img.getPixelAt (juce::roundToInt (x * 0.75f), juce::roundToInt (y * 0.75f));
    }

    KIVRemoteProcessor proc;
};

TEST_F (EditorLooks, FirstOpenShowsTheSettingsOverTheRows)
{
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);
    // Fatal on purpose: at any other width the points sampled below would land elsewhere.
    ASSERT_EQ (editor.getWidth(), 1200);
    EXPECT_TRUE (face.settingsShown());
    const auto img = render (editor, "editor-first-open");

    EXPECT_FALSE (near (at (img, 1176, 121), ui::white, 40)) << "no rule beside the rows while the page covers them";
    EXPECT_TRUE (near (at (img, 300, 8), ui::white)) << "header plate";
    EXPECT_TRUE (near (at (img, 800, 935), ui::white)) << "footer without alarm";
    // Nothing chosen: both footer lights are grey.
    EXPECT_TRUE (near (at (img, 1357.5f, 934.5f), juce::Colours::grey, 80)) << at (img, 1357.5f, 934.5f).toString();
    EXPECT_EQ (face.footer().toLight, 3);
    EXPECT_EQ (face.footer().fromLight, 3);
}

TEST_F (EditorLooks, PlayingShowsRowsStatusAndLights)
{
    connect();
    playing();
    // The sender thread would put its own (empty) queue's count back; it waits here.
    LinkProbe::holdSenderThread (proc.link());
    LinkProbe::setPendingCount (proc.link(), 4);
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);
    EXPECT_FALSE (face.settingsShown());
    const auto img = render (editor, "editor-playing");

    // Compared whole, so order and separators count too. The port names appear in capitals, and
    // the 4 at the end is the pending count set by hand above.
    EXPECT_EQ (face.footer().status,
               "OUT  KIV LINK OUT   /   IN  KIV LINK IN   /   CLOCK  PLUGIN   /   "
               "ROW 1  16   ROW 2  16   ROW 3  16   /   SENDING 4");
    EXPECT_TRUE (face.footer().alert.isEmpty());
    EXPECT_TRUE (near (at (img, 1176, 121), ui::white, 40)) << "the rule beside row 1";
    // Row 1's playhead on step 5: an orange pad.
    const auto pad = ui::RowPanel::padBounds (5).toFloat().translated (16.0f, 128.0f);
    // The pad's bounds are relative to its row panel; moving them by (16, 128) puts them in the
    // face's coordinates, which at() expects.
    EXPECT_TRUE (near (at (img, pad.getCentreX() + 10, pad.getBottom() - 8), ui::orange, 20));
    EXPECT_TRUE (near (at (img, 1100, 935), ui::white)) << "footer without alarm";
    EXPECT_EQ (ui::footerLight (face.footer().toLight), kiv::SetupLight::Good);
    EXPECT_TRUE (near (at (img, 1357.5f, 934.5f), juce::Colour (0xFF2ECC71u), 120))
        << at (img, 1357.5f, 934.5f).toString();
}

TEST_F (EditorLooks, UnpluggedInterfaceTurnsTheFooterDark)
{
    connect();
    // The fault is set by hand in the engine and the output closed to match. The listen port's
    // test below takes the longer way through a device that is really removed.
    EngineProbe::outMissing (proc.engine()) = true;
    proc.link().closeOutput();
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);
    const auto img = render (editor, "editor-alert");

    EXPECT_EQ (face.footer().alert, "MIDI INTERFACE UNPLUGGED: KIV LINK OUT.  PLUG IT BACK IN");
    EXPECT_TRUE (near (at (img, 1100, 935), ui::deep)) << "dark footer";
    EXPECT_TRUE (near (at (img, 52.5f, 934.5f), ui::orange, 10)) << "the alarm's square";
    EXPECT_EQ (face.footer().toLight, 3);

    // The rows point at the same fault as the footer; pressing play would not help.
    for (int row = 1; row <= 3; ++row)
    {
        // The probe counts rows from 1, unlike the parameters' rows array, which counts from 0.
        const auto& panel = EditorProbe::row (face, row);
        EXPECT_EQ (panel.overlayText(), "MIDI INTERFACE UNPLUGGED / PLUG IT BACK IN TO SEE KNOBS");
        // Measured from the panel's own top, so the same spot is checked in all three rows.
        EXPECT_TRUE (near (at (img, 16 + 183, (float) panel.getY() + 116), ui::orange, 10)) << "the overlay's square";
    }
}

TEST_F (EditorLooks, UnpluggedListenPortIsNamedInTheRowsToo)
{
    connect();
    midi->unplug (inDevice);
    // Removing the device is not enough: the port watch has to run to notice it. It is run by hand
    // here, and the assertion below makes sure the fault was seen before any text is compared.
    proc.engine().runPortWatch (1.0e9);
    ASSERT_TRUE (proc.engine().portWatch().inMissing());
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);
    render (editor, "editor-alert-listen-port");

    EXPECT_EQ (face.footer().alert, "MIDI INTERFACE UNPLUGGED: KIV LINK IN.  PLUG IT BACK IN");
    EXPECT_EQ (EditorProbe::row (face, 2).overlayText(), "MIDI INTERFACE UNPLUGGED / PLUG IT BACK IN TO SEE KNOBS")
        << "not the port choice: it is chosen";
}

// Chain button 2 links rows 2 and 3 and leaves row 1 as it was. Undoing it must give the rows
// their earlier directions back.
TEST_F (EditorLooks, ChainedRowsShowChainInTheirDirectionMenus)
{
    connect();
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);

    // A click as the user makes it; the processor's own 10 ms timer applies the chain.
    click (EditorProbe::chainButton (face, 2));
    // rows counts from 0, so rows[1] is row 2, and 7 is the mode of a chained row. A picture taken
    // before this wait could still show separate rows.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return kiv::plainValue (proc.parameters().rows[1].mode) == 7; }));
    const auto img = render (editor, "editor-chain-2-3");

    EXPECT_EQ (EditorProbe::directionBox (EditorProbe::row (face, 1)).getText(), "Forward");
    for (int row : { 2, 3 })
    {
        auto& panel = EditorProbe::row (face, row);
        SCOPED_TRACE (row);
        EXPECT_EQ (EditorProbe::directionBox (panel).getText(), "Chain");
        EXPECT_FALSE (EditorProbe::directionBox (panel).isEnabled());
        // The dimmed underline of the menu, at 45 % over the plate.
        const auto underline = at (img, 16 + 300, (float) panel.getY() + 32 + 28.5f);
        // At full strength the underline would differ too little from a white plate's opposite to
        // matter; what counts here is that the spot is not plain white, so a line is drawn even
        // while the menu is disabled.
        EXPECT_FALSE (near (underline, ui::white, 30)) << underline.toString();
    }

    // Back to separate rows: the menus come back with the directions they had.
    click (EditorProbe::chainButton (face, 0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return kiv::plainValue (proc.parameters().rows[1].mode) != 7; }));
    face.refresh (0.0);
    EXPECT_EQ (EditorProbe::directionBox (EditorProbe::row (face, 2)).getText(), "Forward");
    EXPECT_TRUE (EditorProbe::directionBox (EditorProbe::row (face, 2)).isEnabled());
}

// Takes the processor and the helpers from EditorLooks and adds the window width as the parameter.
class ResizeGrip : public EditorLooks, public ::testing::WithParamInterface<int>
{};

// Finds the grip by difference: the editor is drawn with the corner shown and again with it
// hidden, and the pixels that differ are the grip's. Those must avoid the mark and have the right
// colour.
TEST_P (ResizeGrip, IsInTheLookAndClearOfTheMark)
{
    const int w = GetParam();
    KIVRemoteEditor editor (proc);
    editor.setSize (w, ui::sizing::heightFor (w));
    ASSERT_NE (editor.resizableCorner, nullptr);
    ASSERT_TRUE (editor.resizableCorner->isVisible());

    // One refresh serves both pictures. Another between them could move the ball or change the
    // footer, and the difference would no longer be the grip's alone.
    EditorProbe::face (editor).refresh (0.0);
    const auto with = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.resizableCorner->setVisible (false);
    const auto without = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.resizableCorner->setVisible (true);
    const auto corner = editor.resizableCorner->getBounds();
    // The corner stretched to four widths and two heights, keeping its right and bottom edges, so
    // the close-up shows the neighbourhood too.
    const auto closeUp = with.getClippedImage (
        corner.withLeft (corner.getX() - 3 * corner.getWidth()).withTop (corner.getY() - corner.getHeight()));
    // Low resampling quality keeps the enlarged pixels hard-edged, so single pixels can be told
    // apart.
    saveSnapshot (
        closeUp.rescaled (closeUp.getWidth() * 6, closeUp.getHeight() * 6, juce::Graphics::lowResamplingQuality),
        "grip-" + juce::String (w) + "-x6");

    // The mark as the face draws it, in window pixels, with a pixel's margin.
    const float s = (float) w / 1600.0f;
    // At 1200 wide s is 0.75: the mark covers x 1168.5 to about 1185.7 and y 691.5 to 709.5, is
    // rounded outwards to 1168..1186 and 691..710, and then grows by one pixel on each side.
    const auto mark = (juce::Rectangle<float> (1558.0f, 922.0f, 24.0f * 555.0f / 582.0f, 24.0f) * s)
                          .getSmallestIntegerContainer()
                          .expanded (1);

    int drawn = 0;
    for (int y = corner.getY(); y < corner.getBottom(); ++y)
        for (int x = corner.getX(); x < corner.getRight(); ++x)
        {
            const auto a = with.getPixelAt (x, y), b = without.getPixelAt (x, y);
            if (a == b)
                continue;
            ++drawn;
            EXPECT_FALSE (mark.contains (x, y)) << "grip over the mark at " << x << ", " << y;
            // Orange over the white footer: full red, more green than blue; never grey.
            EXPECT_TRUE (a.getRed() >= 245 && a.getGreen() >= a.getBlue()) << a.toString() << " at " << x << ", " << y;
        }
    // Without this count an invisible grip would pass, since the loop would find no pixel to
    // check.
    EXPECT_GT (drawn, 10) << "a grip to see";
}

// Both width limits and the default. The names become w800, w1200 and w4800, as GoogleTest allows
// letters and digits in them but no punctuation.
INSTANTIATE_TEST_SUITE_P (EditorWidths, ResizeGrip, ::testing::Values (800, 1200, 4800),
                          [] (const auto& p) { return "w" + std::to_string (p.param); });

// With both ports open the first two checks are good, while the third waits for the sequencer to
// play.
TEST_F (EditorLooks, SettingsWithTheSetupCheckHalfGreen)
{
    connect();
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);
    auto& page = EditorProbe::settings (face);
    // With the ports chosen the editor opens on the rows, so one toggle brings the settings up.
    face.toggleSettings();
    ASSERT_TRUE (face.settingsShown());
    const auto img = render (editor, "editor-settings-half");

    const auto& shown = EditorProbe::shownCheck (page);
    EXPECT_EQ (shown.sendPort.light, kiv::SetupLight::Good);
    EXPECT_EQ (shown.listenPort.light, kiv::SetupLight::Good);
    // The host's name in this text comes from the setHost call in the fixture's constructor.
    EXPECT_EQ (shown.answers.text, "Press play in Live to check.");
    EXPECT_EQ (EditorProbe::sendPortBox (page).getText(), "KIV Link Out");

    // The page sits at (16, 128) in the face; its lights at (40, 448 + 70 i).
    const auto light = [&] (int i) { return at (img, 16 + 46.5f, 128 + 454.5f + 70.0f * (float) i); };
    // Light 0 is sampled at (62.5, 582.5) in the face, pixel (47, 437). Comparing green with red
    // leaves room for shading, and the margin of 40 for the third light lets a neutral colour
    // through.
    EXPECT_TRUE (light (0).getGreen() > light (0).getRed()) << light (0).toString();
    EXPECT_TRUE (light (1).getGreen() > light (1).getRed()) << light (1).toString();
    EXPECT_FALSE (light (2).getGreen() > light (2).getRed() + 40) << light (2).toString();

    // DONE hides the page, and stays lit for the next time the page shows.
    page.pressDone();
    // The message queue is emptied first, so whatever the press has posted has taken effect before
    // the checks.
    drainMessages();
    EXPECT_FALSE (face.settingsShown());
    EXPECT_TRUE (EditorProbe::doneButton (page).getToggleState());
}

//==============================================================================
TEST_F (EditorLooks, RefreshRepaintsOnlyTheBallAndAChangedFooter)
{
    connect();
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);
    // The queue count below is set by hand; the sender thread must not correct it.
    LinkProbe::holdSenderThread (proc.link());
    // Sets the starting point: later calls are measured against the frame and footer of this one.
    face.refresh (0.0);
    // The face takes ownership of the spy, so the raw pointer is valid until the cached image is
    // replaced at the end of the test.
    auto* spy = new RepaintSpy();
    face.setCachedComponentImage (spy);
    spy->areas.clear(); // installing it asks for a whole repaint
    using Areas = std::vector<juce::Rectangle<int>>;

    face.refresh (10.0);
    EXPECT_EQ (spy->areas, Areas {}) << "same frame, same footer";

    face.refresh (50.0);
    // The ball moves on one frame somewhere between 10 and 50 ms, and just its own area is asked
    // for, not the whole face.
    EXPECT_EQ (spy->areas, Areas { face.ballRepaintArea() });
    EXPECT_EQ (face.ballRepaintArea(), juce::Rectangle<int> (106, 14, 62, 64));
    EXPECT_EQ (EditorProbe::ballFrame (face), 1);

    spy->areas.clear();
    LinkProbe::setPendingCount (proc.link(), 2);
    // At 60 ms the ball is still on frame 1, so the changed count is the one reason to repaint.
    face.refresh (60.0);
    EXPECT_EQ (spy->areas, Areas { ui::Face::footerArea() });
    EXPECT_TRUE (face.footer().status.endsWith ("SENDING 2"));

    spy->areas.clear();
    LinkProbe::setPendingCount (proc.link(), 0);
    face.refresh (5350.0 + 60.0); // a whole turn later: frame 1 again
    EXPECT_EQ (spy->areas, Areas { ui::Face::footerArea() });
    EXPECT_FALSE (face.footer().status.contains ("SENDING"));

    // A passing notice comes and goes with its time.
    spy->areas.clear();
    // The notice's end is measured on the real clock, not on the time handed to refresh. A minute
    // ahead keeps it up however slow the run is.
    EngineProbe::banner (proc.engine(), "THE KIV IS ANSWERING AGAIN",
                         juce::Time::getMillisecondCounterHiRes() + 60000.0);
    face.refresh (5410.0);
    EXPECT_EQ (face.footer().notice, "THE KIV IS ANSWERING AGAIN");
    EXPECT_EQ (spy->areas, Areas { ui::Face::footerArea() });
    EngineProbe::banner (proc.engine(), "THE KIV IS ANSWERING AGAIN", juce::Time::getMillisecondCounterHiRes() - 1.0);
    // The same refresh time as before, so the ball stands still; the notice goes because its end
    // now lies in the past.
    face.refresh (5410.0);
    EXPECT_TRUE (face.footer().notice.isEmpty());

    // Taking the spy out deletes it; spy must not be used after this.
    face.setCachedComponentImage (nullptr);
}

TEST_F (EditorLooks, ChainButtonsFollowTheParameterAndCableWarningsClear)
{
    connect();
    KIVRemoteEditor editor (proc);
    auto& face = EditorProbe::face (editor);

    // Gives the index of the lit button if exactly one is lit, and -1 for none or several, so each
    // check below also proves that the other three are dark.
    const auto lit = [&] {
        int on = -1, count = 0;
        for (int k = 0; k < 4; ++k)
            if (EditorProbe::chainButton (face, k).getToggleState())
                on = k, ++count;
        return count == 1 ? on : -1;
    };
    EXPECT_EQ (lit(), 0);

    // Automation moves the light; the attachment delivers it on the message loop.
    kiv::setPlain (proc.parameters().chain, 3);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return lit() == 3; }));

    click (EditorProbe::chainButton (face, 1));
    EXPECT_EQ (kiv::plainValue (proc.parameters().chain), 1);
    EXPECT_EQ (lit(), 1);
    // The engine's next scan takes row 3 out of the chain (its direction comes back):
    // let it, so that what the log below sees is the second click's alone.
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        // Button 1 chains row 2 to row 1: rows[1] must have the chain direction and rows[2] must
        // have lost the one it got from button 3.
        const auto& rows = proc.parameters().rows;
        return kiv::plainValue (rows[1].mode) == kiv::ChainDirection
            && kiv::plainValue (rows[2].mode) != kiv::ChainDirection;
    }));

    {
        // Starts listening after the wait above, so the engine's own parameter changes are not in
        // the log.
        GestureLog log (proc);
        click (EditorProbe::chainButton (face, 1));
        EXPECT_TRUE (log.events.empty()) << "the lit button again: no change reaches the host";
        EXPECT_EQ (lit(), 1);
    }

    // The probe hands out a reference to the engine's flag. The cable button has to clear it
    // there, or the next refresh would bring the alarm back.
    EngineProbe::silent (proc.engine()) = true;
    face.refresh (0.0);
    EXPECT_TRUE (face.footer().alert.startsWith ("THE KIV IS SILENT"));
    click (EditorProbe::cableButton (EditorProbe::settings (face)));
    face.refresh (0.0);
    EXPECT_TRUE (face.footer().alert.isEmpty());

    // Takes the handler away, so the button must cope with having none to call.
    face.onFit = nullptr;
    click (EditorProbe::fitButton (face)); // nothing to do, nothing breaks
}
} // namespace
