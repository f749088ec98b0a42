/*
 * Tests how PresetFile reads, names and writes preset archives, using files the fixture writes
 * into its private home folder. readStateXml takes the first zip entry whatever its name or
 * compression, and returns null for missing, damaged, oversized or hostile content. The editor's
 * loadPresetFile accepts only an element with this plug-in's tag, and otherwise leaves the current
 * name and path as they were. writeArchive must write one deflated entry whose text equals
 * entryText, and a write that fails or breaks off keeps the old archive and leaves no partial
 * file. The last test feeds 300 KB texts through a load, a host chunk and a saved preset, and
 * checks that each saves the same bytes again.
 */
#include "EditorTestSupport.h"

#include "gui/panels/presets/PresetFile.h"

#include "LongTexts.h"
#include "StateHelpers.h"

#include <csignal>
#include <sys/resource.h>

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

namespace
{
    // Fixture helpers write into the fixture's home folder. Every call to archive writes the same
    // preset.zip, so a later call replaces the archive from an earlier one.
    class PresetFileTest : public testing_support::EditorTest
    {
    protected:
        // level is passed to writePresetArchive as the compression level; the tests use 0
        // (stored), 1 and 9.
        juce::File archive (const juce::String& entryName, const juce::String& text, int level = 1)
        {
            return testing_support::writePresetArchive (home.folder.getChildFile ("preset.zip"), entryName, text, level);
        }

        // Writes the bytes exactly as given, with no zip wrapping, for inputs that are not
        // archives.
        juce::File fileWithBytes (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = home.folder.getChildFile (name);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        // State text of a processor with high_unit1_knob1 at 0.9 and the name "Stored"; tests
        // check these two values after a load.
        const juce::String state = testing_support::stateTextAfter ([] (mbfx::shell::PluginProcessor& p) {
            setParam (p, "high_unit1_knob1", 0.9f);
            p.setPresetName ("Stored");
        });
    };
}

TEST_F (PresetFileTest, ReadsTheFirstEntryWhateverItsNameAndCompression)
{
    struct Case
    {
        const char* entryName;
        int level;
    };

    // Covers a stored entry (level 0), deflated entries, and an entry name with a folder and no
    // .vopreset suffix; each must give the plug-in's root tag and the name "Stored".
    for (const auto& c : { Case { "Stored.vopreset", 1 }, Case { "Stored.vopreset", 0 }, Case { "any/name.xml", 9 } })
    {
        SCOPED_TRACE (c.entryName + juce::String (" level ") + juce::String (c.level));
        const auto xml = PresetFile::readStateXml (archive (c.entryName, state, c.level));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("VUZODOVA2DEZA"));
        EXPECT_EQ (xml->getStringAttribute ("presetName"), "Stored");
    }

    // Only the first entry counts.
    juce::ZipFile::Builder builder;
    // The first entry is the real state and the second a well-formed foreign element, so the root
    // tag shows which entry was read. The state's bytes are copied into the stream (true), while
    // the literal outlives the builder and is used in place.
    builder.addEntry (new juce::MemoryInputStream (state.toRawUTF8(), state.getNumBytesAsUTF8(), true), 1, "first.vopreset", juce::Time::getCurrentTime());
    builder.addEntry (new juce::MemoryInputStream ("<other/>", 8, false), 1, "second.vopreset", juce::Time::getCurrentTime());
    const auto twoEntries = home.folder.getChildFile ("two.zip");
    {
        // The inner scope closes the output stream, so the archive is complete on disk before it
        // is read.
        juce::FileOutputStream out (twoEntries);
        builder.writeToStream (out, nullptr);
    }
    const auto xml = PresetFile::readStateXml (twoEntries);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VUZODOVA2DEZA"));
}

TEST_F (PresetFileTest, DamagedOrOversizedFilesGiveNoElement)
{
    // 100000 nested opening tags, far deeper than any state document, and not closed either; the
    // reader must return null for it.
    const auto nested = juce::String::repeatedString ("<a>", 100000);

    const std::pair<const char*, std::function<juce::File()>> cases[] = {
        { "missing file", [this] { return home.folder.getChildFile ("missing.zip"); } },
        { "not an archive", [this] { return fileWithBytes ("plain.zip", juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8())); } },
        { "empty file", [this] { return fileWithBytes ("empty.zip", {}); } },
        { "archive without entries", [this] {
             juce::ZipFile::Builder empty;
             const auto file = home.folder.getChildFile ("noentries.zip");
             juce::FileOutputStream out (file);
             empty.writeToStream (out, nullptr);
             return file;
         } },
        { "entry that is not XML", [this] { return archive ("x.vopreset", "just words"); } },
        { "entry over the size cap", [this] {
             // The padding alone is maxEntryBytes characters, so the entry is over the cap
             // whatever the state's size.
             auto big = state.replace ("<VUZODOVA2DEZA", "<VUZODOVA2DEZA padding=\"" + juce::String::repeatedString ("x", (int) PresetFile::maxEntryBytes) + "\"");
             return archive ("big.vopreset", big);
         } },
        { "document type declaration", [this] {
             const auto body = state.fromFirstOccurrenceOf ("?>", false, false);
             // Keeps the state's body after its declaration but puts a DOCTYPE with an entity
             // declaration in front; the reader refuses any document type declaration.
             return archive ("dtd.vopreset", "<?xml version=\"1.0\"?>\n<!DOCTYPE VUZODOVA2DEZA [<!ENTITY e \"x\">]>" + body);
         } },
        { "nesting no state document has", [this, &nested] { return archive ("deep.vopreset", nested); } },
    };

    for (const auto& [what, makeFile] : cases)
        EXPECT_EQ (PresetFile::readStateXml (makeFile()), nullptr) << what;

    // Just under the cap still reads.
    const auto padding = juce::String::repeatedString ("x", (int) PresetFile::maxEntryBytes - state.getNumBytesAsUTF8() - 20);
    // The entry is the state plus the padding plus ` p=""` (5 bytes), so it comes to maxEntryBytes
    // - 15 bytes, just under the cap, and must still read.
    EXPECT_NE (PresetFile::readStateXml (archive ("fits.vopreset", state.replace ("<VUZODOVA2DEZA", "<VUZODOVA2DEZA p=\"" + padding + "\""))), nullptr);
}

TEST_F (PresetFileTest, OnlyAStateOfThisPluginBecomesTheCurrentFile)
{
    openEditor();

    // A state of this plug-in loads.
    const auto good = archive ("Stored.vopreset", state);
    // A good load applies the parameter and the name and sets lastPresetFolder to the archive's
    // full path (a file path, despite the field's name).
    editor->loadPresetFile (good.getFullPathName());
    EXPECT_NEAR (getParam (*processor, "high_unit1_knob1"), 0.9f, 1.0e-6f);
    EXPECT_EQ (processor->presetName.toString(), "Stored");
    EXPECT_EQ (processor->lastPresetFolder, good.getFullPathName());

    // An element of another tag, text that is no XML, no path: nothing loads, and the current
    // file stays the one that did.
    const auto foreign = testing_support::writePresetArchive (home.folder.getChildFile ("foreign.zip"), "f.xml", "<OTHER presetName=\"x\"/>");
    const auto broken = testing_support::writePresetArchive (home.folder.getChildFile ("broken.zip"), "b.txt", "no xml here");
    // Besides a foreign tag and non-XML text, an empty path and a relative path are tried; none of
    // them may change the name or the recorded path.
    for (const auto& path : { foreign.getFullPathName(), broken.getFullPathName(), juce::String(), juce::String ("relative/path.zip") })
    {
        editor->loadPresetFile (path);
        EXPECT_EQ (processor->presetName.toString(), "Stored") << path;
        EXPECT_EQ (processor->lastPresetFolder, good.getFullPathName()) << path;
    }
}

TEST_F (PresetFileTest, PresetNameIsTheLastPartUpToItsLastDot)
{
    // The name is the last path part up to its last dot: "Pad.tar.zip" gives "Pad.tar", a dot in a
    // folder name is ignored, and ".zip" gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "/presets/Pad.zip", "Pad" },
        { "/presets/Pad.VOPRESET", "Pad" },
        { "/presets/Pad.tar.zip", "Pad.tar" },
        { "/presets/Pad", "Pad" },
        { "/pre.sets/Pad", "Pad" },
        { "/presets/.zip", "" },
        { "Pad.vopreset", "Pad" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (PresetFile::presetNameOf (path), name) << path;
}

// The written archive: one deflated entry holding the state with the standard declaration,
// CR LF line ends and attribute lists wrapped after 60 characters.
TEST_F (PresetFileTest, WritesOneDeflatedEntryWithTheDeclarationAndCrLf)
{
    auto source = testing_support::makePrepared();
    const auto xml = source->createStateXml();
    const auto file = home.folder.getChildFile ("new/folder/Pad.zip");

    ASSERT_TRUE (PresetFile::writeArchive (file, "Pad.vopreset", *xml));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 30u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // 0x04034b50 is the zip local file header signature; the 16-bit field at offset 8 is the
    // compression method, and 8 means deflate.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b), 0x04034b50u) << "a local file header first";
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 8), 8) << "deflated";

    juce::ZipFile zip (file);
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, "Pad.vopreset");

    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    ASSERT_NE (entry, nullptr);
    const auto text = entry->readEntireStreamAsString();
    // The XML declaration, a blank line, then the root tag followed by its attributes.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VUZODOVA2DEZA "));
    EXPECT_EQ (text, PresetFile::entryText (*xml));
    // A CR LF followed by six spaces marks an attribute list continued on the next line.
    EXPECT_GT (text.indexOf ("\r\n      "), 0) << "attribute lists wrap";
    // With every CR LF removed, any LF that remains would be a line ending without CR.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    // Only the archive is left in its folder.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PresetFileTest, AFailedWriteLeavesTheOldArchiveAndEveryOtherFile)
{
    const auto folder = home.folder.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto old = archive ("Old.vopreset", state);
    const auto target = folder.getChildFile ("Lead.zip");
    ASSERT_TRUE (old.copyFileTo (target));
    ASSERT_TRUE (folder.getChildFile ("Lead.vopreset").replaceWithText ("the user's own file"));

    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    auto source = testing_support::makePrepared();
    const auto xml = source->createStateXml();
    {
        // The folder is read-only only inside this scope, so the later write succeeds. The test is
        // skipped where the folder cannot be made read-only, since the failure would not happen
        // there.
        testing_support::ScopedReadOnlyFolder readOnly (folder);
        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "this file system cannot make a folder read-only here";
        EXPECT_FALSE (PresetFile::writeArchive (target, "Lead.vopreset", *xml));
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (folder.getChildFile ("Lead.vopreset").loadFileAsString(), "the user's own file");
    // The first count skips hidden files and the second includes them; both being 2 means no
    // hidden temporary file was left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "no partial file left";

    // Writable again, the same write replaces the archive.
    EXPECT_TRUE (PresetFile::writeArchive (target, "Lead.vopreset", *xml));
    // The user's file with the same stem and another extension survives a successful write as
    // well.
    EXPECT_EQ (folder.getChildFile ("Lead.vopreset").loadFileAsString(), "the user's own file");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

// A write that breaks off half-way (here: the process may not write files beyond a few bytes,
// as on a full disk) leaves the archive it was to replace as it was.
TEST_F (PresetFileTest, AWriteThatBreaksOffLeavesTheOldArchive)
{
    const auto target = home.folder.getChildFile ("Lead.zip");
    ASSERT_TRUE (archive ("Lead.vopreset", state).moveFileTo (target));
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    auto source = testing_support::makePrepared();
    const auto xml = source->createStateXml();

    // The file size limit is lowered to 64 bytes, so the archive write fails part-way. SIGXFSZ is
    // ignored so the process gets a write error instead of being killed by the signal.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    tiny.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);

    const bool written = PresetFile::writeArchive (target, "Lead.vopreset", *xml);

    // The limit and the handler are restored before any assertion, because a failing ASSERT
    // returns early and would leave later tests unable to write.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, before);
    // Any file ending in .part left in the folder would be the remains of the broken-off write.
    EXPECT_EQ (home.folder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0) << "no partial file left";
}

// A preset file with a long text the plug-in keeps (a name of 300 KB in the characters that grow
// most when written, a band-view position with text after its number, a long list) loads; the
// state saved next is far below every cap and loads back in a fresh instance, as a host chunk and
// as a preset entry, which saves the same bytes again.
TEST_F (PresetFileTest, KeptTextsSaveAStateThatLoadsBack)
{
    using namespace testing_support::longtexts;
    openEditor();

    // 300,000 bytes, far above the 32 KiB bound on the chunk checked below.
    constexpr int largeBytes = 300 * 1000;
    std::vector<GuiStateText> cases;
    for (const auto& k : kinds)
        for (const auto& name : nameTexts (k, largeBytes))
            cases.push_back ({ juce::String ("name of ") + k.what + " in " + juce::String (name.getNumBytesAsUTF8()) + " bytes",
                               "presetName",
                               name,
                               {} });
    for (const auto& c : guiStateTexts (largeBytes))
        cases.push_back (c);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor->setPresetName ("Before");
        // withRawAttribute places the text in the attribute as it stands; the knob check confirms
        // the rest of the file still loaded.
        editor->loadPresetFile (archive ("Long.vopreset", withRawAttribute (state, c.attribute, c.loaded)).getFullPathName());
        EXPECT_NEAR (getParam (*processor, "high_unit1_knob1"), 0.9f, 1.0e-6f) << "the file loads";

        const auto kept = processor->createStateXml()->getStringAttribute (c.attribute);
        // An empty kept value marks a name case, checked through isKeptName; other cases give the
        // exact text expected to be kept.
        if (c.kept.isEmpty())
            EXPECT_TRUE (isKeptName (kept, c.loaded));
        else
            EXPECT_TRUE (kept == c.kept) << kept.substring (0, 80);

        // The path of the preset file loaded is saved but never read: an instance has it from
        // its own preset loads.
        const auto chunk = testing_support::chunkOf (*processor);
        // Under 32 KiB although the loaded text was about 300 KB, so the kept text is much shorter
        // than the loaded one.
        EXPECT_LT (chunk.getSize(), 32u * 1024u) << "a few kilobytes";
        mbfx::shell::PluginProcessor fromChunk;
        // The fresh instances get the same current path before loading, because the path stored in
        // the chunk is not read, and a different path would change the bytes saved again.
        fromChunk.setCurrentPresetPath (processor->lastPresetFolder);
        testing_support::loadChunk (fromChunk, chunk);
        EXPECT_TRUE (testing_support::chunkOf (fromChunk) == chunk) << "the chunk saved again";
        EXPECT_TRUE (fromChunk.createStateXml()->getStringAttribute (c.attribute) == kept) << "the kept text loads back";

        const auto saved = home.folder.getChildFile ("Saved.zip");
        ASSERT_TRUE (PresetFile::writeArchive (saved, "Saved.vopreset", *processor->createStateXml()));
        const auto entry = PresetFile::readStateXml (saved);
        ASSERT_NE (entry, nullptr) << "the saved preset reads";
        mbfx::shell::PluginProcessor fromFile;
        fromFile.setCurrentPresetPath (processor->lastPresetFolder);
        fromFile.loadStateFromXml (entry.get());
        // Compares the entry texts, the bytes writeArchive would store, of the reloaded state and
        // the original.
        EXPECT_TRUE (PresetFile::entryText (*fromFile.createStateXml()) == PresetFile::entryText (*processor->createStateXml()))
            << "the preset entry saved again";
    }
}
