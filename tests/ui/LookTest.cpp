/*
 * Draws buttons, a combo box, tooltips and popup menu items into images and compares chosen
 * pixels, pixel counts or text extents with the palette and the expected layout. The fixture owns
 * the look, which a test either hands to a component or calls directly. Each picture is saved
 * before its pixels are checked, so a failing run still leaves it to look at. Tooltip placement
 * draws nothing and is judged from the returned rectangles alone.
 */
#include "Snapshot.h"

#include "ui/Colours.h"
#include "ui/Look.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>

using namespace kiv;

namespace
{
/** Counts the pixels in `area` close to `colour` (opaque ones only). */
int countNear (const juce::Image& img, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (img.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Components are painted straight into images, so no window and no display are needed.
class LookTest : public ::testing::Test
{
protected:
    ui::Look look;
};

//==============================================================================
struct ButtonCase
{
    // Names both the saved picture and the generated test, so it must be unique in the list and
    // hold only characters GoogleTest accepts in a test name.
    const char* name;
    int kind; // -1: never set
    bool toggled, down;
    bool block;  // a white chamfered block (else an outline)
    bool square; // the orange indicator square
    juce::Colour caption;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo (const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonLook : public LookTest, public ::testing::WithParamInterface<ButtonCase>
{};

TEST_P (ButtonLook, DrawsItsKindAndState)
{
    const auto& c = GetParam();
    juce::TextButton button ("SEND");
    button.setLookAndFeel (&look);
    // A kind of -1 leaves the button without one, so the look's fallback is what gets drawn.
    if (c.kind >= 0)
        ui::setKind (button, (ui::Kind) c.kind);
    button.setClickingTogglesState (false);
    button.setToggleState (c.toggled, juce::dontSendNotification);
    if (c.down)
        button.setState (juce::Button::buttonDown);
    button.setBounds (0, 0, 120, 40);

    // At scale 1 one image pixel is one component unit, so the coordinates below can be read
    // against the 120 by 40 bounds.
    const auto img = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    button.setLookAndFeel (nullptr);
    saveSnapshot (img, juce::String ("button-") + c.name);

    if (c.block)
    {
        EXPECT_EQ (img.getPixelAt (1, 1).getAlpha(), 0) << "the top-left corner is cut off";
        // Two points well apart, near the top right and the bottom left, tell a filled block from
        // a mere outline.
        EXPECT_TRUE (near (img.getPixelAt (110, 5), ui::white));
        EXPECT_TRUE (near (img.getPixelAt (1, 35), ui::white));
    }
    else
    {
        EXPECT_TRUE (near (img.getPixelAt (0, 20), ui::white)) << "outline";
        EXPECT_EQ (img.getPixelAt (110, 5).getAlpha(), 0) << "hollow";
    }

    // Comparing with the flag checks both ways: the square must be missing wherever the case
    // doesn't ask for it.
    EXPECT_EQ (near (img.getPixelAt (11, 20), ui::orange), c.square);

    // The caption sits around the centre; it is the only thing drawn there.
    const juce::Rectangle<int> caption (30, 10, 60, 20);
    EXPECT_GT (countNear (img, caption, c.caption), 5) << "caption colour";
    // Each palette colour other than the caption's must be absent here, except the white that
    // fills a block. For "ToggleOn" deep and white may appear, while a single orange pixel fails.
    for (auto other : { ui::white, ui::orange, ui::deep })
    {
        const bool allowed = other == c.caption || (c.block && other == ui::white);
        EXPECT_TRUE (allowed || countNear (img, caption, other) == 0) << other.toString();
    }
}

// Being on and being held down both give the block. The square needs the toggle kind and the on
// state together. A block's caption is orange, or deep on a toggle.
INSTANTIATE_TEST_SUITE_P (
    Kinds, ButtonLook,
    ::testing::Values (ButtonCase { "NoKindOff", -1, false, false, false, false, ui::white },
                       ButtonCase { "NoKindOnIsPlain", -1, true, false, true, false, ui::orange },
                       ButtonCase { "SmallDown", ui::small, false, true, true, false, ui::orange },
                       ButtonCase { "ToggleOn", ui::toggle, true, false, true, true, ui::deep },
                       // Holding the mouse on a toggle shows the block, but the square waits for the state.
                       ButtonCase { "TogglePressedNotOn", ui::toggle, false, true, true, false, ui::deep },
                       ButtonCase { "ToggleOff", ui::toggle, false, false, false, false, ui::white }),
    [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
TEST_F (LookTest, ComboBoxFollowsItsParentsEnablement)
{
    juce::Component parent;
    parent.setLookAndFeel (&look);
    juce::ComboBox box;
    box.addItem ("Channel 16", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    parent.addAndMakeVisible (box);
    parent.setBounds (0, 0, 200, 40);
    box.setBounds (0, 0, 200, 40);

    // The box shows its text in a child label, found here by type. JUCE's ComboBox makes a new
    // label when its look changes, so the pointer is fetched after the look is set and not used
    // once it is removed.
    auto label = [&]() -> juce::Label* {
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return l;
        return nullptr;
    }();
    ASSERT_NE (label, nullptr);

    auto render = [&] (const char* name) {
        auto img = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, name);
        return img;
    };

    const auto enabled = render ("combo-enabled");
    EXPECT_EQ (enabled.getPixelAt (100, 38).getAlpha(), 0xFF) << "underline";
    EXPECT_TRUE (near (enabled.getPixelAt (192, 23), ui::orange, 10)) << "caret";
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getAlpha(), 0xFF);

    // Only the parent is disabled. JUCE counts a child as disabled when any ancestor is, so the
    // box must dim though its own flag is unchanged.
    parent.setEnabled (false);
    const auto disabled = render ("combo-disabled");
    // 0x73 is 115 of 255, about 45 % opacity. The drawn pixels get a margin of 2 for blending,
    // while the label's colour must match exactly.
    EXPECT_NEAR (disabled.getPixelAt (100, 38).getAlpha(), 0x73, 2);
    EXPECT_NEAR (disabled.getPixelAt (192, 23).getAlpha(), 0x73, 2);
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getAlpha(), 0x73);

    // Enabling again must bring back full opacity, which catches a dimmed label colour left behind
    // by the disabled drawing.
    parent.setEnabled (true);
    const auto again = render ("combo-reenabled");
    EXPECT_EQ (again.getPixelAt (100, 38).getAlpha(), 0xFF);
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getAlpha(), 0xFF);

    parent.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (LookTest, TooltipOpensAwayFromTheNearerEdges)
{
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);
    const juce::String tip ("Sends every setting to the KIV now.");

    // The point lies past the middle of the screen (800, 500) on both axes, so the box must end to
    // the left of it and above it.
    const auto lowerRight = look.getTooltipBounds (tip, { 1200, 800 }, screen);
    EXPECT_LT (lowerRight.getRight(), 1200);
    EXPECT_LT (lowerRight.getBottom(), 800);

    const auto upperLeft = look.getTooltipBounds (tip, { 300, 200 }, screen);
    // Short of the middle on both axes, the box opens right and down, at 300 + 24 and 200 + 6. Its
    // size depends on the tip and not on the side it opens to.
    EXPECT_EQ (upperLeft.getX(), 324);
    EXPECT_EQ (upperLeft.getY(), 206);
    EXPECT_EQ (upperLeft.getWidth(), lowerRight.getWidth());
    EXPECT_EQ (upperLeft.getHeight(), lowerRight.getHeight());

    // A long tip near the right edge of a small area would start left of it: pushed back in.
    const juce::Rectangle<int> small (100, 100, 300, 200);
    const juce::String longTip ("Choose the port wired to the KIV's MIDI IN. The plug-in sends "
                                "its configuration and, unless Live sends it, the clock there.");
    // The point's x of 390 is right of the area's middle, 250, so the box opens leftwards. Being
    // contained also means that it is no wider than 300 or taller than 200.
    const auto pushed = look.getTooltipBounds (longTip, { 390, 110 }, small);
    EXPECT_TRUE (small.contains (pushed)) << pushed.toString();
    EXPECT_EQ (pushed.getX(), 100);
}

TEST_F (LookTest, TooltipBoxFitsTheTextItDraws)
{
    // A one-liner, a tip that breaks into two lines and the longest row tooltip.
    const struct
    {
        const char* tip;
        int lines;
    } tips[] = {
        { "MIDI ports, clock and remote channel.", 1 },
        { "Joins rows end to end into one sequence. Restart Live's transport after changing it.", 2 },
        { "Knobs send CC 7 (usually Volume). Your synth decides what it controls. No notes are played. "
          "A value of 0 silences the synth.",
          3 },
    };
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);

    for (const auto& t : tips)
    {
        SCOPED_TRACE (t.tip);
        // The image takes exactly the size the look asks for, so measuring and drawing are tested
        // against each other.
        const auto box = look.getTooltipBounds (t.tip, { 300, 200 }, screen);
        juce::Image img (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        {
            juce::Graphics g (img);
            look.drawTooltip (g, t.tip, box.getWidth(), box.getHeight());
        }
        saveSnapshot (img, "tooltip-fit-" + juce::String (t.lines));

        // Where the white text lies, right of the orange edge bar, and in how many
        // bands of rows (lines).
        juce::Rectangle<int> text;
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < img.getHeight(); ++y)
        {
            bool inked = false;
            // The wide tolerance of 110 also takes in the softened edges of the letters.
            for (int x = 4; x < img.getWidth(); ++x)
                if (near (img.getPixelAt (x, y), ui::white, 110))
                {
                    inked = true;
                    text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });
                }
            // A band is counted where an inked row follows a blank one: ink on rows 10 to 20 and
            // 26 to 36 gives 2. Lines that touched would count as one.
            bands += inked && ! inBand ? 1 : 0;
            inBand = inked;
        }
        ASSERT_FALSE (text.isEmpty());

        // The lines the box was sized for are the lines drawn: as many, filling the
        // box's height and width within its padding, not squeezed onto one line.
        EXPECT_EQ (bands, t.lines);
        // A box 60 high, for example, needs text at least (60 - 20) * 6 / 10 = 24 high.
        EXPECT_GE (text.getHeight(), (box.getHeight() - 20) * 6 / 10) << text.toString();
        // The gap on the right must be 14 to 24 pixels: less means the text enters the padding,
        // more means the box was measured for wider lines than were drawn.
        const int rightRoom = box.getWidth() - text.getRight();
        EXPECT_GE (text.getX(), 14);
        EXPECT_GE (rightRoom, 14) << "text runs past the padding";
        EXPECT_LE (rightRoom, 24) << "box wider than its text";
        // The gaps above and below may differ by up to 8, as ink rarely fills a line's height
        // evenly.
        EXPECT_NEAR (text.getY(), box.getHeight() - text.getBottom(), 8) << text.toString();
        EXPECT_GE (text.getY(), 8);
    }
}

TEST_F (LookTest, TooltipAndPopupCarryTheOrangeEdge)
{
    juce::Image img (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (img);
        look.drawTooltip (g, "RESCAN", 200, 60);
    }
    saveSnapshot (img, "tooltip");
    EXPECT_TRUE (near (img.getPixelAt (1, 30), ui::orange));
    EXPECT_TRUE (near (img.getPixelAt (190, 5), ui::deep));
    // The area is the box less 14 pixels at each side and 8 at top and bottom, which keeps the
    // edge bar out of the count.
    EXPECT_GT (countNear (img, { 14, 8, 172, 44 }, ui::white, 40), 5) << "text";

    juce::Image menu (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (menu);
        look.drawPopupMenuBackground (g, 200, 100);
        // The flags after the area are separator, active, highlighted, ticked and submenu. This
        // item is active, highlighted and ticked; the next is ticked only.
        look.drawPopupMenuItem (g, { 0, 10, 200, 34 }, false, true, true, true, false, "Row 1", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 50, 200, 34 }, false, false, false, true, false, "Row 2", {}, nullptr, nullptr);
    }
    saveSnapshot (menu, "popup");
    EXPECT_TRUE (near (menu.getPixelAt (100, 1), ui::orange)) << "top bar";
    EXPECT_TRUE (near (menu.getPixelAt (190, 12), ui::orange)) << "highlighted item";
    // Both ticks are sampled at the middle of their items, 10 + 17 and 50 + 17. On the orange
    // highlight an orange tick would vanish, hence the white one.
    EXPECT_TRUE (near (menu.getPixelAt (14, 27), ui::white)) << "tick on a highlighted item";
    EXPECT_TRUE (near (menu.getPixelAt (14, 67), ui::orange)) << "tick on a plain item";
    // This is the same spot within the item as the highlight check above, 2 pixels below its top,
    // so the two results compare directly.
    EXPECT_TRUE (near (menu.getPixelAt (190, 52), ui::deep)) << "inactive item is not highlighted";
}
} // namespace
