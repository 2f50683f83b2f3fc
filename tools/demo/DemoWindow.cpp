#include "DemoWindow.h"
#include "DemoKeys.h"

#include "ui/EditorSizing.h"

using namespace kiv;

namespace demo
{
DemoComponent::DemoComponent (DemoSession& s) : session (s)
{
    if (auto* own = session.appTransport())
    {
        app = std::make_unique<kiv::standalone::AppContent> (session.processor(), *own);
        editor = app->editor();
        shown = app.get();
    }
    else
    {
        ownEditor.reset (session.processor().createEditorIfNeeded());
        editor = ownEditor.get();
        shown = editor;
    }
    if (shown != nullptr)
        addAndMakeVisible (*shown);
    session.attachEditor (editor);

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
    editor = nullptr;
    shown = nullptr;
    app.reset();
    ownEditor.reset(); // tells the processor itself that its editor is gone
}

namespace
{
/** The strip's room for the keys: narrower than this, the window would cut them off. */
constexpr int narrowestWindow = 900;

/** The keys, with their names, in as many lines as `lines`, evenly filled. */
juce::StringArray keyLines (int lines)
{
    juce::StringArray entries;
    for (const auto& k : demoKeys())
        entries.add ((k.key == ' ' ? juce::String ("SPACE") : juce::String::charToString (k.key).toUpperCase()) + " "
                     + k.name);
    entries.add ("Q quit");

    juce::StringArray out;
    const int perLine = (entries.size() + lines - 1) / lines;
    for (int i = 0; i < entries.size(); i += perLine)
    {
        juce::StringArray line;
        for (int j = i; j < juce::jmin (entries.size(), i + perLine); ++j)
            line.add (entries[j]);
        out.add (line.joinIntoString ("  "));
    }
    return out;
}
} // namespace

void DemoComponent::fitToEditor()
{
    const int w = shown != nullptr ? shown->getWidth() : 1200;
    const int h = shown != nullptr ? shown->getHeight() : 700;
    const juce::ScopedValueSetter<bool> guard (fitting, true);
    setSize (juce::jmax (w, narrowestWindow), h + stripHeight);
}

void DemoComponent::childBoundsChanged (juce::Component* child)
{
    // The editor sizes itself (and may be resized by the user): the strip follows it.
    if (child == shown)
        fitToEditor();
}

void DemoComponent::resized()
{
    if (shown == nullptr)
        return;

    shown->setTopLeftPosition (0, 0);

    // Resized from outside: the window's width decides the editor's, as in a host. The
    // editor's own limits and aspect hold, and the window then takes the editor's size.
    // Under the Standalone's bar the app's own window rules apply instead.
    if (! fitting && app == nullptr && editor != nullptr
        && getWidth() != juce::jmax (editor->getWidth(), narrowestWindow))
    {
        using namespace kiv::ui::sizing;
        const int w = juce::jlimit (minW, maxW, getWidth());
        editor->setSize (w, heightFor (w));
        fitToEditor();
    }
}

void DemoComponent::paint (juce::Graphics& g)
{
    auto strip = getLocalBounds().removeFromBottom (stripHeight);
    g.setColour (juce::Colour (0xff101418));
    g.fillRect (strip);

    strip.reduce (12, 4);
    g.setColour (juce::Colour (0xffffb020));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::bold));
    g.drawFittedText ("DEMO  /  " + shownStatus, strip.removeFromTop (strip.getHeight() / 3),
                      juce::Justification::centredLeft, 1, 0.7f);

    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    const auto lines = keyLines (2);
    const int lineHeight = strip.getHeight() / juce::jmax (1, lines.size());
    for (const auto& line : lines)
        g.drawFittedText (line, strip.removeFromTop (lineHeight), juce::Justification::centredLeft, 1, 0.7f);
}

void DemoComponent::mouseUp (const juce::MouseEvent&)
{
    // Focus is taken back from buttons alone; a text field being edited keeps the keyboard.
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
    // Space is matched by key code, so it works even if the key press carries no text character.
    const auto c = key == juce::KeyPress::spaceKey ? (juce::juce_wchar) ' ' : key.getTextCharacter();

    if (c == 'q' || c == 'Q' || key == juce::KeyPress::escapeKey)
    {
        if (onQuit)
            onQuit();
    }
    else if (! session.pressKey (c))
        return false;

    // Shows the key's effect at once instead of up to 100 ms later.
    timerCallback();
    return true;
}

//==============================================================================
DemoWindow::DemoWindow (DemoSession& session, std::function<void()> onClose)
    : juce::DocumentWindow (session.appTransport() != nullptr ? "KIV Remote demo: emulated KIV 16/3, the Standalone app"
                                                              : "KIV Remote demo: emulated KIV 16/3, simulated host",
                            juce::Colour (0xff101418),
                            juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      closed (std::move (onClose))
{
    auto* content = new DemoComponent (session);
    content->onQuit = [this] { closeButtonPressed(); };
    setUsingNativeTitleBar (true);
    setContentOwned (content, true);
    // The window manager's own resizing (the frame, a maximise) rescales the editor.
    setResizable (true, false);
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
