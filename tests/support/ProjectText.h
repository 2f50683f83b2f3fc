#pragma once

#include <juce_core/juce_core.h>

namespace kiv::test
{
/** A project block as a host hands it back: JUCE's binary wrapping (magic, length,
    the text and its terminator) around any text, well-formed or not. */
inline juce::MemoryBlock wrapProjectText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (0);
    out << xmlText;
    out.writeByte (0);
    out.flush();
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (block.getData()) + 4) =
        juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - 9));
    return block;
}
} // namespace kiv::test
