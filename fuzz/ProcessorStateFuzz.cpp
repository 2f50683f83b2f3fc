// Any bytes handed to the processor as a saved project, on the message thread as a host
// loading a song does: a refused block changes nothing the processor would save; an
// accepted one leaves every parameter and setting in range, and saving and loading what
// it saved changes nothing more.

#include "FuzzCheck.h"

#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuns;
std::unique_ptr<kiv::KIVRemoteProcessor> processor;

juce::MemoryBlock stateOf (kiv::KIVRemoteProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void checkInRange (kiv::KIVRemoteProcessor& p)
{
    for (const auto& ref : p.parameters().refs)
    {
        const auto range = ref.param->getNormalisableRange();
        const auto value = kiv::plainValue (ref);
        KIV_FUZZ_CHECK (value >= (int) range.start && value <= (int) range.end);
    }
    const auto offset = p.clockSettings().offsetMs.load();
    KIV_FUZZ_CHECK (std::isfinite (offset) && offset >= kiv::minClockOffsetMs && offset <= kiv::maxClockOffsetMs);
    const auto source = p.clockSettings().source.load();
    KIV_FUZZ_CHECK (source == kiv::ClockSource::Plugin || source == kiv::ClockSource::Host);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kiv::fuzz::useOwnHome();
    juceRuns = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<kiv::KIVRemoteProcessor>();
    std::atexit ([] {
        processor.reset();
        juceRuns.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    auto& p = *processor;
    const auto before = stateOf (p);

    p.setStateInformation (data, (int) size);
    const auto after = stateOf (p);
    if (! kiv::readProjectBlock (data, (int) size))
    {
        KIV_FUZZ_CHECK (after == before);
        return 0;
    }

    checkInRange (p);
    p.setStateInformation (after.getData(), (int) after.getSize());
    KIV_FUZZ_CHECK (stateOf (p) == after);
    return 0;
}
