/*
 * Tests the guarded readers. parseGuardedXml must refuse text beyond its byte, attribute or
 * element limits, any document type declaration, any processing instruction other than the leading
 * declaration, and bytes that are not UTF-8. It is tried through both its String and its
 * byte-pointer entries. readSmallRegularFile must read only existing regular files within a size
 * limit.
 */
#include <gtest/gtest.h>
#include "core/GuardedXml.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

using namespace mbfx::core;

namespace
{
    // With these limits attributes(8) parses and attributes(9) does not, and 5000 characters of
    // text exceed the 4096 bound.
    const XmlTextLimits smallLimits { 4096, 8 };

    // Builds one empty element with attributes n0, n1 and so on, so count sets the attribute total
    // exactly.
    juce::String attributes (int count)
    {
        juce::String text ("<a");
        for (int i = 0; i < count; ++i)
            text << " n" << i << "=\"1\"";
        return text + "/>";
    }
}

TEST (GuardedXml, RefusesWhatIsBeyondTheLimitsOrDeclaresADocumentType)
{
    struct Case
    {
        juce::String text;
        bool parses;
    };
    const Case cases[] = {
        { "<a b=\"1\"/>", true },
        { attributes (8), true },
        { attributes (9), false },
        { "<a>" + juce::String::repeatedString ("x", 5000) + "</a>", false },
        { "<!DOCTYPE a SYSTEM \"/dev/zero\"><a/>", false },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM \"/dev/zero\">]><a>&e;</a>", false },
        { "<!-- x --><!DOCTYPE a><a/>", false },
        { "not xml", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a b=\"1\"/>", true },
        { "  <?xml version=\"1.0\"?><a/>", true },
        { "<a><?p ?>x</a>", false },
        { "<?xml version=\"1.0\"?><?p ?><a/>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 80));
        // Each case goes through both entries, the String one and the UTF-8 pointer with its
        // length, and the two must agree.
        EXPECT_EQ (parseGuardedXml (c.text, smallLimits) != nullptr, c.parses);
        const auto* utf8 = c.text.toRawUTF8();
        EXPECT_EQ (parseGuardedXml (utf8, std::strlen (utf8), smallLimits) != nullptr, c.parses);
    }
}

// Each level the recursive parser enters starts at a '<' of the text that is not followed by
// '/', '!' or '?', so counting those bounds its depth wherever a "</" hides: in a comment, a
// CDATA section, an attribute value, or an entity the parser reads as elements.
TEST (GuardedXml, ElementsAreCountedWhereverAClosingTagHides)
{
    // Here the 8 bounds element starts: seven levels under r make eight starts and parse, while
    // eight levels or eight siblings under r make nine and are refused.
    const XmlTextLimits limits { 1 << 20, 4096, 8 };
    // Puts depth copies of level inside a root r, with before and after around them, followed by
    // depth closing a tags.
    const auto nested = [] (const char* level, int depth, const char* before = "", const char* after = "") {
        return "<r>" + juce::String (before) + juce::String::repeatedString (level, depth) + after
               + juce::String::repeatedString ("</a>", depth) + "</r>";
    };

    struct Case
    {
        const char* what;
        juce::String text;
        bool parses;
    };
    const Case cases[] = {
        { "seven plain levels", nested ("<a>", 7), true },
        { "eight plain levels", nested ("<a>", 8), false },
        { "seven levels hidden in comments", nested ("<a><!--</-->", 7), true },
        { "eight levels hidden in comments", nested ("<a><!--</-->", 8), false },
        { "eight levels hidden in CDATA", nested ("<a><![CDATA[</]]>", 8), false },
        { "eight levels hidden in attribute values", nested ("<a b=\"</\">", 8), false },
        { "eight levels behind entities in attribute values", nested ("<a b=\"&\"></a>;\">", 8), false },
        { "eight levels inside an entity in text", nested ("<a><!--</-->", 8, "&", ";"), false },
        { "eight levels behind a space", nested ("< a>", 8), false },
        { "eight siblings", "<r>" + juce::String::repeatedString ("<a/>", 8) + "</r>", false },
        { "comments, the declaration and CDATA are no elements",
          "<?xml version=\"1.0\"?><!-- <a> --><r><![CDATA[<]]>" + juce::String::repeatedString ("<!-- x -->", 100) + "</r>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (parseGuardedXml (c.text, limits) != nullptr, c.parses);
    }

    // Deep enough to exhaust the stack of an unguarded parse, and refused before it.
    for (const char* level : { "<a><!--</-->", "<a><![CDATA[</]]>", "<a b=\"</\">" })
        EXPECT_EQ (parseGuardedXml (nested (level, 80000), { 4 << 20 }), nullptr) << level;
}

TEST (GuardedXml, BytesThatAreNotUtf8AreRefused)
{
    // Only the byte entry is used, with the same limits that accept a one-attribute element.
    const char bytes[] = { '<', 'a', ' ', 'b', '=', '"', (char) 0xc3, '"', '/', '>' };
    EXPECT_EQ (parseGuardedXml (bytes, sizeof (bytes), smallLimits), nullptr);
}

TEST (GuardedXml, ReadsOnlySmallRegularFiles)
{
    const auto folder = juce::File::createTempFile ("guarded-xml");
    ASSERT_TRUE (folder.createDirectory());

    const auto small = folder.getChildFile ("small.xml");
    ASSERT_TRUE (small.replaceWithText ("<a/>"));
    juce::MemoryBlock content;
    EXPECT_TRUE (readSmallRegularFile (small, 16, content));
    EXPECT_EQ (content.toString(), "<a/>");

    // The same four-byte file is refused once the limit is 3, and neither a missing path nor a
    // folder yields content.
    EXPECT_FALSE (readSmallRegularFile (small, 3, content));
    EXPECT_FALSE (readSmallRegularFile (folder.getChildFile ("missing.xml"), 16, content));
    EXPECT_FALSE (readSmallRegularFile (folder, 1 << 20, content));

    // A sparse file far beyond the limit is refused without being read.
    const auto large = folder.getChildFile ("large.zip");
    {
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        // Seeking to 4 GiB and writing one byte gives a file of that size whose gap is never
        // written.
        ASSERT_TRUE (out.setPosition ((juce::int64) 1 << 32));
        out.writeByte (0);
    }
    EXPECT_FALSE (readSmallRegularFile (large, 1 << 20, content));

#if ! JUCE_WINDOWS
    // A named pipe without a writer: opening it for reading would block for ever.
    const auto pipe = folder.getChildFile ("blocking.zip");
    // mkfifo must succeed, or the check below would test nothing.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readSmallRegularFile (pipe, 1 << 20, content));
#endif

    // Removes the folder together with the small, large and pipe files.
    folder.deleteRecursively();
}
