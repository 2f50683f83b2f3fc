/*
 * Stacks the transport bar over the plug-in's editor and lets the editor's size drive the rest: a
 * change of its bounds resizes the content, which rescales the bar, and the window follows the
 * content it owns. Keys go straight to the transport. The title bar's menu does no work itself but
 * hands the choice to a callback its owner sets.
 */
#include "standalone/AppWindow.h"

namespace kiv::standalone
{
AppContent::AppContent (juce::AudioProcessor& processorToShow, OwnTransport& transportToUse)
    : processor (processorToShow),
      transport (transportToUse),
      transportBar (transportToUse)
{
    transportBar.setLookAndFeel (&look);
    addAndMakeVisible (transportBar);

    pluginEditor.reset (processor.createEditorIfNeeded());
    if (pluginEditor != nullptr)
        addAndMakeVisible (*pluginEditor);

    setWantsKeyboardFocus (true);
    // Listening on itself, the content also gets keys that a focused child left unused.
    addKeyListener (this);
    fitToEditor();
}

AppContent::~AppContent()
{
    removeKeyListener (this);
    pluginEditor.reset(); // tells the processor itself that its editor is gone
    transportBar.setLookAndFeel (nullptr);
}

int AppContent::barHeight() const
{
    const int w = pluginEditor != nullptr ? pluginEditor->getWidth() : TransportBar::designW;
    // The bar keeps its proportions: an editor twice designW wide gets a bar twice designH high.
    return juce::roundToInt (TransportBar::designH * (double) w / TransportBar::designW);
}

void AppContent::fitToEditor()
{
    const int w = pluginEditor != nullptr ? pluginEditor->getWidth() : TransportBar::designW;
    const int h = pluginEditor != nullptr ? pluginEditor->getHeight() : 0;
    setSize (w, barHeight() + h);
}

void AppContent::childBoundsChanged (juce::Component* child)
{
    // resized() moves both children and so leads back here. The bar is ignored, and for the editor
    // the size comes out unchanged, so setSize() does nothing and the loop ends.
    if (child == pluginEditor.get())
        fitToEditor();
}

void AppContent::resized()
{
    const float scale = (float) getWidth() / (float) TransportBar::designW;
    // Laid out at its design size whatever the width; the transform alone does the scaling.
    transportBar.setBounds (0, 0, TransportBar::designW, TransportBar::designH);
    transportBar.setTransform (juce::AffineTransform::scale (scale));
    if (pluginEditor != nullptr)
        pluginEditor->setTopLeftPosition (0, barHeight());
}

bool AppContent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::spaceKey)
    {
        transport.togglePlaying();
        transportBar.refresh();
        return true;
    }
    if (key.getTextCharacter() == 't' || key.getTextCharacter() == 'T')
    {
        transport.tap (juce::Time::getMillisecondCounterHiRes());
        return true;
    }
    return false;
}

AppWindow::AppWindow (const juce::String& title, std::unique_ptr<AppContent> content)
    : juce::DocumentWindow (title, juce::Colour (0xff2a2350),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    // Named through Component because ResizableWindow's own version asserts in debug builds that
    // children belong in the content component.
    juce::Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] {
        juce::PopupMenu m;
        m.addItem ((int) Choice::SaveState, "Save current state...");
        m.addItem ((int) Choice::LoadState, "Load a saved state...");
        m.addSeparator();
        m.addItem ((int) Choice::ResetState, "Reset to default state");
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                         [safe = juce::Component::SafePointer<AppWindow> (this)] (int result) {
                             // The menu answers later, when the window may be gone. A result of 0
                             // means it was dismissed, so Choice starts at 1.
                             if (safe != nullptr && result != 0 && safe->onChoice)
                                 safe->onChoice ((Choice) result);
                         });
    };

    // The window follows the editor's size; the editor keeps its own limits and aspect.
    setContentOwned (content.release(), true);
    setResizable (false, false);
}

void AppWindow::closeButtonPressed() { juce::JUCEApplicationBase::quit(); }

void AppWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}
} // namespace kiv::standalone
