#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

// Long texts for the tests of what the plug-in keeps from states, pasted text and files (preset
// names, band-view positions, the GUI-state lists): made of the characters that grow most when
// the XML writer escapes them, written raw into the document loaded, so that a loaded text can be
// far longer than its saved form may be.
namespace testing_support::longtexts
{
    // A preset name is kept up to this many bytes of UTF-8: more than any file name takes (255
    // UTF-16 units on Windows are at most 765 bytes) with its modified mark.
    constexpr int keptNameBytes = 1024;

    struct Kind
    {
        const char* what;
        const char* utf8; // one repeat
    };

    // CJK and emoji are written as numeric references (8 and 9 bytes for 3 and 4), the others as
    // entity or numeric references of 4 to 6 bytes for 1 or 2.
    inline const Kind kinds[] = {
        { "CJK", "\xe4\xb8\xad" },
        { "newline", "\n" },
        { "'>'", ">" },
        { "CR LF", "\r\n" },
        { "'&'", "&" },
        { "'\"'", "\"" },
        { "control characters", "\x01\x1f" },
        { "emoji", "\xf0\x9f\x98\x80" },
    };

    inline juce::String unitOf (const Kind& k) { return juce::String (juce::CharPointer_UTF8 (k.utf8)); }

    // `prefix` ASCII letters, then as many repeats of the kind as fit in `bytes` bytes of UTF-8.
    inline juce::String textOf (const Kind& k, int prefix, int bytes)
    {
        const auto unit = unitOf (k);
        const int unitBytes = (int) unit.getNumBytesAsUTF8();
        return juce::String::repeatedString ("x", prefix) + juce::String::repeatedString (unit, (bytes - prefix) / unitBytes);
    }

    // `value` as a single-quoted attribute value with only what a quoted value must escape.
    inline juce::String rawValue (const juce::String& value)
    {
        return "'" + value.replace ("&", "&amp;").replace ("<", "&lt;").replace ("'", "&apos;") + "'";
    }

    // A character that a document can only hold as a reference comes a few thousand times at
    // most: far beyond every bound, and cheap for a parser whose time grows faster than the
    // count of references.
    constexpr int maxReferences = 2048;

    // Repeats of the kind that take about `bytes` bytes in a loaded document.
    inline juce::String textInDocumentBytes (const Kind& k, int bytes)
    {
        const auto unit = unitOf (k);
        const auto raw = rawValue (unit);
        const int bytesInDocument = (int) raw.getNumBytesAsUTF8() - 2;
        const int repeats = bytes / bytesInDocument;
        return juce::String::repeatedString (unit, raw.containsChar ('&') ? juce::jmin (repeats, maxReferences) : repeats);
    }

    // The name texts of a kind: exactly at the bound; one character beyond it, the last character
    // straddling the bound where it takes more than a byte; and one that takes `largeBytes` in the
    // document loaded.
    inline std::vector<juce::String> nameTexts (const Kind& k, int largeBytes)
    {
        const int unitBytes = (int) unitOf (k).getNumBytesAsUTF8();
        const int fill = keptNameBytes % unitBytes;
        return { textOf (k, fill, keptNameBytes), textOf (k, fill + 1, keptNameBytes + unitBytes), textInDocumentBytes (k, largeBytes) };
    }

    // A one-line XML text with the attribute `name` (present, double-quoted) set to `value` raw.
    inline juce::String withRawAttribute (const juce::String& text, const juce::String& name, const juce::String& value)
    {
        const auto key = " " + name + "=\"";
        const int start = text.indexOf (key);
        jassert (start >= 0);
        const int end = text.indexOfChar (start + key.length(), '"');
        return text.substring (0, start) + " " + name + "=" + rawValue (value) + text.substring (end + 1);
    }

    // What a kept name must be: `loaded` itself when it fits the bound, else its longest start
    // that fits, cut where a character starts.
    inline ::testing::AssertionResult isKeptName (const juce::String& kept, const juce::String& loaded)
    {
        const auto keptBytes = (int) kept.getNumBytesAsUTF8();
        if (! loaded.startsWith (kept))
            return ::testing::AssertionFailure() << "not a start of the loaded name (" << keptBytes << " bytes)";
        if (keptBytes > keptNameBytes)
            return ::testing::AssertionFailure() << keptBytes << " bytes kept";
        const auto next = loaded.substring (kept.length(), kept.length() + 1);
        if (next.isNotEmpty() && keptBytes + (int) next.getNumBytesAsUTF8() <= keptNameBytes)
            return ::testing::AssertionFailure() << "cut short at " << keptBytes << " bytes";
        return ::testing::AssertionSuccess();
    }

    // The plug-in's chunk frame around a state text, as the plug-in writes it.
    inline juce::MemoryBlock chunkAroundText (const juce::String& text)
    {
        const auto body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + text;
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) body.getNumBytesAsUTF8());
        out << body;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // A GUI-state text as loaded and what the state keeps of it.
    struct GuiStateText
    {
        juce::String what, attribute, loaded, kept;
    };

    // A band-view position keeps only the number at its start; a list of more numbers than the
    // sixteen it may hold loads as the default. The long ones take `largeBytes` bytes; positions
    // come with the first `kindCount` kinds of text after their number.
    inline std::vector<GuiStateText> guiStateTexts (int largeBytes, size_t kindCount = std::size (kinds))
    {
        std::vector<GuiStateText> texts;
        for (size_t i = 0; i < kindCount; ++i)
            texts.push_back ({ juce::String ("position 5 and ") + kinds[i].what, "bandViewPos2", "5" + textInDocumentBytes (kinds[i], largeBytes), "5" });

        const auto list = [] (const char* token, int count) {
            return juce::String::repeatedString (juce::String (token) + "_", count - 1) + token;
        };
        texts.push_back ({ "the default position", "bandViewPos1", "0.f", "0.f" });
        texts.push_back ({ "position with letters after it", "bandViewPos3", "12abc", "12" });
        texts.push_back ({ "position after a no-break space", "bandViewPos3", juce::CharPointer_UTF8 ("\xc2\xa0-0.5e-3 px"), "-0.5e-3" });
        texts.push_back ({ "position written in 100 digits", "bandViewPos1", "0.25" + juce::String::repeatedString ("0", 96), "0.25" });
        texts.push_back ({ "order of 16 numbers", "fxOrder1", list ("3", 16), list ("3", 16) });
        texts.push_back ({ "order of 17 numbers", "fxOrder1", list ("3", 17), "0_1_2_3_4" });
        texts.push_back ({ "collapse flags in a long list", "fxHideStates2", list ("1", largeBytes / 2), "0_1_1_1_1" });
        texts.push_back ({ "lock flags in a long list", "lockStates", list ("1", largeBytes / 2), "0_0_0_0" });
        return texts;
    }
}
