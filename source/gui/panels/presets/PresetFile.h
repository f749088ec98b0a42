#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::gui
{

// Whole-plug-in preset files: a ZIP archive "<name>.zip" whose one entry "<name>.vopreset" holds
// the state XML. The reader takes the first entry of any archive, whatever its name, in memory
// and only up to maxEntryBytes: a preset is a few kilobytes, and a file is whatever the user
// drops. The writer builds the entry in memory and replaces an archive only once its successor
// is complete.
namespace PresetFile
{
    constexpr juce::int64 maxEntryBytes = 1024 * 1024;

    // A preset archive is a few kilobytes; one whose first entry reaches maxEntryBytes even when
    // stored, with other entries or long names beside it, stays well below this. The framework's
    // archive reader reads everything from the directory's offset (the start, when it finds no
    // directory) to the end, so a file is never handed to it before its size is known.
    constexpr juce::int64 maxArchiveBytes = 2 * maxEntryBytes;
    constexpr int entryCompressionLevel = 1;

    // The root element of the first entry's XML; none when the file is not a regular file or is
    // larger than maxArchiveBytes, cannot be opened, is not an archive, has no entry, holds more
    // than maxEntryBytes, or holds no XML element. The text is parsed as parseXmlText parses it.
    std::unique_ptr<juce::XmlElement> readStateXml (const juce::File& file);

    // The root element of an XML text of at most maxEntryBytes; none when the text holds no
    // element, has a document type declaration (its entities could expand without bound) or
    // holds far more elements or attributes than a state document ever does.
    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

    // The entry's text: the standard declaration with the encoding "UTF-8", lines ending in
    // CR LF, attribute lists wrapped after 60 characters.
    juce::String entryText (const juce::XmlElement& state);

    // Writes archive with the single entry entryName (deflated) holding entryText (state),
    // creating missing parent folders. The archive is first written to a new hidden file beside
    // it, which then takes the archive's place: a write that fails leaves an existing archive as
    // it was, and no file but the archive is ever replaced or removed. False when it failed.
    bool writeArchive (const juce::File& archive, const juce::String& entryName, const juce::XmlElement& state);

    // The preset name of a path: the text between the last separator and the last "."; all of
    // the last part when no "." follows the last separator.
    juce::String presetNameOf (const juce::String& path);
}

} // namespace mbfx::gui
