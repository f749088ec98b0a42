/*
 * Reads and writes preset archives through FileAccess. A read loads a regular file of at most
 * maxArchiveBytes into memory, opens it as a ZIP and checks the first entry's declared size. It
 * then inflates that entry under a hard cap and parses it with the guarded XML parser. A write
 * serialises the state, zips it in memory and hands the bytes to FileAccess::replaceWithData.
 */
#include "gui/panels/presets/PresetFile.h"
#include "gui/panels/presets/FileAccess.h"

#include "core/GuardedXml.h"

namespace mbfx::gui
{

std::unique_ptr<juce::XmlElement> PresetFile::readStateXml (const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    if (! FileAccess::readRegularFile (file, maxArchiveBytes, bytes))
        return {};

    // The stream references bytes without copying, so bytes must outlive zip and stream, as it
    // does here.
    juce::MemoryInputStream stream (bytes.getData(), bytes.getDataSize(), false);
    juce::ZipFile zip (stream);
    // Only entry 0 is read, whatever its name, and a declared size over the limit is refused
    // before anything is inflated.
    const auto* entry = zip.getEntry (0);
    if (entry == nullptr || entry->uncompressedSize > maxEntryBytes)
        return {};

    std::unique_ptr<juce::InputStream> entryStream (zip.createStreamForEntry (0));
    if (entryStream == nullptr)
        return {};

    // The size in the archive's directory is the writer's claim; the read itself stops too.
    juce::MemoryOutputStream content;
    // Reading one byte beyond the limit tells an oversized entry from one exactly at it: 1048576
    // bytes pass, and 1048577 are refused.
    content.writeFromInputStream (*entryStream, maxEntryBytes + 1);
    if (content.getDataSize() > (size_t) maxEntryBytes)
        return {};

    return parseXmlText (content.toString());
}

std::unique_ptr<juce::XmlElement> PresetFile::parseXmlText (const juce::String& text)
{
    return core::parseGuardedXml (text, core::XmlTextLimits { (size_t) maxEntryBytes });
}

juce::String PresetFile::entryText (const juce::XmlElement& state)
{
    return state.toString (juce::XmlElement::TextFormat());
}

bool PresetFile::writeArchive (const juce::File& archive, const juce::String& entryName, const juce::XmlElement& state)
{
    juce::MemoryOutputStream content;
    content << entryText (state);

    juce::ZipFile::Builder builder;
    // The true makes the stream keep its own copy, since the builder owns the stream.
    builder.addEntry (new juce::MemoryInputStream (content.getData(), content.getDataSize(), true),
                      entryCompressionLevel, entryName, juce::Time::getCurrentTime());

    juce::MemoryOutputStream zipped;
    if (! builder.writeToStream (zipped, nullptr))
        return false;

    return FileAccess::replaceWithData (archive, zipped.getData(), zipped.getDataSize());
}

juce::String PresetFile::presetNameOf (const juce::String& path)
{
    const auto lastPart = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    // A last part "My.Preset.zip" gives "My.Preset", and "readme" stays "readme".
    return lastPart.containsChar ('.') ? lastPart.upToLastOccurrenceOf (".", false, false) : lastPart;
}

} // namespace mbfx::gui
