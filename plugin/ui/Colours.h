#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kiv::ui
{
/** The accent: indicator squares, active menu items, captions, footer texts. */
inline const juce::Colour orange { 0xFFFF4A1Cu };
/** Dark violet: popup and tooltip backgrounds, text on white. */
inline const juce::Colour deep { 0xFF2A2350u };
/** Line-work, text, and the fill of buttons that are on. */
inline const juce::Colour white { 0xFFFFFFFFu };
} // namespace kiv::ui
