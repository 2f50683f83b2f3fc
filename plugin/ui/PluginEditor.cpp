#include "ui/PluginEditor.h"

#include "core/PluginProcessor.h"
#include "ui/Colours.h"
#include "ui/EditorSizing.h"

namespace kiv
{
namespace
{
constexpr int refreshMs = 33;
constexpr int tooltipDelayMs = 500;
constexpr int smallestStoredWidth = 100;

/** Keys belong to the host: the space bar starts its transport, the arrows move its
    cursor. JUCE's buttons and combo boxes take the keyboard when clicked, and then an
    arrow would change a row's direction or Return mute a step, with nothing on screen
    saying where the keys go. So no control here takes it. */
void leaveKeysToTheHost (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
        leaveKeysToTheHost (*child);
    }
}
} // namespace

KIVRemoteEditor::KIVRemoteEditor (KIVRemoteProcessor& processorToShow)
    : KIVRemoteEditor (processorToShow, processorToShow.controller())
{}

KIVRemoteEditor::KIVRemoteEditor (juce::AudioProcessor& processorToShow, Controller& controller)
    : juce::AudioProcessorEditor (processorToShow),
      face (controller),
      tooltips (this, tooltipDelayMs),
      remote (controller)
{
    using namespace ui::sizing;
    constructing = true;

    setLookAndFeel (&look);
    addAndMakeVisible (face);
    face.onFit = [this] { fillScreen(); };

    setResizable (true, true);
    setResizeLimits (minW, heightFor (minW), maxW, heightFor (maxW));
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) designW / designH);

    const double scale = remote.storedScale (0.75);
    const int w = openingWidth (remote.window().width.load(), scale);
    setSize (w, heightFor (w));

    leaveKeysToTheHost (*this);
    constructing = false;
    startTimer (refreshMs);
}

KIVRemoteEditor::~KIVRemoteEditor()
{
    stopTimer();
    // The per-user width reaches the disk when the window closes.
    remote.flushDefaults();
    setLookAndFeel (nullptr);
}

void KIVRemoteEditor::paint (juce::Graphics& g) { g.fillAll (ui::orange); }

void KIVRemoteEditor::resized()
{
    // Only the width decides the scale; the height follows from the fixed aspect.
    face.setBounds (0, 0, ui::sizing::designW, ui::sizing::designH);
    face.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) ui::sizing::designW));

    if (! constructing && getWidth() >= smallestStoredWidth)
    {
        remote.window().width.store (getWidth());
        remote.storeScale (getWidth() / (double) ui::sizing::designW);
    }
}

void KIVRemoteEditor::fillScreen()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        fillScreen (display->userArea);
}

juce::ResizableWindow* KIVRemoteEditor::movableWindow() const
{
    // The standalone app and the demo hold the editor in a window of JUCE's own, which
    // the editor may move; a host's window (a plug-in wrapper on the host's native
    // window) is the host's to place.
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    return window != nullptr && window->isOnDesktop() ? window : nullptr;
}

namespace
{
/** The window's bounds on the screen with the frame its window manager draws around it,
    and whether the window manager said how large that frame is. */
struct Outer
{
    juce::Rectangle<int> bounds;
    bool frameKnown = false;
};

Outer outerBounds (const juce::Component& window)
{
    const auto* peer = window.getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
    if (frame)
        return { frame->addedTo (window.getScreenBounds()), true };

    // A window manager that says nothing of its frame (twm, for one) still draws a title
    // bar, and places that frame where the window is asked to go.
    const auto inside = window.getScreenBounds();
    return { inside.withTop (inside.getY() - ui::sizing::unknownTitleBar), false };
}
} // namespace

void KIVRemoteEditor::fillScreen (juce::Rectangle<int> userArea)
{
    using namespace ui::sizing;

    auto* window = movableWindow();
    const auto around = window != nullptr ? juce::Point<int> (outerBounds (*window).bounds.getWidth() - getWidth(),
                                                              outerBounds (*window).bounds.getHeight() - getHeight())
                                          : juce::Point<int>();
    // An editor on no window yet has no place on the screen to grow from.
    const auto corner = getPeer() != nullptr ? getScreenPosition() : userArea.getPosition();
    const auto area = fitArea (userArea, window != nullptr, corner, around);

    if (fitGoesBack (getWidth(), area, remote.window().widthBeforeFit.load()))
    {
        const int w0 = remote.window().widthBeforeFit.exchange (0);
        setBounds (getX(), getY(), w0, heightFor (w0));
    }
    else
    {
        const auto filled = filledSize (area);
        remote.window().widthBeforeFit.exchange (getWidth());
        setBounds (getX(), getY(), filled.getWidth(), filled.getHeight());
    }

    // Grown at its old place, the window would hang off the screen with FIT out of reach.
    if (window != nullptr)
    {
        const auto outer = outerBounds (*window);
        const auto inside = keptInside (outer.bounds, userArea);
        if (inside != outer.bounds)
            window->setTopLeftPosition (outer.frameKnown
                                            ? window->getPosition() + (inside.getPosition() - outer.bounds.getPosition())
                                            : inside.getPosition());
    }
}

void KIVRemoteEditor::timerCallback() { face.refresh (juce::Time::getMillisecondCounterHiRes()); }

namespace ui
{
juce::AudioProcessorEditor* createEditor (KIVRemoteProcessor& processor) { return new KIVRemoteEditor (processor); }
} // namespace ui
} // namespace kiv
