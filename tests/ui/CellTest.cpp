// The step cell and the pad: host gestures from mouse input, host-side changes, and
// how each draws its states.

#include "GestureLog.h"
#include "Snapshot.h"

#include "ui/Cell.h"
#include "ui/Colours.h"
#include "ui/Pad.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace kiv;

namespace
{
using Events = std::vector<std::string>;

// Builds a single-click event without modifier keys, in the component's own coordinates. It counts
// as dragged as soon as the position differs from where the button went down.
juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time(), downAt, juce::Time(), 1, at != downAt);
}

// The braces zero the other fields, so only vertical motion reaches the cell.
juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}

/** A START cell bound to row 1's first step, the parameter at 3, with every host
    notification and every onChange call recorded. */
class CellGestures : public ::testing::Test
{
protected:
    CellGestures()
    {
        // Set before attach(), so the cell starts out at 3; onChange is assigned after it, so
        // attaching can't add to the recorded changes.
        kiv::setPlain (proc.parameters().rows[0].first, 3);
        cell.setBounds (0, 0, 186, 70);
        cell.attach (*proc.parameters().rows[0].first);
        cell.onChange = [this] (int v) { changes.push_back (v); };
        // Drops whatever the set-up logged, so each test compares only its own events.
        log.events.clear();
    }

    void press (float x, float y = 40.0f) { cell.mouseDown (mouse (cell, { x, y }, { x, y })); }
    // The button-down point is fixed at (20, 40), so a test has to press at x 20 with the default
    // y for the distances to be right.
    void dragTo (float y) { cell.mouseDrag (mouse (cell, { 20.0f, y }, { 20.0f, 40.0f })); }
    void release (float y) { cell.mouseUp (mouse (cell, { 20.0f, y }, { 20.0f, 40.0f })); }

    // Reads the parameter rather than the cell, to show that the value got through.
    int param() const { return kiv::plainValue (proc.parameters().rows[0].first); }

    // Declared before the cell and the log, so it is destroyed after both of them.
    KIVRemoteProcessor proc;
    ui::Cell cell { "START", 1, 16 };
    GestureLog log { proc };
    std::vector<int> changes;
};

// Eight pixels make one step: 200 pixels up give 3 + 25 = 28, limited to 16, and 16 pixels up give
// 3 + 2 = 5. Had the moves been summed, coming back from the limit would end somewhere else.
TEST_F (CellGestures, ADragIsOneGestureFollowingTheDistanceFromItsStart)
{
    ASSERT_EQ (cell.value, 3);
    press (20.0f);
    dragTo (40.0f - 200.0f); // 25 steps up from 3, limited to 16
    EXPECT_EQ (cell.value, 16);
    dragTo (40.0f - 16.0f); // back down: the value is measured from the start, not summed
    EXPECT_EQ (cell.value, 5);
    dragTo (40.0f);
    release (40.0f);

    EXPECT_EQ (cell.value, 3);
    EXPECT_EQ (param(), 3);
    // One begin and one end enclose all three values. The release at the same height as the last
    // drag adds no further set.
    EXPECT_EQ (log.events,
               (Events { "begin r1_first", "set r1_first 16", "set r1_first 5", "set r1_first 3", "end r1_first" }));
    EXPECT_EQ (changes, (std::vector<int> { 16, 5, 3 }));
}

// The gesture opens on the press, before it is known whether the mouse will move, so the release
// has to close it even when nothing was set. Three pixels are 0.375 of a step, which rounds to
// none.
TEST_F (CellGestures, AClickWithoutMovingIsAnEmptyGesture)
{
    press (20.0f);
    dragTo (43.0f); // less than half a step
    release (43.0f);

    EXPECT_EQ (log.events, (Events { "begin r1_first", "end r1_first" }));
    EXPECT_TRUE (changes.empty());
    EXPECT_FALSE (cell.dragging);
}

// The arrows take 3 to 2, 3 and 4. A wheel unit is worth eight steps, so -0.3 makes -2.4: two
// steps down to 2, each with its own begin and end, and -0.4 kept.
TEST_F (CellGestures, ArrowsAndWheelStepsAreCompleteGestures)
{
    press (186.0f - 40.0f); // left arrow
    press (186.0f - 10.0f); // right arrow
    press (186.0f - 10.0f);
    cell.mouseWheelMove (mouse (cell, { 20, 20 }, { 20, 20 }), wheel (-0.3f)); // two steps down, -0.4 left over

    EXPECT_EQ (log.events,
               (Events { "begin r1_first", "set r1_first 2", "end r1_first", "begin r1_first", "set r1_first 3",
                         "end r1_first", "begin r1_first", "set r1_first 4", "end r1_first", "begin r1_first",
                         "set r1_first 3", "end r1_first", "begin r1_first", "set r1_first 2", "end r1_first" }));
    EXPECT_EQ (changes, (std::vector<int> { 2, 3, 4, 3, 2 }));
    EXPECT_NEAR (cell.wheelAccum, -0.4f, 1e-5f);

    // The remainder counts towards the next wheel event.
    cell.mouseWheelMove (mouse (cell, { 20, 20 }, { 20, 20 }), wheel (-0.1f));
    // The kept -0.4 and the new -0.8 make -1.2, so the value drops one step from 2 to 1 and -0.2
    // remains.
    EXPECT_EQ (cell.value, 1);
    EXPECT_NEAR (cell.wheelAccum, -0.2f, 1e-5f);
}

TEST_F (CellGestures, NothingHappensAtTheLimits)
{
    kiv::setPlain (proc.parameters().rows[0].first, 1);
    log.events.clear();
    // The cell has followed the parameter down to its lower limit, which the presses below rely
    // on.
    ASSERT_EQ (cell.value, 1);

    press (186.0f - 40.0f);
    cell.mouseWheelMove (mouse (cell, { 20, 20 }, { 20, 20 }), wheel (-0.5f));
    // Unlike a click on the value, an arrow or wheel step that can't change anything doesn't even
    // open a gesture.
    EXPECT_TRUE (log.events.empty());
    EXPECT_TRUE (changes.empty());
    // The wheel motion was -0.5 times 8, exactly four steps. Kept at the limit, they would have to
    // be undone before the wheel could move the value up again.
    EXPECT_NEAR (cell.wheelAccum, 0.0f, 1e-5f) << "steps at a limit still use up the wheel motion";

    kiv::setPlain (proc.parameters().rows[0].first, 16);
    log.events.clear();
    press (186.0f - 10.0f);
    EXPECT_TRUE (log.events.empty());
}

// The cell's limits apply to what the user enters, not to what the host sets. Showing 12 must not
// write 8 back to the parameter, and onChange stays quiet because the user did nothing.
TEST_F (CellGestures, HostChangesShowWithoutEcho)
{
    auto* chan = proc.parameters().rows[0].chan; // 0..16, wider than the cell below
    ui::Cell narrow ("MIDI CH", 1, 8);
    narrow.setBounds (0, 0, 186, 70);
    narrow.attach (*chan);
    int echoes = 0;
    narrow.onChange = [&] (int) { ++echoes; };

    chan->setValueNotifyingHost (chan->convertTo0to1 (12.0f));
    EXPECT_EQ (narrow.value, 12) << "shown as it is, not limited";
    EXPECT_EQ (echoes, 0);

    log.events.clear();
    narrow.mouseDown (mouse (narrow, { 180, 40 }, { 180, 40 })); // one up from 12, limited to 8
    // An up arrow lowers the value here: 12 + 1 = 13, limited to 8.
    EXPECT_EQ (narrow.value, 8);
    EXPECT_EQ (log.events, (Events { "begin r1_chan", "set r1_chan 8", "end r1_chan" }));
    EXPECT_EQ (echoes, 1);
}

// Numbers are padded to two characters and never cut. The minus sign counts as one of them, so -3
// gets no zero, and values outside the cell's range are formatted like the rest.
TEST (CellText, FormatsAndPadding)
{
    ui::Cell cell ("ROTATE", 0, 15);
    EXPECT_EQ (cell.textFor (0), "00");
    EXPECT_EQ (cell.textFor (7), "07");
    EXPECT_EQ (cell.textFor (16), "16");
    EXPECT_EQ (cell.textFor (-3), "-3");
    EXPECT_EQ (cell.textFor (123), "123");
    // A custom format replaces the padded number entirely, even when it returns no text.
    cell.format = [] (int) { return juce::String(); };
    EXPECT_EQ (cell.textFor (7), "");
}

TEST (CellLook, HighlightDarkensTheValueOnly)
{
    for (bool lit : { false, true })
    {
        ui::Cell cell ("EUCLID", 0, 16);
        cell.value = 5;
        // The value is 5 in both passes, so only lit decides whether the highlight applies.
        cell.highlight = [lit] (int v) { return lit && v > 0; };
        cell.setBounds (0, 0, 186, 70);
        const auto img = cell.createComponentSnapshot (cell.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, lit ? "cell-highlighted" : "cell-plain");

        // Counts pixels in two areas: the value at the lower left and the arrows in the rightmost
        // 44 pixels. The checks ask for a handful of matching pixels, not exact shapes, which
        // leaves room for differences in how text is drawn.
        int deepInValue = 0, whiteInValue = 0, whiteInArrows = 0;
        for (int y = 38; y < 62; ++y)
        {
            for (int x = 4; x < 60; ++x)
            {
                deepInValue += near (img.getPixelAt (x, y), ui::deep, 30) ? 1 : 0;
                whiteInValue += near (img.getPixelAt (x, y), ui::white, 30) ? 1 : 0;
            }
            for (int x = 186 - 44; x < 186; ++x)
                whiteInArrows += near (img.getPixelAt (x, y), ui::white, 30) ? 1 : 0;
        }

        // The value has to swap one colour for the other, so each count is checked in both passes.
        // The arrows must stay white throughout.
        EXPECT_EQ (deepInValue > 10, lit);
        EXPECT_EQ (whiteInValue > 10, ! lit);
        EXPECT_GT (whiteInArrows, 5);
    }
}

//==============================================================================
TEST (PadLook, StatesTable)
{
    // Expected colours per state. When a pad is on, the playhead turns all of it orange; when it
    // is off, only the edge. The alphas are out of 255: 0xD9 is about 85 percent, 0x99 is 60 and
    // 0x1F is 12.
    const struct
    {
        const char* name;
        bool on, playhead, over;
        juce::Colour centre; // transparent for none
        juce::Colour edge;
    } cases[] = {
        { "on-playhead", true, true, false, ui::orange, ui::orange },
        { "on", true, false, false, ui::white, ui::white },
        { "on-hover", true, false, true, ui::white.withAlpha ((juce::uint8) 0xD9),
          ui::white.withAlpha ((juce::uint8) 0xD9) },
        { "off-playhead", false, true, false, juce::Colours::transparentBlack, ui::orange },
        { "off", false, false, false, juce::Colours::transparentBlack, ui::white.withAlpha ((juce::uint8) 0x99) },
        { "off-hover", false, false, true, ui::white.withAlpha ((juce::uint8) 0x1F), ui::white },
    };

    for (const auto& c : cases)
    {
        ui::Pad pad ("05");
        pad.setBounds (0, 0, 54, 62);
        // Sets the state without notifying listeners, as only the drawing is tested.
        pad.setToggleState (c.on, juce::dontSendNotification);
        pad.playhead = c.playhead;
        if (c.over)
            pad.setState (juce::Button::buttonOver);

        const auto img = pad.createComponentSnapshot (pad.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, juce::String ("pad-") + c.name);

        EXPECT_TRUE (near (img.getPixelAt (40, 45), c.centre, 4))
            << c.name << " centre " << img.getPixelAt (40, 45).toString();
        // Leaves out the edge for off-hover alone; the other five cases compare it.
        if (! c.over || c.on)
        {
            EXPECT_TRUE (near (img.getPixelAt (0, 45), c.edge, 4))
                << c.name << " edge " << img.getPixelAt (0, 45).toString();
        }
    }
}
} // namespace
