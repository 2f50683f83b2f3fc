#include "ui/PluginEditor.h"
#include "core/PluginProcessor.h"

KIVRemoteEditor::KIVRemoteEditor (KIVRemoteProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow), processor (processorToShow)
{
    setSize (1200, 714);
}

KIVRemoteEditor::~KIVRemoteEditor() = default;

void KIVRemoteEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c1c));
}
