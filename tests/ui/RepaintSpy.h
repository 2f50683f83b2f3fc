#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Catches every repaint request a component and its children make, without a window:
    JUCE hands each one to the component's cached image before passing it on. */
struct RepaintSpy : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({ -1, -1, -1, -1 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};
