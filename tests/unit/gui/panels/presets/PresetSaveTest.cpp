/*
 * Tests for the editor's whole-preset Save and Save as, and for loading presets back from the
 * preset menu or from a drop, checked through the zip archives left on disk. The PresetSaveTest
 * fixture supplies a processor, an editor, a recording desktop and a presets folder. A test plays
 * the user's answer to the chooser by calling saveAsChosen directly. A load only completes once
 * the test fires the editor's timers by hand: presetItemTimer or droppedFileTimer first, then
 * restoreTimer. The failure, damage and hostile cases check that the old file, the preset name,
 * the current path and every parameter stay valid, and that each failed save raises exactly one
 * alert.
 */
#include "EditorTestSupport.h"
#include "HostileFileSupport.h"

#include "gui/panels/presets/PresetFile.h"

#include "HostileXml.h"

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

// The alert text each failed save is expected to add to desktop.alerts; the tests compare it
// character for character.
const char* const kSaveFailed = "The preset could not be saved.";

// Save and Save as through the editor, and the files they leave. The save-as chooser is the
// recorder's: the tests answer it by calling saveAsChosen with the file a user would choose.
namespace
{
    // Adds value seeding, value checking and archive inspection to the preset-folder fixture; the
    // hostile tests below derive from it.
    class PresetSaveTest : public testing_support::PresetFolderTest
    {
    protected:
        // Every parameter but the band mute and solo switches (whose rules change other bands)
        // set to a value of its own, spread over its range.
        std::vector<float> setDistinctValues (int seed)
        {
            // The result holds one value per parameter, including the mute and solo switches that
            // are skipped, so it can be indexed in parameterTable order.
            std::vector<float> values;
            const auto& table = processor->parameterTable;
            for (int i = 0; i < table.ids.size(); ++i)
            {
                // The mute and solo switches keep whatever they held, and their current values are
                // still recorded below.
                if (table.ids[i].contains ("_mute") || table.ids[i].contains ("_solo"))
                    continue;
                // Maps index and seed to a fraction from 0 to 1 in steps of 1/96. For example, i =
                // 2 and seed = 1 give (74 + 11) % 97 = 85, and 85 / 96 ≈ 0.885. Because 97 is
                // prime and 37 is not a multiple of it, the first 97 indices all get different
                // fractions for a given seed.
                const float fraction = (float) ((i * 37 + seed * 11) % 97) / 96.0f;
                processor->setParameterValue (i, table.ranges.getReference (i).convertFrom0to1 (fraction));
            }
            // Reads every value back from the processor rather than keeping the requested numbers,
            // so the vector holds what the processor actually stores and what a load must
            // reproduce.
            for (const auto& id : table.ids)
                values.push_back (getParam (*processor, id));
            return values;
        }

        // Compares every parameter with the vector from setDistinctValues, index for index, and
        // names the parameter id in any failure.
        void expectValues (const std::vector<float>& expected)
        {
            const auto& ids = processor->parameterTable.ids;
            for (int i = 0; i < ids.size(); ++i)
            {
                // The tolerance below is relative plus a small absolute part: a wanted 1000 allows
                // 0.005 + 1e-7, and a wanted 0 allows only 1e-7.
                const float want = expected[(size_t) i];
                // The file keeps six significant digits.
                EXPECT_NEAR (getParam (*processor, ids[i]), want, 5.0e-6f * std::abs (want) + 1.0e-7f) << ids[i];
            }
        }

        // Returns the text of the archive's only entry and writes that entry's name into
        // entryName. An archive with zero or several entries gives an empty string and leaves
        // entryName as it was.
        juce::String entryTextOf (const juce::File& archive, juce::String& entryName)
        {
            juce::ZipFile zip (archive);
            if (zip.getNumEntries() != 1)
                return {};
            entryName = zip.getEntry (0)->filename;
            // A null stream gives an empty string as well, so the caller's checks fail on the
            // content instead of crashing.
            std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
            return entry != nullptr ? entry->readEntireStreamAsString() : juce::String();
        }

        // Checks the first ZIP local file header: it is 30 bytes long, and its compression method
        // sits at byte offset 8 as a little-endian 16-bit value, where 8 means deflate. Files
        // shorter than one header, or files that cannot be read, count as not deflated.
        static bool isDeflated (const juce::File& archive)
        {
            juce::MemoryBlock bytes;
            if (! archive.loadFileAsData (bytes) || bytes.getSize() < 30)
                return false;
            return juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + 8) == 8;
        }

        // Lists files and folders one level deep, so a leftover temporary file or folder beside
        // the archive changes the count.
        juce::Array<juce::File> filesIn (const juce::File& folder) const
        {
            return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        }

        // Chooses a preset menu item, then fires the two timers in the order a real load runs. The
        // tests that call it set up exactly one preset path, so item 1 is that preset.
        void runPresetItem (int item)
        {
            editor->menuItemChosen (item);
            editor->timerCallback (PluginEditor::presetItemTimer);
            editor->timerCallback (PluginEditor::restoreTimer);
        }
    };
}

// Whatever extension the chosen name carries, Save as writes Pad.zip. The entry inside is
// Pad.vopreset unless the chosen name already ends in an upper-case .VOPRESET, which is kept as
// typed.
TEST_F (PresetSaveTest, SaveAsWritesOneArchiveAndItsPresetLoadsBackFromTheMenu)
{
    struct Case
    {
        const char* chosenName;
        const char* entryName;
    };

    const Case cases[] = { { "Pad", "Pad.vopreset" }, { "Pad.zip", "Pad.vopreset" }, { "Pad.VOPRESET", "Pad.VOPRESET" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosenName);
        // Each case starts without the archive, so the save never has to ask about replacing it.
        presets.getChildFile ("Pad.zip").deleteFile();
        // The asterisked name marks unsaved changes; the save must replace it with the file's own
        // name.
        processor->setPresetName ("Before*");
        const auto saved = setDistinctValues (1);

        editor->menuItemChosen (MainMenuItemId::saveAsNew);
        // menuItemChosen only opens the chooser and records its start folder; the folders are
        // cleared so the next case counts its own opening.
        ASSERT_EQ (desktop.saveChooserFolders.size(), 1) << "the chooser opens";
        desktop.saveChooserFolders.clear();
        editor->saveAsChosen (presets.getChildFile (c.chosenName));

        const auto archive = presets.getChildFile ("Pad.zip");
        ASSERT_TRUE (archive.existsAsFile());
        EXPECT_EQ (filesIn (presets).size(), 1) << "no .vopreset or partial file beside the archive";
        EXPECT_TRUE (isDeflated (archive));

        juce::String entryName;
        const auto text = entryTextOf (archive, entryName);
        EXPECT_EQ (entryName, c.entryName);
        // The entry begins with the XML declaration, a CR LF blank line, and then the root tag.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VUZODOVA2DEZA"));

        EXPECT_EQ (processor->presetName.toString(), "Pad");
        // Despite its name, lastPresetFolder holds the full path of the archive, while
        // lastSaveFolder holds its folder.
        EXPECT_EQ (processor->lastPresetFolder, archive.getFullPathName());
        EXPECT_EQ (processor->lastSaveFolder, presets.getFullPathName());
        const auto stored = juce::parseXML (text);
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("presetName"), "Pad") << "the file carries the new name";

        // Changed after saving, the preset comes back from the preset menu.
        setDistinctValues (2);
        processor->setPresetName ("Other*");
        // Rebuilding the menu from the folder must list just the new archive, which becomes item
        // 1.
        editor->buildPresetMenuInto (presets.getFullPathName(), {});
        ASSERT_EQ (editor->presetPaths, juce::StringArray (archive.getFullPathName()));
        runPresetItem (1);
        expectValues (saved);
        EXPECT_EQ (processor->presetName.toString(), "Pad");
        // A finished load leaves the output gain target at 1.
        EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
    }
}

TEST_F (PresetSaveTest, ADroppedSavedPresetLoadsIt)
{
    // With no chooser shown, calling saveAsChosen alone is enough to save.
    const auto saved = setDistinctValues (3);
    editor->saveAsChosen (presets.getChildFile ("Pad"));
    setDistinctValues (4);

    // The drop lands at editor coordinates 5, 5; the load runs only when droppedFileTimer and then
    // restoreTimer fire.
    editor->filesDropped ({ presets.getChildFile ("Pad.zip").getFullPathName() }, 5, 5);
    editor->timerCallback (PluginEditor::droppedFileTimer);
    editor->timerCallback (PluginEditor::restoreTimer);
    expectValues (saved);
    EXPECT_EQ (processor->presetName.toString(), "Pad");
}

// Save writes over the archive named by the current path without a chooser. It leaves the save
// folder as it was and strips the asterisk from the name.
TEST_F (PresetSaveTest, SaveRewritesTheCurrentPresetAndKeepsItsPath)
{
    const auto lead = presets.getChildFile ("Lead.zip");
    editor->saveAsChosen (lead);
    ASSERT_TRUE (lead.existsAsFile());
    // A plain file whose name matches the archive's entry name sits beside it; Save must neither
    // read nor overwrite it.
    ASSERT_TRUE (presets.getChildFile ("Lead.vopreset").replaceWithText ("the user's own file"));
    const auto saveFolder = processor->lastSaveFolder;

    setParam (*processor, "low_unit1_knob2", 0.125f);
    processor->setPresetName ("Lead*");
    editor->menuItemChosen (MainMenuItemId::save);

    EXPECT_TRUE (desktop.saveChooserFolders.isEmpty()) << "Save over the current file asks for nothing";
    EXPECT_EQ (processor->presetName.toString(), "Lead");
    EXPECT_EQ (processor->lastPresetFolder, lead.getFullPathName());
    EXPECT_EQ (processor->lastSaveFolder, saveFolder);
    EXPECT_EQ (presets.getChildFile ("Lead.vopreset").loadFileAsString(), "the user's own file");
    // Exactly the archive and that user file: no temporary file is left behind.
    EXPECT_EQ (filesIn (presets).size(), 2);

    juce::String entryName;
    const auto xml = juce::parseXML (entryTextOf (lead, entryName));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (entryName, "Lead.vopreset");
    EXPECT_EQ (xml->getDoubleAttribute ("low_unit1_knob2"), 0.125);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead");
}

TEST_F (PresetSaveTest, AFailedSaveKeepsTheOldFileTheNameAndThePath)
{
    // A sub-folder so the read-only state below covers only it, and earlier saves to presets are
    // unaffected.
    const auto locked = presets.getChildFile ("Locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    const auto lead = locked.getChildFile ("Lead.zip");
    editor->saveAsChosen (lead);
    ASSERT_TRUE (lead.existsAsFile());
    juce::MemoryBlock before;
    // The archive's bytes before the failed attempts, compared byte for byte afterwards.
    ASSERT_TRUE (lead.loadFileAsData (before));

    setParam (*processor, "low_unit1_knob2", 0.125f);
    processor->setPresetName ("Lead*");

    {
        // The folder stays read-only only inside this block, so the checks after it can still read
        // the archive.
        testing_support::ScopedReadOnlyFolder readOnly (locked);
        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "this file system cannot make a folder read-only here";

        // Three failing attempts: Save over the current archive, Save as a new name, and Save as
        // the current archive again. The three expected alerts below show that none of them is
        // silent.
        editor->menuItemChosen (MainMenuItemId::save);
        editor->saveAsChosen (locked.getChildFile ("Pad"));
        editor->saveAsChosen (lead);
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (lead.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (filesIn (locked).size(), 1);
    // The asterisk stays, because nothing was saved.
    EXPECT_EQ (processor->presetName.toString(), "Lead*");
    EXPECT_EQ (processor->lastPresetFolder, lead.getFullPathName());
    EXPECT_EQ (desktop.alerts, juce::StringArray ({ kSaveFailed, kSaveFailed, kSaveFailed })) << "each failed save says so";
}

TEST_F (PresetSaveTest, AFullFileSystemKeepsTheOldFileTheNameAndThePath)
{
    const auto full = home.folder.getChildFile ("Full");
    // A small tmpfs mounted at Full for this test; on systems where mounting fails the test is
    // skipped.
    const testing_support::ScopedSmallTmpfs tmpfs (full);
    if (! tmpfs.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";

    const auto lead = full.getChildFile ("Lead.zip");
    editor->saveAsChosen (lead);
    ASSERT_TRUE (lead.existsAsFile());
    juce::MemoryBlock before;
    ASSERT_TRUE (lead.loadFileAsData (before));

    setParam (*processor, "low_unit1_knob2", 0.125f);
    processor->setPresetName ("Lead*");
    // Filling the file system after the first save means that only the later attempts run out of
    // space.
    tmpfs.fill();
    // A snapshot of the whole tree under Full, to show that the failed writes leave no new, empty
    // or partial file.
    const auto treeBefore = testing_support::treeOf (full);

    editor->menuItemChosen (MainMenuItemId::save);
    editor->saveAsChosen (full.getChildFile ("Pad"));

    EXPECT_EQ (testing_support::treeOf (full), treeBefore) << "no new file, no empty file, no partial file";
    juce::MemoryBlock after;
    ASSERT_TRUE (lead.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (processor->presetName.toString(), "Lead*");
    EXPECT_EQ (processor->lastPresetFolder, lead.getFullPathName());
    EXPECT_EQ (desktop.alerts, juce::StringArray ({ kSaveFailed, kSaveFailed }));
}

// The temporary file beside the archive has a short name: the longest names the file system
// takes save.
TEST_F (PresetSaveTest, NamesUpToTheFileSystemsLongestSave)
{
    // The name lengths become archive names of 250 and 255 characters once ".zip" is added.
    for (const int length : { 246, 251 })
    {
        SCOPED_TRACE (length);
        // The last character is the last digit of the length, so the two names differ; for
        // example, 246 gives 245 "n"s followed by "6".
        const auto name = juce::String::repeatedString ("n", length - 1) + juce::String (length % 10);
        editor->saveAsChosen (presets.getChildFile (name));
        const auto archive = presets.getChildFile (name + ".zip");
        ASSERT_EQ (archive.getFileName().length(), length + 4);
        EXPECT_TRUE (archive.existsAsFile());
        EXPECT_EQ (processor->presetName.toString(), name);
        EXPECT_EQ (processor->lastPresetFolder, archive.getFullPathName());
    }
    EXPECT_TRUE (desktop.alerts.isEmpty());
    // Only the two archives remain, so the temporary files used while saving were removed.
    EXPECT_EQ (filesIn (presets).size(), 2) << "nothing else beside them";
}

// Names a chooser never returns but a typed name can: a folder ("..", "."), a bare extension.
// They save nothing, say so, and write nowhere. A typed path comes back from the chooser
// resolved to a folder and a name; the save writes exactly that archive and nothing beside it.
TEST_F (PresetSaveTest, TypedNamesWriteOnlyTheArchiveTheChooserNamed)
{
    struct Case
    {
        const char* typed;
        // Null means the save is expected to fail and write nothing inside the sandbox.
        const char* written; // relative to the sandbox, or nothing
    };
    const Case cases[] = {
        { "..", nullptr },
        { ".", nullptr },
        { ".zip", nullptr },
        { ".vopreset", nullptr },
        { "a/b", "Chosen/a/b.zip" },
        { "../x", "x.zip" },
    };

    const auto sandbox = home.folder.getChildFile ("Sandbox");
    const auto chosenFolder = sandbox.getChildFile ("Chosen");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The sandbox is rebuilt for every case, so each case's tree holds only what that case
        // wrote.
        sandbox.deleteRecursively();
        ASSERT_TRUE (chosenFolder.createDirectory().wasOk());
        processor->setPresetName ("Before*");
        desktop.alerts.clear();

        editor->saveAsChosen (chosenFolder.getChildFile (c.typed));

        const auto tree = testing_support::treeOf (sandbox);
        if (c.written == nullptr)
        {
            // The sandbox holds nothing but the Chosen folder, in the form treeOf reports it.
            EXPECT_EQ (tree, juce::StringArray ("Chosen -1"));
            EXPECT_EQ (desktop.alerts, juce::StringArray (kSaveFailed));
            EXPECT_EQ (processor->presetName.toString(), "Before*");
        }
        else
        {
            const auto archive = sandbox.getChildFile (c.written);
            EXPECT_TRUE (archive.existsAsFile());
            // "a/b" leaves Chosen, Chosen/a and the archive, which is three entries; "../x" leaves
            // Chosen and x.zip, which is two.
            EXPECT_EQ (tree.size(), juce::String (c.written).startsWith ("Chosen/a") ? 3 : 2) << tree.joinIntoString (", ");
            EXPECT_TRUE (desktop.alerts.isEmpty());
            // The new preset name is the archive's file name without its extension.
            EXPECT_EQ (processor->presetName.toString(), archive.getFileNameWithoutExtension());
        }
    }
}

// The chooser warns about the file chosen; the archive written can be another file.
TEST_F (PresetSaveTest, ReplacingAnotherArchiveThanTheFileChosenAsksFirst)
{
    // Every choice below writes this one archive, whichever name was chosen.
    const auto pad = presets.getChildFile ("Pad.zip");

    struct Case
    {
        const char* chosenName;
        bool asks;
    };

    // Choosing "Pad" or "Pad.vopreset" writes Pad.zip, which the chooser never warned about, so
    // the editor must ask itself; choosing "Pad.zip" itself was already confirmed in the chooser.
    for (const auto& c : { Case { "Pad", true }, Case { "Pad.vopreset", true }, Case { "Pad.zip", false } })
    {
        for (const bool mayReplace : { false, true })
        {
            SCOPED_TRACE (juce::String (c.chosenName) + (mayReplace ? ", replace" : ", keep"));
            // Restores the old archive before every round, so the content check shows whether this
            // round replaced it.
            ASSERT_TRUE (pad.replaceWithText ("the old archive"));
            processor->setPresetName ("Unsaved*");
            desktop.replaceQuestions.clear();
            desktop.mayReplace = mayReplace;

            editor->saveAsChosen (presets.getChildFile (c.chosenName));

            // At most one question is recorded, and it names the archive that would be replaced,
            // not the file that was chosen.
            EXPECT_EQ (desktop.replaceQuestions, c.asks ? juce::StringArray (pad.getFullPathName()) : juce::StringArray());
            // The archive is replaced when no question is asked, or when the user allows it.
            const bool replaced = ! c.asks || mayReplace;
            EXPECT_EQ (pad.loadFileAsString() == "the old archive", ! replaced);
            EXPECT_EQ (processor->presetName.toString(), replaced ? "Pad" : "Unsaved*");
        }
    }
}

TEST_F (PresetSaveTest, TheChooserStartsInTheLastSaveFolderElseThePresetFolder)
{
    editor->menuItemChosen (MainMenuItemId::saveAsNew);
    // Before any save, the chooser starts in the presets folder.
    EXPECT_EQ (desktop.saveChooserFolders, juce::StringArray (presets.getFullPathName()));

    const auto elsewhere = home.folder.getChildFile ("Elsewhere");
    editor->saveAsChosen (elsewhere.getChildFile ("Pad"));
    // Saving into a folder that does not exist creates the folder.
    EXPECT_TRUE (elsewhere.getChildFile ("Pad.zip").existsAsFile()) << "a missing folder is made";

    desktop.saveChooserFolders.clear();
    editor->menuItemChosen (MainMenuItemId::saveAsNew);
    // After a save elsewhere, the chooser starts in that folder.
    EXPECT_EQ (desktop.saveChooserFolders, juce::StringArray (elsewhere.getFullPathName()));

    // A cancelled chooser saves nothing.
    processor->setPresetName ("Kept*");
    // An empty File is how a cancelled chooser is reported.
    editor->saveAsChosen (juce::File());
    EXPECT_EQ (processor->presetName.toString(), "Kept*");
    // Nothing was ever saved to presets here, so a zero count also shows the cancel wrote nothing.
    EXPECT_EQ (filesIn (presets).size(), 0);
}

// Damaged or hostile preset files: nothing crashes, no parameter leaves its range or turns
// non-finite. A file that holds no state of this plug-in does not become the current one; a
// state with unusable numbers loads them as missing (0, within every range).
TEST_F (PresetSaveTest, DamagedPresetFilesLoadNothingUnusable)
{
    // The text of a valid saved state named Valid, from which every damaged case is built.
    const auto valid = testing_support::stateTextAfter ([] (mbfx::shell::PluginProcessor& p) { p.setPresetName ("Valid"); });
    // Replaces the value of attribute id in the valid text. It finds `id="`, keeps everything up
    // to the end of that marker, inserts the new text, and resumes at the next quote. It assumes
    // the attribute is present in the text.
    const auto withValue = [&valid] (const char* id, const char* text) {
        const auto marker = juce::String (id) + "=\"";
        const int start = valid.indexOf (marker) + marker.length();
        return valid.substring (0, start) + text + valid.substring (valid.indexOfChar (start, '"'));
    };

    const auto fileWith = [this] (const juce::String& name, const juce::String& text) {
        return testing_support::writePresetArchive (presets.getChildFile (name), "x.vopreset", text);
    };

    struct Case
    {
        const char* what;
        juce::File file;
        bool loads;
    };

    // A Builder with no entries writes a well-formed zip archive that has nothing in it.
    juce::ZipFile::Builder emptyBuilder;
    const auto emptyZip = presets.getChildFile ("empty.zip");
    {
        juce::FileOutputStream out (emptyZip);
        emptyBuilder.writeToStream (out, nullptr);
    }
    const auto notZip = presets.getChildFile ("plain.zip");
    // A plain XML file with a .zip name, which is not an archive.
    notZip.replaceWithText (valid);

    ASSERT_TRUE (valid.contains ("presetName=\"Valid"));
    // The cases marked true must become the current preset with their unusable numbers clamped
    // into range; the ones marked false must leave the current path untouched.
    const Case cases[] = {
        { "entry not XML", fileWith ("words.zip", "just words"), false },
        { "not a zip", notZip, false },
        { "empty zip", emptyZip, false },
        { "missing", presets.getChildFile ("missing.zip"), false },
        { "over the cap", fileWith ("big.zip", valid.replace ("<VUZODOVA2DEZA", "<VUZODOVA2DEZA pad=\"" + juce::String::repeatedString ("x", (int) PresetFile::maxEntryBytes) + "\"")), false },
        { "DOCTYPE", fileWith ("dtd.zip", "<!DOCTYPE VUZODOVA2DEZA [<!ENTITY e \"x\">]>" + valid.fromFirstOccurrenceOf ("?>", false, false)), false },
        { "wrong tag", fileWith ("tag.zip", valid.replace ("VUZODOVA2DEZA", "SOMETHINGELSE")), false },
        { "nan values", fileWith ("nan.zip", withValue ("high_unit1_fxtype", "nan").replace ("\"0.5\"", "\"NaN\"")), true },
        { "inf values", fileWith ("inf.zip", withValue ("low_bandctrl_out", "inf").replace ("\"1\"", "\"-inf\"")), true },
        { "huge exponents", fileWith ("exp.zip", valid.replace ("\"0.5\"", "\"1e99999999\"")), true },
        { "a preset named NaN", fileWith ("named.zip", valid.replace ("presetName=\"Valid", "presetName=\"NaN")), true },
    };

    const auto& table = processor->parameterTable;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets a known current path before each case, so a refused load can be recognised by the
        // path staying the same.
        processor->setCurrentPresetPath ("/presets/Before.zip");
        // Setting presetPaths directly skips building the menu, so a missing file can be offered
        // as item 1.
        editor->presetPaths = { c.file.getFullPathName() };
        runPresetItem (1);

        // Whether the case loaded or not, every parameter must be finite and inside its range.
        for (int i = 0; i < table.ids.size(); ++i)
        {
            const float value = getParam (*processor, table.ids[i]);
            const auto& range = table.ranges.getReference (i);
            EXPECT_TRUE (std::isfinite (value)) << table.ids[i];
            EXPECT_GE (value, range.start) << table.ids[i];
            EXPECT_LE (value, range.end) << table.ids[i];
        }
        EXPECT_EQ (processor->lastPresetFolder, c.loads ? c.file.getFullPathName() : juce::String ("/presets/Before.zip"));
        EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
        // Neither a refused load nor an accepted one may leave the editor busy.
        EXPECT_FALSE (editor->isLoadBusy());
    }
}

namespace
{
    // Adds a single load helper that goes through either the menu or a drop, so every hostile case
    // runs both ways.
    class HostilePresetTest : public PresetSaveTest
    {
    protected:
        // Loads `file` as the preset menu does, or as a drop onto the editor does.
        void loadThrough (bool dropped, const juce::File& file)
        {
            // The drop path fires droppedFileTimer and then restoreTimer; the menu path sets a
            // single preset path and uses item 1.
            if (dropped)
            {
                editor->filesDropped ({ file.getFullPathName() }, 5, 5);
                editor->timerCallback (PluginEditor::droppedFileTimer);
                editor->timerCallback (PluginEditor::restoreTimer);
            }
            else
            {
                editor->presetPaths = { file.getFullPathName() };
                runPresetItem (1);
            }
        }

        // A valid state named Hostile; finding that name after a load shows that the file itself
        // was loaded.
        const juce::String valid = testing_support::stateTextAfter ([] (mbfx::shell::PluginProcessor& p) { p.setPresetName ("Hostile"); });
    };
}

// Hostile preset archives, chosen in the menu and dropped: refused before the parser could
// exhaust the stack, the memory or the time. So is an entry cut off inside its element, which
// loaded would set every value after the cut to 0. The state and the current file stay as they
// were; the same nesting a few levels deep is a state with children and loads.
TEST_F (HostilePresetTest, HostileEntriesAreRefusedFromTheMenuAndTheDrop)
{
    using namespace testing_support::hostile;
    // The entry size cap that the hostile texts are sized against.
    const auto maxBytes = (size_t) PresetFile::maxEntryBytes;

    std::vector<std::pair<std::string, juce::String>> cases;
    // One case per nesting style, nested as deeply as fits within the entry cap.
    for (const auto& n : nestings)
        cases.push_back ({ std::string ("nesting hidden as ") + n.how + " up to the entry cap",
                           nestedInside (valid, n, depthWithin (valid, n, maxBytes), false) });
    cases.push_back ({ "a million distinct attribute names", withDistinctAttributes (valid, 1000000) });
    cases.push_back ({ "80000 distinct attributes within the entry cap", withDistinctAttributes (valid, 80000) });
    cases.push_back ({ "an entity from /dev/zero", withDeviceDoctype (valid, false) });
    cases.push_back ({ "a document type from /dev/zero", withDeviceDoctype (valid, true) });
    // Cuts of the valid text at attribute boundaries, each one a separate case.
    for (auto& cut : cutsAtAttributeBoundaries (valid))
        cases.push_back (std::move (cut));

    setDistinctValues (5);
    processor->setPresetName ("Before");
    processor->setCurrentPresetPath ("/presets/Before.zip");
    // The whole state as text before any hostile load, compared after every one of them.
    const auto before = processor->createStateXml()->toString();

    for (const auto& [what, text] : cases)
    {
        // The same archive path is rewritten for every case.
        const auto file = testing_support::writePresetArchive (presets.getChildFile ("hostile.zip"), "x.vopreset", text);
        for (const bool dropped : { false, true })
        {
            SCOPED_TRACE (what + (dropped ? " (dropped)" : " (menu)"));
            loadThrough (dropped, file);
            EXPECT_EQ (processor->createStateXml()->toString(), before);
            EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
            EXPECT_FALSE (editor->isLoadBusy());
        }
    }

    // The same nestings only three levels deep are accepted: the preset named Hostile loads and
    // its archive becomes the current path.
    for (const auto& n : nestings)
    {
        SCOPED_TRACE (std::string ("three levels as ") + n.how);
        const auto file = testing_support::writePresetArchive (presets.getChildFile ("shallow.zip"), "x.vopreset",
                                                               nestedInside (valid, n, 3, true));
        processor->setPresetName ("Before");
        loadThrough (true, file);
        EXPECT_EQ (processor->presetName.toString(), "Hostile");
        EXPECT_EQ (processor->lastPresetFolder, file.getFullPathName());
    }
}

// A value that no reader takes as a finite number loads as a missing one (parameters 0, view
// positions their default), and the rest of the preset loads with it.
TEST_F (HostilePresetTest, NonFiniteNumbersLoadAsMissingFromTheMenuAndTheDrop)
{
    // The value assigned to every attribute on each pass is one of these texts, none of which can
    // be read as a finite number.
    for (const auto& number : testing_support::hostile::nonFiniteNumberTexts())
    {
        auto xml = juce::parseXML (valid);
        ASSERT_NE (xml, nullptr);
        // Two parameters and a view position receive the unusable text, while high_unit1_knob1
        // receives a usable 0.625 that must still load.
        xml->setAttribute ("mid_unit1_knob3", number);
        xml->setAttribute ("low_unit1_fxtype", number);
        xml->setAttribute ("bandViewPos3", number);
        xml->setAttribute ("high_unit1_knob1", 0.625);
        // writeArchive reports success as a bool; the empty File on failure makes the next
        // assertion stop the test.
        const auto file = PresetFile::writeArchive (presets.getChildFile ("numbers.zip"), "x.vopreset", *xml)
                              ? presets.getChildFile ("numbers.zip")
                              : juce::File();
        ASSERT_NE (file, juce::File());

        for (const bool dropped : { false, true })
        {
            SCOPED_TRACE ("'" + number.toStdString() + (dropped ? "' (dropped)" : "' (menu)"));
            setDistinctValues (6);
            // Position 42 at index 2 is far from the default, so reading 0 afterwards shows the
            // load reset it. The archive stores this position under the attribute bandViewPos3.
            processor->setBandViewPos (2, 42.0);
            loadThrough (dropped, file);
            EXPECT_EQ (processor->lastPresetFolder, file.getFullPathName());
            EXPECT_EQ (processor->presetName.toString(), "Hostile");
            EXPECT_EQ (getParam (*processor, "mid_unit1_knob3"), 0.0f);
            EXPECT_EQ (getParam (*processor, "low_unit1_fxtype"), 0.0f);
            EXPECT_EQ (getParam (*processor, "high_unit1_knob1"), 0.625f);
            EXPECT_EQ (processor->getBandViewPos (2), 0.0);
            EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
        }
    }
}
