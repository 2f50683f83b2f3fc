#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kiv::test
{
/** A play head whose position a test sets before each block. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    /** A playing (or stopped) transport at ppq with tempo. */
    void set (double ppq, double bpm, bool playing)
    {
        hasPosition = true;
        info = {};
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        info.setIsPlaying (playing);
    }

    PositionInfo info;
    bool hasPosition = true;
};
} // namespace kiv::test
