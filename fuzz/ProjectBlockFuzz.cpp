// Any bytes as a project block: a block is refused or read with every value in range,
// and what was read writes out as a block that reads back the same and writes the same
// bytes again.

#include "FuzzCheck.h"

#include "core/ProjectBlock.h"

#include <cmath>

namespace
{
bool sameBlock (const kiv::ProjectBlock& a, const kiv::ProjectBlock& b)
{
    if (a.outPort != b.outPort || a.inPort != b.inPort || a.clockSource != b.clockSource
        || a.clockOffset != b.clockOffset || a.editorWidth != b.editorWidth || a.widthBeforeFit != b.widthBeforeFit
        || a.values != b.values)
        return false;
    for (size_t r = 0; r < 3; ++r)
        if (a.beforeChain[r].saved != b.beforeChain[r].saved || a.beforeChain[r].chan != b.beforeChain[r].chan
            || a.beforeChain[r].event != b.beforeChain[r].event)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    const auto block = kiv::readProjectBlock (data, (int) size);
    if (! block)
        return 0;

    KIV_FUZZ_CHECK (block->clockSource == kiv::ClockSource::Plugin || block->clockSource == kiv::ClockSource::Host);
    KIV_FUZZ_CHECK (std::isfinite (block->clockOffset));
    KIV_FUZZ_CHECK (block->clockOffset >= kiv::minClockOffsetMs && block->clockOffset <= kiv::maxClockOffsetMs);
    for (const auto& row : block->beforeChain)
    {
        KIV_FUZZ_CHECK (row.chan >= 0 && row.chan <= 16);
        KIV_FUZZ_CHECK (row.event >= 0 && row.event <= 48);
        KIV_FUZZ_CHECK (row.saved || (row.chan == 0 && row.event == 0));
    }

    juce::MemoryBlock written;
    kiv::writeProjectBlock (*block, written);
    const auto again = kiv::readProjectBlock (written.getData(), (int) written.getSize());
    KIV_FUZZ_CHECK (again.has_value());
    KIV_FUZZ_CHECK (sameBlock (*block, *again));

    juce::MemoryBlock writtenAgain;
    kiv::writeProjectBlock (*again, writtenAgain);
    KIV_FUZZ_CHECK (writtenAgain == written);
    return 0;
}
