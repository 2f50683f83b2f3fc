/*
 * Subscribes to a processor for as long as the object lives and appends one string to a shared
 * list for each gesture or value callback, so a test can compare both the events and their order.
 * The processor is held by reference and must outlive the log.
 */
#pragma once

#include "core/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

/** Records what a host would see of parameter changes: gesture begins and ends and
    value changes, as "begin r1_first", "set r1_first 5", "end r1_first". */
struct GestureLog : juce::AudioProcessorListener
{
    explicit GestureLog (kiv::KIVRemoteProcessor& p) : proc (p) { proc.addListener (this); }
    ~GestureLog() override { proc.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
    {
        auto* p = param (index);
        /* The callback brings a value from 0 to 1; it is turned back into the parameter's own
           units and rounded, so tests compare whole numbers. */
        events.push_back ("set " + id (index) + " "
                          + std::to_string (juce::roundToInt (p->convertFrom0to1 (normalised))));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + id (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + id (index));
    }

    juce::RangedAudioParameter* param (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (proc.getParameters()[index]);
    }

    std::string id (int index) const { return param (index)->getParameterID().toStdString(); }

    kiv::KIVRemoteProcessor& proc;
    std::vector<std::string> events;
};
