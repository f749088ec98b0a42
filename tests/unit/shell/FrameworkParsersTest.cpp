#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The framework's XML and binary ValueTree readers, as the build compiles them: every state,
// preset and settings file of the plug-in goes through them, so they must end on damaged or
// hostile input without overflowing the stack, reading past the text or reserving memory the
// input does not justify.

namespace
{
    constexpr int kDeep = 100000;

    juce::String repeated (const char* piece, int times)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < times; ++i)
            out << piece;
        return out.toString();
    }

    // Nesting whose closing-tag look-alikes sit where no pre-scan of the text for "</" can tell
    // them from real closing tags.
    struct HiddenNesting
    {
        const char* name;
        const char* level;
    };

    const HiddenNesting hiddenNestings[] = {
        { "Comment", "<a><!--</-->" },
        { "Cdata", "<a><![CDATA[</]]>" },
        { "AttributeValue", "<a b=\"</\">" },
        { "Entity", "<a>&</x>;" },
        { "Plain", "<a>" },
    };

    class FrameworkXmlNesting : public ::testing::TestWithParam<HiddenNesting>
    {
    };
}

TEST_P (FrameworkXmlNesting, DeepNestingIsRefusedWithoutOverflowingTheStack)
{
    const auto text = repeated (GetParam().level, kDeep);
    EXPECT_EQ (juce::parseXML (text), nullptr);

    // Closed properly, it is still too deep.
    const auto closed = text + repeated ("</a>", kDeep);
    EXPECT_EQ (juce::parseXML (closed), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Hiding, FrameworkXmlNesting, ::testing::ValuesIn (hiddenNestings),
                          [] (const ::testing::TestParamInfo<HiddenNesting>& p) { return std::string (p.param.name); });

TEST (FrameworkXml, ShallowAndModeratelyNestedDocumentsStillParse)
{
    const auto shallow = juce::parseXML ("<?xml version=\"1.0\"?><root x=\"1 &amp; &#x41;\"><!--c--><a><![CDATA[</]]></a><b/></root>");
    ASSERT_NE (shallow, nullptr);
    EXPECT_EQ (shallow->getStringAttribute ("x"), "1 & A");
    EXPECT_EQ (shallow->getNumChildElements(), 2);
    EXPECT_EQ (shallow->getChildElement (0)->getAllSubText(), "</");

    // Far deeper than any file of the plug-in, well inside the bound.
    const int depth = 100;
    const auto nested = juce::parseXML (repeated ("<a><!--</-->", depth) + repeated ("</a>", depth));
    ASSERT_NE (nested, nullptr);
    int levels = 0;
    for (auto* e = nested.get(); e != nullptr; e = e->getFirstChildElement())
        ++levels;
    EXPECT_EQ (levels, depth);

    // A refusal on one thread leaves the next parse on it unaffected.
    EXPECT_EQ (juce::parseXML (repeated ("<a>", kDeep)), nullptr);
    EXPECT_NE (juce::parseXML (repeated ("<a>", depth) + repeated ("</a>", depth)), nullptr);
}

TEST (FrameworkXml, HexCharacterReferenceAtTheEndOfTheTextStopsThere)
{
    // The text ends right after the reference; what lies beyond its terminating null in memory
    // would close the attribute and the element. A parser that steps over the null reads it and
    // returns an element; one that stops at the end of the text finds the attribute unclosed.
    for (const auto* reference : { "&#x", "&#x12", "&#X7fffffff" })
    {
        juce::String text = juce::String ("<a b=\"") + reference + "Z\"/>";
        auto* chars = const_cast<char*> (text.toRawUTF8());
        const auto end = (size_t) text.indexOfChar ('Z');
        chars[end] = 0;
        ASSERT_EQ (text.length(), (int) end);

        juce::XmlDocument document (text);
        EXPECT_EQ (document.getDocumentElement(), nullptr) << reference;
    }

    EXPECT_EQ (juce::parseXML ("<a b=\"&#x"), nullptr);
    const auto closed = juce::parseXML ("<a b=\"&#x41;\"/>");
    ASSERT_NE (closed, nullptr);
    EXPECT_EQ (closed->getStringAttribute ("b"), "A");
}

TEST (FrameworkXml, AProcessingInstructionBeforeTextInsideAnElementEnds)
{
    // The parser used to step over the instruction, find text, step back in front of it and
    // start again, for ever.
    const auto element = juce::parseXML ("<a><?p ?>x<b/></a>");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getAllSubText(), "x");
    EXPECT_NE (element->getChildByName ("b"), nullptr);

    EXPECT_EQ (juce::parseXML ("<a><?p x</a>"), nullptr);
}

namespace
{
    void writeLevel (juce::MemoryOutputStream& out, int numProperties, int numChildren)
    {
        out.writeString ("a");
        out.writeCompressedInt (numProperties);
        out.writeCompressedInt (numChildren);
    }
}

TEST (FrameworkValueTree, DeepBinaryNestingEndsWithoutOverflowingTheStack)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < kDeep; ++i)
        writeLevel (out, 0, 1);
    writeLevel (out, 0, 0);

    const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    int levels = 0;
    for (auto t = tree; t.isValid() && t.getNumChildren() > 0; t = t.getChild (0))
        ++levels;
    EXPECT_LT (levels, kDeep);
}

TEST (FrameworkValueTree, ClaimedCountsBeyondTheDataEndAtTheEndOfTheData)
{
    {
        // Two thousand million children claimed, none there: nothing near that is reserved.
        juce::MemoryOutputStream out;
        writeLevel (out, 0, 0x7fffffff);
        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (tree.getNumChildren(), 0);
    }
    {
        // Two thousand million properties claimed, none there.
        juce::MemoryOutputStream out;
        out.writeString ("a");
        out.writeCompressedInt (0x7fffffff);
        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (tree.getNumProperties(), 0);
    }
    {
        // A negative child count is damage, not a count.
        juce::MemoryOutputStream out;
        writeLevel (out, 0, -5);
        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        EXPECT_EQ (tree.getNumChildren(), 0);
    }

    // A tree the framework writes reads back whole.
    juce::ValueTree original ("JUCEPrivateData");
    original.setProperty ("Bypass", true, nullptr);
    original.appendChild (juce::ValueTree ("child"), nullptr);
    juce::MemoryOutputStream out;
    original.writeToStream (out);
    const auto copy = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    EXPECT_TRUE (copy.isEquivalentTo (original));
}
