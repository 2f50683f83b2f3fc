#pragma once

#include "device/Chain.h"

#include <juce_core/juce_core.h>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kiv
{
/** The project's copy of the plug-in as plain values: what JUCE's binary-wrapped XML
    with root "KIVRemote" holds. Pure: any thread. */
struct ProjectBlock
{
    juce::String outPort, inPort;
    int clockSource = 0;            ///< 0 the plug-in sends clock, 1 the host
    float clockOffset = 0.0f;       ///< ms, -30..100
    std::optional<int> editorWidth; ///< absent when the document has none
    int widthBeforeFit = 0;
    std::array<BeforeChain, 3> beforeChain {};
    std::vector<std::pair<juce::String, int>> values; ///< parameter ID -> plain value, document order
};

/** nullopt when the block is not a whole project of ours; nothing may change then. */
std::optional<ProjectBlock> readProjectBlock (const void* data, int sizeInBytes);

void writeProjectBlock (const ProjectBlock& block, juce::MemoryBlock& dest);
} // namespace kiv
