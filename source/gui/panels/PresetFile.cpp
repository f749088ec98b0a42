#include "gui/panels/PresetFile.h"

#include "core/GuardedXml.h"

namespace mbfx::gui
{

std::unique_ptr<juce::XmlElement> PresetFile::readStateXml (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};

    juce::ZipFile zip (*stream);
    const auto* entry = zip.getEntry (0);
    if (entry == nullptr || entry->uncompressedSize > maxEntryBytes)
        return {};

    std::unique_ptr<juce::InputStream> entryStream (zip.createStreamForEntry (0));
    if (entryStream == nullptr)
        return {};

    // The size in the archive's directory is the writer's claim; the read itself stops too.
    juce::MemoryOutputStream content;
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
    const auto folder = archive.getParentDirectory();
    if (! folder.createDirectory().wasOk())
        return false;

    juce::MemoryOutputStream content;
    content << entryText (state);

    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (content.getData(), content.getDataSize(), true),
                      entryCompressionLevel, entryName, juce::Time::getCurrentTime());

    juce::MemoryOutputStream zipped;
    if (! builder.writeToStream (zipped, nullptr))
        return false;

    // Hidden and without the archive's extension, so that no preset list ever shows it.
    const auto partial = folder.getNonexistentChildFile ("." + archive.getFileName(), ".part", false);
    {
        juce::FileOutputStream out (partial, 16384);
        if (out.openedOk())
        {
            out.write (zipped.getData(), zipped.getDataSize());
            out.flush();
        }
    }

    // The stream does not report a write that stops short (a full disk): read the file back.
    juce::MemoryBlock written;
    const bool complete = partial.loadFileAsData (written) && written.getSize() == zipped.getDataSize()
                          && std::memcmp (written.getData(), zipped.getData(), written.getSize()) == 0;

    // A rename replaces the old archive in one step.
    if (complete && partial.replaceFileIn (archive))
        return true;

    partial.deleteFile();
    return false;
}

juce::String PresetFile::presetNameOf (const juce::String& path)
{
    const auto lastPart = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    return lastPart.containsChar ('.') ? lastPart.upToLastOccurrenceOf (".", false, false) : lastPart;
}

} // namespace mbfx::gui
