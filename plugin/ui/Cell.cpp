#include "ui/Cell.h"

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Painters.h"

namespace kiv::ui
{
juce::String twoDigits (int v) { return juce::String (v).paddedLeft ('0', 2); }

Cell::Cell (const juce::String& labelText, int lowest, int highest)
    : label (labelText),
      lo (lowest),
      hi (highest),
      value (lowest)
{}

Cell::~Cell() = default;

void Cell::attach (juce::RangedAudioParameter& parameter)
{
    // Host-side changes (automation, undo, project load) are shown as they are, not
    // limited to lo..hi and not passed to onChange: the host already knows about them.
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float v) {
        value = juce::roundToInt (v);
        repaint();
    });
    attachment->sendInitialUpdate();
}

void Cell::setValue (int v)
{
    if (v == value)
        return;

    value = v;
    repaint();

    if (attachment != nullptr)
    {
        if (dragging)
            attachment->setValueAsPartOfGesture ((float) v);
        else
            attachment->setValueAsCompleteGesture ((float) v);
    }

    if (onChange)
        onChange (v);
}

void Cell::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.x;
    const int w = getWidth();

    if (x >= w - 24)
    {
        setValue (juce::jlimit (lo, hi, value + 1));
    }
    else if (x >= w - 48)
    {
        setValue (juce::jlimit (lo, hi, value - 1));
    }
    else
    {
        // The gesture opens here, before any change, so the host sees exactly one
        // begin and one end around the whole drag, even if the value never moves.
        dragging = true;
        dragStart = value;

        if (attachment != nullptr)
            attachment->beginGesture();
    }
}

void Cell::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    setValue (juce::jlimit (lo, hi, dragStart + juce::roundToInt ((float) -dy * 0.125f)));
}

void Cell::mouseUp (const juce::MouseEvent&)
{
    if (dragging && attachment != nullptr)
        attachment->endGesture();

    dragging = false;
}

void Cell::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    wheelAccum += wheel.deltaY * 8.0f;

    // Steps at a limit change nothing but still use up their share, so a long flick
    // against the end does not bank movement for later.
    while (wheelAccum >= 1.0f)
    {
        setValue (juce::jlimit (lo, hi, value + 1));
        wheelAccum -= 1.0f;
    }

    while (wheelAccum <= -1.0f)
    {
        setValue (juce::jlimit (lo, hi, value - 1));
        wheelAccum += 1.0f;
    }
}

juce::String Cell::textFor (int v) const { return format ? format (v) : twoDigits (v); }

void Cell::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();

    g.setColour (white);
    g.setFont (mono (12.0f, true));
    textLine (g, label, 4, 30, juce::Justification::left, w - 8.0f);

    g.setColour (highlight && highlight (value) ? deep : white);
    g.setFont (chakra (22.0f));
    textLine (g, textFor (value), 4, 58, juce::Justification::left, w - 52.0f);

    // The arrows, each in the middle of the 24 units a click on it takes. Drawn, not
    // typed: the font's guillemets shrink to a few pixels in a small window, too small
    // to see where to click. Here they are never less than 8 pixels wide and 12 high.
    g.setColour (white);
    const float unitsPerPixel = 1.0f / juce::jmax (0.01f, devicePixelsPerUnit (g));
    const float halfW = juce::jmax (4.0f, 4.0f * unitsPerPixel), halfH = juce::jmax (7.0f, 6.0f * unitsPerPixel);
    const float stroke = juce::jmax (2.0f, 1.5f * unitsPerPixel);
    for (const int towards : { -1, 1 })
    {
        const float cx = w - (towards < 0 ? 36.0f : 12.0f), cy = 51.0f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - (float) towards * halfW, cy - halfH);
        chevron.lineTo (cx + (float) towards * halfW, cy);
        chevron.lineTo (cx - (float) towards * halfW, cy + halfH);
        g.strokePath (chevron, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered));
    }
}
} // namespace kiv::ui
