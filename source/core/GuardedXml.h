#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mbfx::core
{

// What a text from outside (a host chunk, pasted text, a preset entry, a unit preset, the settings
// file) may hold before the framework's XML parser sees it. Every document this plug-in writes
// stays far below these; anything beyond them is damaged or hostile, and parsing it would cost
// memory or time without bound.
struct XmlTextLimits
{
    // Bytes of UTF-8 text.
    size_t maxBytes = 0;

    // Attributes in the whole document, counted as '=' characters (never fewer than there are
    // attributes). Each new attribute name goes into the framework's global string pool.
    int maxAttributes = 4096;

    // Elements in the whole document, counted as '<' characters not followed by '/', '!' or '?'.
    // The framework's recursive parser enters one level only at such a character of the text
    // (an entity it parses as elements is a copy of text the outer parse skips), so the count
    // is never below the depth it reaches, wherever a "</" hides (comments, CDATA, attribute
    // values): the stack stays bounded whatever the parser itself allows.
    int maxElements = 256;
};

// True when the text stays within limits, has no document type declaration (its entities can
// name files, such as /dev/zero, and expand without bound) and no processing instruction but the
// XML declaration at its start.
bool isAcceptableXmlText (const char* utf8, size_t length, const XmlTextLimits& limits);

// The document element of the text, or none when the text is not acceptable or holds no element.
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text, const XmlTextLimits& limits);

// The same for bytes that must be valid UTF-8 (a host chunk): anything else could make the
// decoder read past them.
std::unique_ptr<juce::XmlElement> parseGuardedXml (const char* utf8, size_t length, const XmlTextLimits& limits);

// The whole file as text when it is a regular file of at most maxBytes (checked before and while
// reading, so a file that grows is refused too); false otherwise. A named pipe or a device is
// never opened: opening one can block for ever.
bool readSmallRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content);

} // namespace mbfx::core
