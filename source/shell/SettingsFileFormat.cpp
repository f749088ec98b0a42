#include "shell/SettingsFileFormat.h"

#include "core/GuardedXml.h"

namespace mbfx::shell::settings_format
{

namespace
{
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";
    constexpr const char* revisionAttribute = "rev";

    // Far beyond what a settings file of eight keys holds; elements in the whole text: a settings
    // file has a dozen, and the count also bounds the depth.
    constexpr int maxAttributes = 1024;
    constexpr int maxElements = 128;

    // The document element of checked text; none when the text fails a check or does not parse.
    std::unique_ptr<juce::XmlElement> parseChecked (const char* utf8, size_t length)
    {
        core::XmlTextLimits limits;
        limits.maxBytes = maxFileBytes;
        limits.maxAttributes = maxAttributes;
        limits.maxElements = maxElements;
        return core::parseGuardedXml (utf8, length, limits);
    }

    // How a reader (this one, or the framework's) gives back a value stored as a child element.
    juce::String elementText (const juce::XmlElement& e)
    {
        return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // A value that is itself XML is stored as a child element, as the framework's properties
    // file does, but only when it reads back as the same text: the parser also takes markup
    // such as "<97" or "<a  b='1'/>", which would read back changed.
    std::unique_ptr<juce::XmlElement> valueAsElement (const juce::String& value)
    {
        if (! value.trimStart().startsWithChar ('<'))
            return {};
        const auto utf8 = value.toStdString();
        auto e = parseChecked (utf8.data(), utf8.size());
        if (e == nullptr || elementText (*e) != value)
            return {};
        return e;
    }

    // Plain decimal digits up to maxRevision (18 of them); anything else is no revision.
    Revision revisionFromText (const juce::String& text)
    {
        if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
            return 0;
        return (Revision) text.getLargeIntValue();
    }
}

std::optional<Entries> parse (const void* text, size_t size)
{
    const auto xml = parseChecked (static_cast<const char*> (text), size);
    // The framework's test of the tag, without its assertion on a different case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (fileTag))
        return std::nullopt;

    Entries entries;
    for (auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // As the framework's reader: of a key named twice, the last element counts.
        entries.values.set (name, e->getFirstChildElement() != nullptr ? elementText (*e->getFirstChildElement())
                                                                       : e->getStringAttribute (valueAttribute));
        if (const auto revision = revisionFromText (e->getStringAttribute (revisionAttribute)); revision > 0)
            entries.revisions[name] = revision;
        else
            entries.revisions.erase (name);
    }
    return entries;
}

juce::MemoryBlock print (const Entries& entries)
{
    const auto& values = entries.values;
    juce::XmlElement doc (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);
        if (auto child = valueAsElement (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values.getAllValues()[i]);
        if (const auto revision = revisionOf (entries, values.getAllKeys()[i]); revision > 0)
            e->setAttribute (revisionAttribute, juce::String ((juce::int64) revision));
    }

    juce::MemoryOutputStream text;
    doc.writeTo (text, {});
    return text.getMemoryBlock();
}

Revision revisionOf (const Entries& entries, const juce::String& key)
{
    const auto found = entries.revisions.find (key);
    return found != entries.revisions.end() ? found->second : 0;
}

Revision nextRevision (Revision revision)
{
    return revision < maxRevision ? revision + 1 : 1;
}

} // namespace mbfx::shell::settings_format
