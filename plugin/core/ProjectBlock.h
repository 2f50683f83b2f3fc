#pragma once

#include "core/ClockSettings.h"
#include "device/Chain.h"
#include "device/DeviceFacts.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kiv
{
/** The project's copy of the plug-in as plain values: what the host stores with a song
    or preset. Reading and writing touch nothing else, so both may run on any thread. */
struct ProjectBlock
{
    juce::String outPort, inPort;
    ClockSource clockSource = ClockSource::Plugin; ///< stored 0 / 1; only an exact 1 is read as Host
    float clockOffset = defaultClockOffsetMs; ///< ms, limited to the offset's range when read; not a plain number (parseDouble): the default
    std::optional<int> editorWidth; ///< absent when the document has no "editorWidth"; not written then
    int widthBeforeFit = 0;
    std::array<BeforeChain, 3> beforeChain {};        ///< index r - 1 for row r; chan 0..16 and sound 0..48 when read
    std::vector<std::pair<juce::String, int>> values; ///< "P" elements: parameter ID -> plain value, document order
};

/** Reads a block in JUCE's binary-wrapped XML ("VC2!", length, UTF-8 text, zero byte).
    nullopt when the block is not a whole project of ours: then nothing may change.
    "P" elements are returned as found, unknown IDs included; their values are read
    like atoi and still need the parameter's own range. */
std::optional<ProjectBlock> readProjectBlock (const void* data, int sizeInBytes);

/** Replaces dest with the wrapped document: root "KIVRemote" with "version" "1", the
    settings, one "BeforeChain" per saved row and the "P" elements in the order given. */
void writeProjectBlock (const ProjectBlock& block, juce::MemoryBlock& dest);
} // namespace kiv
