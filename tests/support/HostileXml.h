#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Damaged and hostile XML texts for every surface that reads one (host chunk, pasted text, preset
// entry, unit preset), built from a valid document of that surface whose root element is empty
// ("<root .../>"). Each is small to describe and generated on demand.
namespace testing_support::hostile
{
    // Ways to nest elements. All but the first hide each "</" from a counter of "<" against "</":
    // in a comment, a CDATA section or an attribute value, or in an entity that the framework's
    // parser reads as elements (an unknown entity expands to its own name, and a name starting
    // with "<" in text is parsed as elements; in an attribute value the name runs to the next
    // ';', past the closing quote).
    struct Nesting
    {
        const char* how;
        const char* open;  // one level
        bool insideEntity; // the whole nest is the name of an entity in the root's text
    };

    inline const Nesting nestings[] = {
        { "plain", "<a>", false },
        { "comment", "<a><!--</-->", false },
        { "CDATA", "<a><![CDATA[</]]>", false },
        { "attribute value", "<a b=\"</\">", false },
        { "entity in an attribute value", "<a b=\"&\"></a>;\">", false },
        { "entity in text", "<a><!--</-->", true },
    };

    inline juce::String rootTagOf (const juce::String& valid)
    {
        const auto xml = juce::parseXML (valid);
        return xml != nullptr ? xml->getTagName() : juce::String();
    }

    // `valid` with `depth` levels of `nesting` as the content of its root element; with
    // `closed`, each level is closed again, which makes a well-formed document.
    inline juce::String nestedInside (const juce::String& valid, const Nesting& nesting, int depth, bool closed)
    {
        juce::MemoryOutputStream body;
        if (nesting.insideEntity)
            body << "&";
        for (int i = 0; i < depth; ++i)
            body << nesting.open;
        for (int i = 0; closed && i < depth; ++i)
            body << "</a>";
        if (nesting.insideEntity)
            body << ";";

        const int end = valid.lastIndexOf ("/>");
        return valid.substring (0, end) + ">" + body.toString() + "</" + rootTagOf (valid) + ">" + valid.substring (end + 2);
    }

    // The most unclosed levels of `nesting` inside `valid` that stay within maxBytes.
    inline int depthWithin (const juce::String& valid, const Nesting& nesting, size_t maxBytes)
    {
        const auto room = maxBytes - valid.getNumBytesAsUTF8() - 64;
        return (int) (room / std::strlen (nesting.open));
    }

    // The root element of `valid` with `count` more attributes, each of its own name.
    inline juce::String withDistinctAttributes (const juce::String& valid, int count)
    {
        juce::MemoryOutputStream extra ((size_t) count * 12 + 16);
        for (int i = 0; i < count; ++i)
            extra << " n" << i << "=\"1\"";
        const int end = valid.lastIndexOf ("/>");
        return valid.substring (0, end) + extra.toString() + valid.substring (end);
    }

    // `valid` behind a document type declaration whose entity names a device that never ends,
    // used in the root's first attribute; `external` names the device as the whole definition.
    inline juce::String withDeviceDoctype (const juce::String& valid, bool external)
    {
        const auto tag = rootTagOf (valid);
        const auto declaration = external ? "<!DOCTYPE " + tag + " SYSTEM \"/dev/zero\">"
                                          : "<!DOCTYPE " + tag + " [<!ENTITY e SYSTEM \"/dev/zero\">]>";
        auto body = valid.fromFirstOccurrenceOf ("?>", false, false).trimStart();
        if (body.isEmpty())
            body = valid;
        const int firstQuote = body.indexOfChar ('"');
        body = body.substring (0, firstQuote + 1) + "&e;" + body.substring (firstQuote + 1);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + declaration + "\n" + body;
    }

    // `valid` cut where a damaged file or an incomplete copy can end inside its root element's
    // start tag: before and after the white space in front of each attribute, just after each
    // `name=` and `name="`, and in front of the closing "/>". None of them holds a whole element.
    inline std::vector<std::pair<std::string, juce::String>> cutsAtAttributeBoundaries (const juce::String& valid)
    {
        std::vector<std::pair<std::string, juce::String>> cuts;
        const auto cutAt = [&] (const juce::String& where, int end) { cuts.push_back ({ "cut " + where.toStdString(), valid.substring (0, end) }); };

        const auto tag = rootTagOf (valid);
        int end = valid.indexOf ("<" + tag) + 1 + tag.length();
        for (;;)
        {
            int name = end;
            while (juce::CharacterFunctions::isWhitespace (valid[name]))
                ++name;
            const int equals = valid.indexOfChar (name, '=');
            const int closingQuote = equals < 0 ? -1 : valid.indexOfChar (equals + 2, valid[equals + 1]);
            if (valid[name] == '/' || valid[name] == '>' || closingQuote < 0)
                break;

            const auto attribute = valid.substring (name, equals);
            cutAt ("before the space in front of " + attribute, end);
            cutAt ("in front of " + attribute, name);
            cutAt ("after " + attribute + "=", equals + 1);
            cutAt ("after " + attribute + "=\"", equals + 2);
            end = closingQuote + 1;
        }
        cutAt ("in front of the closing />", end);
        return cuts;
    }

    // Number texts that are no finite number to any reader: exponents beyond an int (the
    // framework's own reader would overflow and might read 1e4294967296 as 1), NaN with a
    // payload, NaN behind a no-break space.
    inline juce::StringArray nonFiniteNumberTexts()
    {
        return { "1e4294967296", "-1e-99999999999", "1e99999999999", "nan(123)",
                 juce::String::charToString ((juce::juce_wchar) 0xa0) + "nan", "inf" };
    }
}
