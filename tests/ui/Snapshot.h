#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

/** Writes a rendered image as <build>/ui-snapshots/<name>.png for a human to look at. */
inline void saveSnapshot (const juce::Image& img, const juce::String& name)
{
    const juce::File dir (KIV_UI_SNAPSHOT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (img, out);
}

/** True when two colours agree on every channel within `tolerance`. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    auto close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
        && close (a.getBlue(), b.getBlue());
}
