#include "ui/Look.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"

namespace kiv::ui
{
namespace
{
const juce::Identifier kindKey { "kind" };

juce::Colour whiteAlpha (int alpha) { return white.withAlpha ((juce::uint8) alpha); }

juce::Colour comboTextColour (const juce::ComboBox& box) { return whiteAlpha (box.isEnabled() ? 0xFF : 0x73); }

constexpr float tooltipTextSize = 17.0f;
constexpr float tooltipMaxWidth = 420.0f;

/** The tooltip's text as it is drawn: balanced lines no wider than `maxWidth`. The box
    is sized from this layout and the text is drawn from it, so the two cannot disagree
    about where the lines break. */
juce::TextLayout tooltipLayout (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.append (text, chakra (tooltipTextSize), white);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

// The brand mark ends 19 design units left of the window's right edge: 9.5 px in the
// smallest window. The grip keeps to a triangle that fits in there at every size.
constexpr float gripSize = 9.0f;
} // namespace

void setKind (juce::Button& button, Kind kind) { button.getProperties().set (kindKey, (int) kind); }

Kind kindOf (const juce::Component& component)
{
    const int k = component.getProperties().getWithDefault (kindKey, (int) plain);
    return (k == toggle || k == small) ? (Kind) k : plain;
}

//==============================================================================
Look::Look()
{
    setColour (juce::PopupMenu::backgroundColourId, deep);
    setColour (juce::PopupMenu::textColourId, white);
    setColour (juce::ComboBox::textColourId, white);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TooltipWindow::backgroundColourId, deep);
    setColour (juce::TooltipWindow::textColourId, white);
}

Look::~Look() = default;

//==============================================================================
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                 bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool on = down || button.getToggleState();

    if (! on)
    {
        if (highlighted)
        {
            g.setColour (whiteAlpha (0x1F));
            g.fillRect (0.0f, 0.0f, w, h);
        }
        g.setColour (white);
        g.drawRect (0.0f, 0.0f, w, h, 1.5f);
        return;
    }

    // A block with its top-left corner cut off: the look's stand-in for rounded corners.
    juce::Path block;
    block.startNewSubPath (8.0f, 0.0f);
    block.lineTo (w, 0.0f);
    block.lineTo (w, h);
    block.lineTo (0.0f, h);
    block.lineTo (0.0f, 8.0f);
    block.closeSubPath();
    g.setColour (white);
    g.fillPath (block);

    // Only the toggle state lights the square; merely holding the mouse down does not.
    if (kindOf (button) == toggle && button.getToggleState())
    {
        g.setColour (orange);
        g.fillRect (8.0f, h * 0.5f - 3.0f, 6.0f, 6.0f);
    }
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto kind = kindOf (button);
    const float size = kind == plain ? 13.0f : 12.0f;
    const bool on = down || button.getToggleState();

    g.setFont (mono (size, true));
    g.setColour (on ? (kind == toggle ? deep : orange) : white);
    // A toggle's caption keeps clear of its indicator square on either side.
    const float margin = kind == toggle ? 18.0f : 6.0f;
    textLine (g, button.getButtonText(), juce::roundToInt (button.getWidth() * 0.5f),
              juce::roundToInt (button.getHeight() * 0.5f + size * 0.36f), juce::Justification::horizontallyCentred,
              juce::jmax (1.0f, (float) button.getWidth() - 2.0f * margin));
}

//==============================================================================
void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (deep);
    g.setColour (orange);
    g.fillRect (0, 0, width, 3);
    juce::ignoreUnused (height);
}

void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                              bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                              const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (whiteAlpha (0x33));
        g.fillRect (area.getX() + 10, area.getY() + (area.getHeight() - 1) / 2, area.getWidth() - 20, 1);
        return;
    }

    if (isActive && isHighlighted)
    {
        g.setColour (orange);
        g.fillRect (area);
    }

    if (isTicked)
    {
        g.setColour (isHighlighted ? white : orange);
        g.fillRect (area.getX() + 12, area.getY() + area.getHeight() / 2 - 3, 6, 6);
    }

    g.setColour (isActive ? white : whiteAlpha (0x66));
    g.setFont (legible (getPopupMenuFont(), g.getInternalContext().getPhysicalPixelScaleFactor()));
    g.drawFittedText (text, area.getX() + 30, area.getY(), juce::jmax (0, area.getWidth() - 40), area.getHeight(),
                      juce::Justification::centredLeft, 1, 0.0f);
}

void Look::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                       const juce::String& sectionName)
{
    g.setFont (mono (11.0f, true));
    g.setColour (orange);
    textLine (g, sectionName, juce::roundToInt (area.getX() + 12), juce::roundToInt (area.getBottom() - 8));
}

juce::Font Look::getPopupMenuFont() { return chakra (19.0f); }

//==============================================================================
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // isEnabled() is false when any parent is disabled, which is what must fade the box.
    const bool enabled = box.isEnabled();
    const float alpha = enabled ? 1.0f : 0.45f;

    // The box places its label (and so sets its colour) only when resized; a parent being
    // enabled or disabled repaints it without a resize, so the text follows along here.
    const auto textColour = comboTextColour (box);
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->findColour (juce::Label::textColourId) != textColour)
                label->setColour (juce::Label::textColourId, textColour);

    g.setColour (whiteAlpha (enabled ? 0xFF : 0x73));
    g.fillRect (0.0f, (float) height - 2.0f, (float) width, 1.5f);

    const auto top = (float) height - 18.0f;
    juce::Path caret;
    caret.addTriangle ((float) width - 12.0f, top, (float) width - 4.0f, top, (float) width - 8.0f, top + 6.8f);
    g.setColour (orange.withAlpha ((juce::uint8) (enabled ? 255 : juce::roundToInt (alpha * 255.0f))));
    g.fillPath (caret);
}

juce::Font Look::getComboBoxFont (juce::ComboBox&) { return chakra (21.0f); }

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (-2, 0, box.getWidth() - 24, box.getHeight() - 4);

    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);

    label.setJustificationType (juce::Justification::bottomLeft);
    label.setColour (juce::Label::textColourId, comboTextColour (box));
}

juce::PopupMenu::Options Look::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withMaximumNumColumns (3)
        .withStandardItemHeight (34);
}

//==============================================================================
juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText, tooltipMaxWidth);

    const int w = (int) layout.getWidth() + 32;
    const int h = (int) layout.getHeight() + 20;

    // Open away from the nearer edges, so the tip covers neither the pointer nor the screen edge.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (deep);
    g.setColour (orange);
    g.fillRect (0, 0, 3, height);

    const auto room =
        juce::Rectangle<float> (14.0f, 8.0f, (float) juce::jmax (0, width - 28), (float) juce::jmax (0, height - 16));

    // The same lines the box was sized for; only a box squeezed into a small parent
    // area gets its text broken again to its own width.
    auto layout = tooltipLayout (text, tooltipMaxWidth);
    if (layout.getWidth() > room.getWidth() + 0.5f)
        layout = tooltipLayout (text, room.getWidth());

    const float top = room.getY() + juce::jmax (0.0f, (room.getHeight() - layout.getHeight()) * 0.5f);
    layout.draw (g, room.withY (top).withHeight (layout.getHeight()));
}

//==============================================================================
void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    // Three short strokes at 45 degrees, the angle of the look's chamfers, in the accent
    // colour that reads on the white footer and on the dark alarm footer alike.
    const auto right = (float) w, bottom = (float) h;
    const float size = juce::jmin (gripSize, right, bottom);
    g.setColour (orange);
    for (float d = size / 3.0f; d <= size + 0.01f; d += size / 3.0f)
    {
        juce::Path stroke;
        stroke.addQuadrilateral (right - d, bottom, right, bottom - d, right, bottom - d + 1.6f, right - d + 1.6f,
                                 bottom);
        g.fillPath (stroke);
    }
}
} // namespace kiv::ui
