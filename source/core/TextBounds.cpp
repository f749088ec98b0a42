#include "core/TextBounds.h"

namespace mbfx::core
{

juce::String utf8Prefix (const juce::String& text, size_t maxBytes)
{
    if (text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    // Counted on the text's own bytes, so that the cut never splits a character.
    const auto start = text.toUTF8();
    auto end = start;
    for (auto next = end; ! next.isEmpty();)
    {
        ++next;
        if ((size_t) (next.getAddress() - start.getAddress()) > maxBytes)
            break;
        end = next;
    }
    return juce::String (start, end);
}

} // namespace mbfx::core
