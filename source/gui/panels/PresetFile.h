#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::gui
{

// Reading a whole-plug-in preset file: a ZIP archive whose first entry, whatever its name,
// holds the state XML. Only that entry is read, in memory, and only up to maxEntryBytes: a
// preset is a few kilobytes, and a file is whatever the user drops.
namespace PresetFile
{
    constexpr juce::int64 maxEntryBytes = 1024 * 1024;

    // The root element of the first entry's XML; none when the file cannot be opened, is not
    // an archive, has no entry, holds more than maxEntryBytes, or holds no XML element. A
    // document with a document type declaration is refused (its entities could expand without
    // bound), as is one nested deeper than a state document ever is.
    std::unique_ptr<juce::XmlElement> readStateXml (const juce::File& file);
}

} // namespace mbfx::gui
