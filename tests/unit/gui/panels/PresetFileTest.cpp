/*
 * Tests how preset archives are read and loaded. PresetFile::readStateXml takes the XML of an
 * archive's first entry, whatever its name or compression, and gives null for missing, damaged,
 * oversized, DTD-bearing or deeply nested input. The editor's loadPresetFile applies a state with
 * the expected tag and records the file's path whenever an element was parsed. The fixture writes
 * each archive into the test's private home folder. The state text comes from a separately
 * prepared processor.
 */
#include "EditorTestSupport.h"

#include "gui/panels/PresetFile.h"

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

namespace
{
    class PresetFileTest : public testing_support::EditorTest
    {
    protected:
        juce::File archive (const juce::String& entryName, const juce::String& text, int level = 1)
        {
            // Every call writes the same preset.zip, and writePresetArchive deletes it first, so
            // each call replaces the archive from the previous one.
            return testing_support::writePresetArchive (home.folder.getChildFile ("preset.zip"), entryName, text, level);
        }

        juce::File fileWithBytes (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = home.folder.getChildFile (name);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        // Built once per fixture from its own processor, with a knob and the preset name changed
        // so that a load can be detected on the editor's processor.
        const juce::String state = testing_support::stateTextAfter ([] (mbfx::shell::PluginProcessor& p)
        {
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

    // Deflated at level 1, stored at level 0, and level 9 under a name with a folder and another
    // extension.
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
    builder.addEntry (new juce::MemoryInputStream (state.toRawUTF8(), state.getNumBytesAsUTF8(), true), 1, "first.vopreset", juce::Time::getCurrentTime());
    // The literal is static, so the stream is told not to copy it (false); the 8 bytes are exactly
    // "<other/>".
    builder.addEntry (new juce::MemoryInputStream ("<other/>", 8, false), 1, "second.vopreset", juce::Time::getCurrentTime());
    const auto twoEntries = home.folder.getChildFile ("two.zip");
    {
        juce::FileOutputStream out (twoEntries);
        builder.writeToStream (out, nullptr);
    }
    const auto xml = PresetFile::readStateXml (twoEntries);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VUZODOVA2DEZA"));
}

TEST_F (PresetFileTest, DamagedOrOversizedFilesGiveNoElement)
{
    // 100000 unclosed opening tags, far deeper than any saved state.
    const auto nested = juce::String::repeatedString ("<a>", 100000);

    const std::pair<const char*, std::function<juce::File()>> cases[] = {
        { "missing file", [this] { return home.folder.getChildFile ("missing.zip"); } },
        { "not an archive", [this] { return fileWithBytes ("plain.zip", juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8())); } },
        { "empty file", [this] { return fileWithBytes ("empty.zip", {}); } },
        { "archive without entries", [this]
          {
              juce::ZipFile::Builder empty;
              const auto file = home.folder.getChildFile ("noentries.zip");
              juce::FileOutputStream out (file);
              empty.writeToStream (out, nullptr);
              return file;
          } },
        { "entry that is not XML", [this] { return archive ("x.vopreset", "just words"); } },
        { "entry over the size cap", [this]
          {
              // The padding alone is maxEntryBytes long, so the entry exceeds the cap by the whole
              // state plus the attribute syntax.
              auto big = state.replace ("<VUZODOVA2DEZA", "<VUZODOVA2DEZA padding=\"" + juce::String::repeatedString ("x", (int) PresetFile::maxEntryBytes) + "\"");
              return archive ("big.vopreset", big);
          } },
        { "document type declaration", [this]
          {
              const auto body = state.fromFirstOccurrenceOf ("?>", false, false);
              // The body is the state without its XML declaration, placed after a new declaration
              // and a DOCTYPE that declares an entity.
              return archive ("dtd.vopreset", "<?xml version=\"1.0\"?>\n<!DOCTYPE VUZODOVA2DEZA [<!ENTITY e \"x\">]>" + body);
          } },
        { "nesting no state document has", [this, &nested] { return archive ("deep.vopreset", nested); } },
    };

    for (const auto& [what, makeFile] : cases)
        EXPECT_EQ (PresetFile::readStateXml (makeFile()), nullptr) << what;

    // Just under the cap still reads.
    const auto padding = juce::String::repeatedString ("x", (int) PresetFile::maxEntryBytes - state.getNumBytesAsUTF8() - 20);
    // Padding P is the cap minus the state size minus 20, and the attribute adds P + 5 bytes, so
    // this entry is 15 bytes under the cap.
    EXPECT_NE (PresetFile::readStateXml (archive ("fits.vopreset", state.replace ("<VUZODOVA2DEZA", "<VUZODOVA2DEZA p=\"" + padding + "\""))), nullptr);
}

TEST_F (PresetFileTest, LoadingMakesTheFileCurrentWheneverItHeldAnElement)
{
    openEditor();

    // A state of this plug-in loads.
    const auto good = archive ("Stored.vopreset", state);
    editor->loadPresetFile (good.getFullPathName());
    EXPECT_NEAR (getParam (*processor, "high_unit1_knob1"), 0.9f, 1.0e-6f);
    EXPECT_EQ (processor->presetName.toString(), "Stored");
    // The recorded value is the file's full path, not its parent folder.
    EXPECT_EQ (processor->lastPresetFolder, good.getFullPathName());

    // An element of another tag loads nothing, but the file still becomes the current one.
    const auto foreign = testing_support::writePresetArchive (home.folder.getChildFile ("foreign.zip"), "f.xml", "<OTHER presetName=\"x\"/>");
    editor->loadPresetFile (foreign.getFullPathName());
    // The preset name is still "Stored", which shows the foreign element changed no state.
    EXPECT_EQ (processor->presetName.toString(), "Stored");
    EXPECT_EQ (processor->lastPresetFolder, foreign.getFullPathName());

    // No element: nothing changes.
    const auto broken = testing_support::writePresetArchive (home.folder.getChildFile ("broken.zip"), "b.txt", "no xml here");
    editor->loadPresetFile (broken.getFullPathName());
    // An empty path and a relative path are both ignored, so the foreign file stays the current
    // one.
    editor->loadPresetFile ({});
    editor->loadPresetFile ("relative/path.zip");
    EXPECT_EQ (processor->lastPresetFolder, foreign.getFullPathName());
}
