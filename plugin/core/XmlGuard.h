#pragma once

#include <cstddef>
#include <optional>

namespace kiv
{
/** Checks text before it is handed to JUCE's XmlDocument, which can hang for ever, read
    past the end of its buffer or quietly return half a document on input it was never
    meant to see. Only the plain shape JUCE itself writes gets through:

    - strictly valid UTF-8, complete, with no zero byte and no byte-order mark;
    - before the root: blanks, the XML declaration, processing instructions, comments;
    - one root element, and after it nothing but blanks;
    - inside: elements with ASCII names and quoted attribute values, text, and the
      references &amp; &quot; &apos; &lt; &gt; &#N; &#xN; for a Unicode scalar value;
    - every element closed by an end tag with its own name, at most 64 levels deep.

    Processing instructions, comments, CDATA sections and document types anywhere after
    the prolog are refused: JUCE's reader loops for ever on some of them, and ours never
    carry any.

    Returns the number of elements in the document, or nullopt when it is refused.
    Pure; any thread. */
std::optional<int> plainXmlElementCount (const char* utf8, std::size_t sizeInBytes);
} // namespace kiv
