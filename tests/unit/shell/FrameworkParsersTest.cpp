#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The framework's XML and binary ValueTree readers, as the build compiles them: every state,
// preset and settings file of the plug-in goes through them, so they must end on damaged or
// hostile input without overflowing the stack, reading past the text or reserving memory the
// input does not justify.

namespace testing_support
{
    std::size_t countAllocatedBytes (const std::function<void()>& f);
}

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

TEST (FrameworkXml, EntityReferencesInAnAttributeCostMemoryInProportionToTheirNumber)
{
    // An attribute value built by appending each expanded reference to a string reallocated to
    // its exact size asks for memory (and copies it) with the square of the number of
    // references: doubling them quadruples it. Counted in bytes asked of operator new (where
    // strings take their storage), not in time; a stream that gathers text grows geometrically.
    struct Reference
    {
        const char* text;
        const char* expansion;
    };

    for (const auto& r : { Reference { "&a;", "a" }, Reference { "&amp;", "&" }, Reference { "&#65;", "A" },
                           Reference { "&#x4E2D;", "\xe4\xb8\xad" }, Reference { "x&lt;", "x<" } })
    {
        SCOPED_TRACE (r.text);
        const auto bytesToParse = [&r] (int references) {
            const auto text = "<a v=\"" + repeated (r.text, references) + "\"/>";
            std::unique_ptr<juce::XmlElement> element;
            const auto bytes = testing_support::countAllocatedBytes ([&] { element = juce::parseXML (text); });

            EXPECT_NE (element, nullptr);
            if (element != nullptr)
            {
                EXPECT_EQ (element->getStringAttribute ("v"), repeated (r.expansion, references));
            }
            return bytes;
        };

        const auto once = bytesToParse (20000);
        const auto twice = bytesToParse (40000);
        EXPECT_LT (twice, once * 5 / 2) << once << " bytes for 20000 references, " << twice << " for 40000";
    }
}

TEST (FrameworkXml, AttributeValuesKeepTheirText)
{
    const auto element = juce::parseXML (juce::String::fromUTF8 (
        "<a x='it&apos;s &quot;q&quot; &lt;b&gt; &amp;&amp;' y=\"\xc3\xbcn&#x4E2D;&#20013;\xe4\xb8\xad\" z=\"\" w=\"&amp;\" v=\"&a;b\"/>"));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("x"), "it's \"q\" <b> &&");
    EXPECT_EQ (element->getStringAttribute ("y"), juce::String::fromUTF8 ("\xc3\xbcn\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"));
    EXPECT_TRUE (element->hasAttribute ("z"));
    EXPECT_EQ (element->getStringAttribute ("z"), "");
    EXPECT_EQ (element->getStringAttribute ("w"), "&");
    // An unknown entity gives its name.
    EXPECT_EQ (element->getStringAttribute ("v"), "ab");
}

// A text that ends inside a start tag holds no whole element, and neither does one whose
// attribute has no quoted value: handing back the attributes before that point would load a
// state cut short with every later value missing. A whole element with few attributes parses.
TEST (FrameworkXml, AStartTagThatDoesNotCloseIsRefused)
{
    struct Case
    {
        const char* text;
        int attributes; // of the element parsed, or -1 for a refusal
    };
    const Case cases[] = {
        { "<a b=\"1\" c='2'/>", 2 },
        { "<a b=\"1\" c=\"2\" ><d/></a>", 2 },
        { "<a/>", 0 },
        { "<a b=\"1\" c=\"2\"", -1 },
        { "<a b=\"1\" ", -1 },
        { "<a b=\"1\" c=", -1 },
        { "<a b=\"1\" c=\"", -1 },
        { "<a b=\"1\" c= '", -1 },
        { "<a b=\"1\" c", -1 },
        { "<a", -1 },
        { "<?xml version=\"1.0\"?> <a b=\"1\"", -1 },
        { "<a b=\"1\" <!-- c=\"2\"", -1 },
        { "<a b=2 c=\"3\"/>", -1 },
        { "<r><a b=\"1\"", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto element = juce::parseXML (c.text);
        EXPECT_EQ (element != nullptr ? element->getNumAttributes() : -1, c.attributes);
        EXPECT_EQ (juce::parseXMLIfTagMatches (c.text, "a") != nullptr, c.attributes >= 0);
    }
}

// The first look at a file's root tag reads only its first 8 KB, and needs only the tag: a root
// start tag that runs on beyond them still gives a file that parses.
TEST (FrameworkXml, AFileWhoseRootStartTagRunsBeyondTheFirstLookParses)
{
    const juce::TemporaryFile temp;
    const juce::String head ("<a p=\"");
    const auto text = head + juce::String::repeatedString ("x", 8192 - head.length() - 1) + "\" q=\"1\"/>";
    ASSERT_EQ (text.indexOf (" q="), 8192) << "the first 8 KB end between the two attributes";
    ASSERT_TRUE (temp.getFile().replaceWithText (text));

    const auto element = juce::parseXMLIfTagMatches (temp.getFile(), "a");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("q"), "1");
}

namespace
{
    void writeLevel (juce::MemoryOutputStream& out, int numProperties, int numChildren, const juce::String& type = "a")
    {
        out.writeString (type);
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

TEST (FrameworkValueTree, ClaimedCountsBeyondTheDataRefuseTheWholeTree)
{
    {
        // Two thousand million children claimed, none there: nothing near that is reserved.
        juce::MemoryOutputStream out;
        writeLevel (out, 0, 0x7fffffff);
        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        EXPECT_FALSE (tree.isValid());
    }
    {
        // Two thousand million properties claimed, none there.
        juce::MemoryOutputStream out;
        out.writeString ("a");
        out.writeCompressedInt (0x7fffffff);
        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        EXPECT_FALSE (tree.isValid());
    }
    {
        // A negative child count is damage, not a count.
        juce::MemoryOutputStream out;
        writeLevel (out, 0, -5);
        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        EXPECT_FALSE (tree.isValid());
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

namespace
{
    // The value markers of the framework's binary var format.
    constexpr int kArrayMarker = 7;
    constexpr int kBinaryMarker = 8;

    void writeArrayLevels (juce::MemoryOutputStream& out, int levels)
    {
        for (int i = 0; i < levels; ++i)
        {
            out.writeCompressedInt (1); // the value's size, which nothing checks for arrays
            out.writeByte (kArrayMarker);
            out.writeCompressedInt (1);
        }
        juce::var (1).writeToStream (out);
    }

    using Writer = std::function<void (juce::MemoryOutputStream&)>;

    // A private data block as the VST3 wrapper writes it (the bypass on), with further
    // properties after that one, then children.
    juce::MemoryBlock privateBlock (
        int extraProperties, const Writer& writeProperties, int children = 0,
        const Writer& writeChildren = [] (juce::MemoryOutputStream&) {})
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (1 + extraProperties);
        out.writeString ("Bypass");
        juce::var (true).writeToStream (out);
        writeProperties (out);
        out.writeCompressedInt (children);
        writeChildren (out);
        return out.getMemoryBlock();
    }

}

// Named, as a test fixture's type and its parameter's must not be in an anonymous namespace.
namespace framework_parsers_test
{
    struct DamagedBlock
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
    };

    const DamagedBlock damagedBlocks[] = {
        { "ArrayClaiming2To31Elements",
          [] {
              return privateBlock (1, [] (juce::MemoryOutputStream& out) {
                  out.writeString ("x");
                  out.writeCompressedInt (6);
                  out.writeByte (kArrayMarker);
                  out.writeCompressedInt (0x7fffffff);
              });
          } },
        { "BinaryClaiming2To31Bytes",
          [] {
              return privateBlock (1, [] (juce::MemoryOutputStream& out) {
                  out.writeString ("x");
                  out.writeCompressedInt (0x7fffffff);
                  out.writeByte (kBinaryMarker);
              });
          } },
        { "ArraysNested100000Deep",
          [] {
              return privateBlock (1, [] (juce::MemoryOutputStream& out) {
                  out.writeString ("x");
                  writeArrayLevels (out, kDeep);
              });
          } },
        { "Properties80000DistinctNames",
          [] {
              return privateBlock (80000, [] (juce::MemoryOutputStream& out) {
                  for (int i = 0; i < 80000; ++i)
                  {
                      out.writeString ("p" + juce::String (i));
                      juce::var (i).writeToStream (out);
                  }
              });
          } },
        { "Children80000DistinctTypes",
          [] {
              return privateBlock (
                  0, [] (juce::MemoryOutputStream&) {}, 80000, [] (juce::MemoryOutputStream& out) {
                  for (int i = 0; i < 80000; ++i)
                      writeLevel (out, 0, 0, "c" + juce::String (i)); });
          } },
    };

    class FrameworkValueTreeDamagedValues : public ::testing::TestWithParam<DamagedBlock>
    {
    };
}

using framework_parsers_test::DamagedBlock;
using framework_parsers_test::FrameworkValueTreeDamagedValues;

namespace
{
    // Runs f on a thread with a stack far smaller than a process's main thread has, as a host's
    // worker thread may have.
    void onSmallStack (const std::function<void()>& f)
    {
        struct Worker : juce::Thread
        {
            explicit Worker (const std::function<void()>& w) : juce::Thread ("small stack", 512 * 1024), work (w) {}
            void run() override { work(); }
            const std::function<void()>& work;
        };

        Worker worker (f);
        ASSERT_TRUE (worker.startThread());
        worker.waitForThreadToExit (-1);
    }
}

TEST_P (FrameworkValueTreeDamagedValues, TheWholeBlockIsRefused)
{
    // Written after the bypass: a reader that kept what it read before the damage would load it.
    const auto block = GetParam().make();
    juce::ValueTree tree;
    onSmallStack ([&] { tree = juce::ValueTree::readFromData (block.getData(), block.getSize()); });
    EXPECT_FALSE (tree.isValid());
    EXPECT_FALSE (tree.hasProperty ("Bypass"));
}

INSTANTIATE_TEST_SUITE_P (Values, FrameworkValueTreeDamagedValues, ::testing::ValuesIn (framework_parsers_test::damagedBlocks),
                          [] (const ::testing::TestParamInfo<DamagedBlock>& p) { return std::string (p.param.name); });

TEST (FrameworkValueTree, DeepNestingOfTreesAndArraysTogetherStaysOnASmallStack)
{
    // Trees nested deeper than the wrapper ever writes, around arrays nested without bound.
    juce::MemoryOutputStream out;
    for (int i = 0; i < 200; ++i)
        writeLevel (out, 0, 1);
    out.writeString ("a");
    out.writeCompressedInt (1);
    out.writeString ("x");
    writeArrayLevels (out, kDeep);
    out.writeCompressedInt (0);

    juce::ValueTree tree;
    onSmallStack ([&] { tree = juce::ValueTree::readFromData (out.getData(), out.getDataSize()); });
    EXPECT_FALSE (tree.isValid());
}

TEST (FrameworkValueTree, DataEndingBeforeTheTreeIsRefusedAtEveryLength)
{
    juce::ValueTree original ("JUCEPrivateData");
    original.setProperty ("Bypass", true, nullptr);
    original.setProperty ("name", "text", nullptr);
    juce::ValueTree child ("child");
    child.setProperty ("values", juce::Array<juce::var> { 1, 2.5, "three", juce::Array<juce::var> { 4 } }, nullptr);
    original.appendChild (child, nullptr);
    juce::MemoryOutputStream out;
    original.writeToStream (out);

    for (size_t length = 0; length < out.getDataSize(); ++length)
        EXPECT_FALSE (juce::ValueTree::readFromData (out.getData(), length).isValid()) << length << " bytes";
    EXPECT_TRUE (juce::ValueTree::readFromData (out.getData(), out.getDataSize()).isEquivalentTo (original));
}

TEST (FrameworkValueTree, SoundTreesReadBackWhole)
{
    // Far more than the few properties the wrapper writes, every kind of value, arrays nested
    // and children with properties of their own.
    juce::ValueTree original ("JUCEPrivateData");
    original.setProperty ("Bypass", true, nullptr);
    for (int i = 0; i < 500; ++i)
        original.setProperty ("property" + juce::String (i), i, nullptr);

    juce::var nested (juce::Array<juce::var> { 1 });
    for (int i = 0; i < 30; ++i)
        nested = juce::Array<juce::var> { nested, i, "level" };

    juce::MemoryBlock bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append (&i, 1);

    for (int i = 0; i < 20; ++i)
    {
        juce::ValueTree child ("child" + juce::String (i % 3));
        child.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
        child.setProperty ("double", 0.25 * i, nullptr);
        child.setProperty ("text", juce::String::fromUTF8 ("t\xc3\xa9xt ") + juce::String (i), nullptr);
        child.setProperty ("binary", bytes, nullptr);
        child.setProperty ("nested", nested, nullptr);
        child.setProperty ("empty", juce::Array<juce::var>(), nullptr);
        child.appendChild (juce::ValueTree ("grandchild"), nullptr);
        original.appendChild (child, nullptr);
    }

    juce::MemoryOutputStream out;
    original.writeToStream (out);
    const auto copy = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    EXPECT_TRUE (copy.isEquivalentTo (original));

    // A value read alone, as other readers of the format do.
    juce::MemoryOutputStream value;
    nested.writeToStream (value);
    juce::MemoryInputStream in (value.getData(), value.getDataSize(), false);
    EXPECT_EQ (juce::var::readFromStream (in), nested);
}

TEST (FrameworkVar, AValueOutOfBoundsReadsAsNothingAndEndsTheData)
{
    juce::MemoryOutputStream out;
    out.writeCompressedInt (6);
    out.writeByte (kArrayMarker);
    out.writeCompressedInt (0x7fffffff);
    juce::var (1).writeToStream (out);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    EXPECT_TRUE (juce::var::readFromStream (in).isVoid());
    EXPECT_TRUE (in.isExhausted());
}
