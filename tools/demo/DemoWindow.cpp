#include "DemoWindow.h"

using namespace kiv;

namespace demo
{
DemoComponent::DemoComponent (DemoSession& s) : session (s)
{
    editor.reset (session.processor().createEditorIfNeeded());
    if (editor != nullptr)
        addAndMakeVisible (*editor);
    session.attachEditor (editor.get());

    setWantsKeyboardFocus (true);
    addMouseListener (this, true);
    fitToEditor();
    startTimer (100);
}

DemoComponent::~DemoComponent()
{
    stopTimer();
    removeMouseListener (this);
    session.attachEditor (nullptr);
    editor.reset(); // tells the processor itself that its editor is gone
}

void DemoComponent::fitToEditor()
{
    const int w = editor != nullptr ? editor->getWidth() : 1200;
    const int h = editor != nullptr ? editor->getHeight() : 700;
    setSize (juce::jmax (w, 900), h + stripHeight);
}

void DemoComponent::childBoundsChanged (juce::Component* child)
{
    // The editor sizes itself (and may be resized by the user): the strip follows it.
    if (child == editor.get())
        fitToEditor();
}

void DemoComponent::resized()
{
    if (editor != nullptr)
        editor->setTopLeftPosition (0, 0);
}

void DemoComponent::paint (juce::Graphics& g)
{
    auto strip = getLocalBounds().removeFromBottom (stripHeight);
    g.setColour (juce::Colour (0xff101418));
    g.fillRect (strip);

    strip.reduce (12, 4);
    g.setColour (juce::Colour (0xffffb020));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::bold));
    g.drawText ("DEMO  /  " + shownStatus, strip.removeFromTop (strip.getHeight() / 2),
                juce::Justification::centredLeft);

    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    g.drawText ("SPACE play/stop  + - tempo  W knob walk  K turn a knob  C own clock  O power  U unplug  "
                "R remote channel  D row 1 direction  E Euclid  J chain  V row 2 window  I busy  Q quit",
                strip, juce::Justification::centredLeft);
}

void DemoComponent::mouseUp (const juce::MouseEvent&)
{
    if (dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        grabKeyboardFocus();
}

void DemoComponent::timerCallback()
{
    const auto status = session.statusLine();
    if (status != shownStatus)
    {
        shownStatus = status;
        repaint (getLocalBounds().removeFromBottom (stripHeight));
    }
}

bool DemoComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto c = key == juce::KeyPress::spaceKey ? (juce::juce_wchar) ' ' : key.getTextCharacter();

    if (c == 'q' || c == 'Q' || key == juce::KeyPress::escapeKey)
    {
        if (onQuit)
            onQuit();
    }
    else if (! session.pressKey (c))
        return false;

    timerCallback();
    return true;
}

//==============================================================================
DemoWindow::DemoWindow (DemoSession& session, std::function<void()> onClose)
    : juce::DocumentWindow ("KIV Remote demo: emulated KIV 16/3, simulated host", juce::Colour (0xff101418),
                            juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      closed (std::move (onClose))
{
    auto* content = new DemoComponent (session);
    content->onQuit = [this] { closeButtonPressed(); };
    setUsingNativeTitleBar (true);
    setContentOwned (content, true);
    // Keys reach the window from whichever control has the focus, unless it used them.
    addKeyListener (content);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    content->grabKeyboardFocus();
}

void DemoWindow::closeButtonPressed()
{
    if (closed)
        closed();
}
} // namespace demo
