// FIT used to grow the window where it stood, so a window low on the screen came out
// hanging off it, with FIT (and "click again to go back") out of reach. Filled and back
// again, the window must stay inside the display's usable area: a window of the editor's
// own (the standalone app, the demo) is moved into it, a host's window is only grown as
// far as the area reaches from where the host put it.

#include "EditorFixture.h"
#include "Snapshot.h"

#include "ui/EditorSizing.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace
{
const juce::Rectangle<int> userArea { 0, 0, 1600, 1000 };

struct WindowOnScreen : public ::testing::Test
{
    FreshDefaults fresh;
    emulation::ScopedVirtualMidi midi;
    KIVRemoteProcessor proc;
};

TEST_F (WindowOnScreen, FitMovesTheEditorsOwnWindowInsideTheUserArea)
{
    // JUCE's own title bar, so that no window manager's frame enters the sums.
    juce::DocumentWindow window ("KIV Remote", juce::Colours::black, 0, true);
    auto* editor = new KIVRemoteEditor (proc);
    window.setContentOwned (editor, true);
    window.setTopLeftPosition (700, 500);
    window.setVisible (true);
    ASSERT_EQ (editor->getWidth(), 1200);

    editor->fillScreen (userArea);
    EXPECT_GT (editor->getWidth(), 1200) << "filled";
    EXPECT_TRUE (userArea.contains (window.getScreenBounds())) << window.getScreenBounds().toString();
    // Its frame and title bar need room too: the editor is less than the filled size.
    EXPECT_LT (editor->getHeight(), ui::sizing::filledSize (userArea).getHeight());

    editor->fillScreen (userArea);
    EXPECT_EQ (editor->getWidth(), 1200) << "back";
    EXPECT_TRUE (userArea.contains (window.getScreenBounds())) << window.getScreenBounds().toString();
}

TEST_F (WindowOnScreen, FitGrowsAHostsWindowOnlyAsFarAsTheAreaReaches)
{
    // A host's window: a plain desktop component the editor sits in, which the editor
    // must not move.
    juce::Component hostWindow;
    KIVRemoteEditor editor (proc);
    hostWindow.addAndMakeVisible (editor);
    hostWindow.setBounds (400, 200, editor.getWidth(), editor.getHeight());
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    editor.fillScreen (userArea);
    const auto onScreen = editor.getScreenBounds();
    EXPECT_EQ (hostWindow.getScreenPosition(), juce::Point<int> (400, 200)) << "the host's window stays put";
    EXPECT_GT (editor.getWidth(), 1100) << "filled as far as it can";
    EXPECT_TRUE (userArea.contains (onScreen)) << onScreen.toString();

    editor.fillScreen (userArea);
    EXPECT_EQ (editor.getWidth(), 1200) << "back";
    hostWindow.removeFromDesktop();
}

TEST_F (WindowOnScreen, FitOnAScreenSmallerThanTheEditorKeepsTheSmallestEditorAndItsCorner)
{
    KIVRemoteEditor editor (proc);
    editor.fillScreen ({ 0, 0, 640, 400 });
    EXPECT_EQ (editor.getWidth(), ui::sizing::minW) << "not shrunk below the smallest editor";
    EXPECT_EQ (editor.getHeight(), ui::sizing::heightFor (ui::sizing::minW));
    saveSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "editor-fit-small-screen");
}
} // namespace
