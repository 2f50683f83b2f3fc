#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KIVRemoteProcessor;

/** The plug-in window. */
class KIVRemoteEditor : public juce::AudioProcessorEditor
{
public:
    explicit KIVRemoteEditor (KIVRemoteProcessor& processorToShow);
    ~KIVRemoteEditor() override;

    void paint (juce::Graphics& g) override;

    KIVRemoteProcessor& processor;
};
