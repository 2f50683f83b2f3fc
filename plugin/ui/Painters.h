#pragma once

#include "device/SetupCheck.h"

#include <juce_graphics/juce_graphics.h>

namespace kiv::ui
{
/** A horizontal stepped rule in white: a bar `thick` tall from x to stepX that steps down
    at 45 degrees to a bar `thin` tall running on to `right`. The bottom edge is straight
    at y + thick. */
void rule (juce::Graphics& g, float x, float y, float right, float stepX, float thick, float thin);

/** The same rule on its side: `thick` wide from top to stepY, then `thin` wide down to
    bottom. The left edge is straight at x. */
void vrule (juce::Graphics& g, float x, float top, float bottom, float thick, float thin, float stepY);

/** A status light filling exactly `area`. Idle (and anything unknown) is a 1.5 outline in
    `idle`; a Warn light gets a white ring only when `ring` is set, a Bad light always. */
void paintLight (juce::Graphics& g, juce::Rectangle<float> area, kiv::SetupLight light, juce::Colour idle, bool ring);

/** Fills a lavender panel: a vertical gradient, a diagonal sheen and faint scan lines.

    `origin` is the calling component's top-left in the front panel's coordinates, so the
    sheen forms one band across every panel it crosses. */
void paintPanel (juce::Graphics& g, const juce::Path& outline, juce::Point<float> origin);

/** One line of text in the current font and colour, starting (or centred, or ending) at x
    with its baseline at y, as Graphics::drawSingleLineText draws it, except that every
    "#" is drawn as a sign of its own.

    The bold text face's "#" closes up into a blot at the sizes the editor uses, so
    "F#2" read as "F2" with a smudge. The sign drawn here has the glyph's proportions
    but keeps two clear device pixels between its strokes at any scale; in the smallest
    windows it takes a little more room than the glyph and the rest of the line moves
    along. */
void textLine (juce::Graphics& g, const juce::String& text, int x, int y,
               juce::Justification justification = juce::Justification::left, float room = 0.0f);

/** Every text the editor draws goes through textLine, which also keeps it legible in
    small windows (see ui::legible): in the current font where that is large enough on
    the screen, else larger; a line so grown past `room` (when given) is narrowed, down
    to three quarters of its width. These say where its glyphs land and how wide a line
    runs (in the caller's units) where a unit spans `devicePixelsPerUnit` device pixels. */
juce::GlyphArrangement lineGlyphs (const juce::Font& font, const juce::String& text, int x, int y,
                                   juce::Justification justification, float devicePixelsPerUnit, float room = 0.0f);

/** Device pixels per unit of the caller's coordinates, as `g` draws now. */
float devicePixelsPerUnit (juce::Graphics& g);
float lineWidth (const juce::Font& font, const juce::String& text, float devicePixelsPerUnit);
} // namespace kiv::ui
