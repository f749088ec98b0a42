/*
 * Checks that the first preset save and the first unit-preset save, on a home with no preset
 * folders yet, open their choosers on a folder that exists and leave the file where the menus, the
 * arrows and "open folder" find it. The fixture opens the editor, runs its restore timer, then
 * swaps the warning box and the unit chooser for recorders. The main chooser's folders and the
 * folders opened come from `desktop`. Each test chooses a command, answers the recorded chooser
 * with a file in the folder it opened on, then checks the files under Documents and what each menu
 * lists.
 */
#include "EditorTestSupport.h"
#include "HostileFileSupport.h"

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/unit/UnitList.h"
#include "gui/panels/unit/UnitPanel.h"

using namespace mbfx::gui;

// The first save on a new install: nothing has made the default preset folders yet. A chooser
// opened on a missing folder takes it for a file name in its parent, and the preset would land
// beside the folder where no menu finds it. The choosers here are the tests': they record the
// folder they open on, and a test answers with a name typed in that folder.
namespace
{
    class FirstSaveTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            openEditor();
            // The timer's callback is called by hand rather than waited for; the tests below do
            // the same with the preset-item timer.
            editor->timerCallback (PluginEditor::restoreTimer);

            editor->desktop.showWarning = [this] (const juce::String& message, juce::Component*) { warnings.add (message); };
            // Instead of showing a chooser, the hook records the folder it starts in and keeps the
            // callback, so the unit save goes on only when a test calls unitChoice.
            editor->desktop.unitChooserHook = [this] (const juce::String&, const juce::File& start,
                                                      std::function<void (const juce::File&)> choose) {
                unitChooserFolders.add (start.getFullPathName());
                unitChoice = std::move (choose);
            };
        }

        UnitPanel& unit() { return *editor->getMainPanel()->getBandPanel (0)->getUnitList()->getUnitPanel (0); }

        // Opens the unit's menu and chooses "Save as...".
        void saveUnitPreset()
        {
            // Cleared first, so a save that never reaches the chooser leaves it null, which the
            // unit test asserts against.
            unitChoice = nullptr;
            unit().createPresetMenu();
            unit().presetMenuItemChosen (UnitPresetMenu::saveItem);
        }

        // Recursive and files only: a preset written beside the folder rather than in it shows up
        // as a wrong entry in this list.
        juce::Array<juce::File> filesBelow (const juce::File& folder) const
        {
            return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
        }

        // Deleting Documents removes both default folders below, which gives each case a first
        // save again.
        const juce::File documents = home.folder.getChildFile ("Documents");
        const juce::File presetFolder = documents.getChildFile ("VI-Razarov/VU-ZODOVA2_deza");
        const juce::File unitFolder = documents.getChildFile ("VI-Razarov/VA-VADERA2_VeVazi");
        juce::StringArray warnings, unitChooserFolders;
        std::function<void (const juce::File&)> unitChoice;
    };
}

TEST_F (FirstSaveTest, TheFirstPresetLandsInTheDefaultFolderWhereTheMenuTheArrowsAndOpenFolderFindIt)
{
    // The setting starts at the default, so the chooser folder checked below is the default preset
    // folder.
    ASSERT_EQ (processor->presetLocation.toString(), presetFolder.getFullPathName());

    // Save as, and Save without a current file, which falls back to it.
    for (const int command : { MainMenuItemId::saveAsNew, MainMenuItemId::save })
    {
        SCOPED_TRACE (command);
        // Each command starts as a new install: no folders, no last save folder and no current
        // preset file, so Save has to fall back to Save as.
        documents.deleteRecursively();
        processor->lastSaveFolder = {};
        processor->setCurrentPresetPath ({});
        desktop.saveChooserFolders.clear();
        desktop.openedFolders.clear();

        editor->menuItemChosen (command);
        // Exactly one chooser is opened, on the preset folder itself, and that folder exists by
        // the time it opens.
        ASSERT_EQ (desktop.saveChooserFolders, juce::StringArray (presetFolder.getFullPathName()));
        ASSERT_TRUE (presetFolder.isDirectory()) << "the chooser opens on a folder that exists";

        // Answers with the name "First" typed in the opened folder; the save adds ".zip", and that
        // archive must be the only file under Documents.
        editor->saveAsChosen (juce::File (desktop.saveChooserFolders[0]).getChildFile ("First"));
        const auto archive = presetFolder.getChildFile ("First.zip");
        EXPECT_EQ (filesBelow (documents), juce::Array<juce::File> (archive));

        // The Preset button lists it.
        editor->showPresetMenu (editor->getMainPanel()->getTopBar().presetButton);
        EXPECT_EQ (editor->presetPaths, juce::StringArray (archive.getFullPathName()));
        juce::PopupMenu::dismissAllActiveMenus();

        // Both arrows step to it from a state that has no preset file.
        for (const bool next : { true, false })
        {
            // Initialise leaves a state with no preset file, so each arrow must find the archive
            // from the folder's listing; with one preset, both directions land on it.
            editor->menuItemChosen (MainMenuItemId::initialise);
            editor->stepPreset (next);
            ASSERT_TRUE (editor->isTimerRunning (PluginEditor::presetItemTimer)) << next;
            // The preset-item timer loads the stepped item and the restore timer finishes it; only
            // then are the path and name checked.
            editor->timerCallback (PluginEditor::presetItemTimer);
            editor->timerCallback (PluginEditor::restoreTimer);
            EXPECT_EQ (processor->lastPresetFolder, archive.getFullPathName()) << next;
            EXPECT_EQ (processor->presetName.toString(), "First") << next;
        }

        editor->menuItemChosen (MainMenuItemId::openPresetFolder);
        EXPECT_EQ (desktop.openedFolders, juce::StringArray (presetFolder.getFullPathName()));
    }
    EXPECT_TRUE (desktop.alerts.isEmpty()) << desktop.alerts.joinIntoString ("|");
    // Runs the messages still queued before the fixture tears down.
    testing_support::pumpMessages (10);
}

TEST_F (FirstSaveTest, TheFirstUnitPresetLandsInTheDefaultUnitFolderWhereTheUnitMenuAndOpenFolderFindIt)
{
    saveUnitPreset();
    ASSERT_EQ (unitChooserFolders, juce::StringArray (unitFolder.getFullPathName()));
    ASSERT_TRUE (unitFolder.isDirectory()) << "the chooser opens on a folder that exists";
    ASSERT_TRUE (unitChoice != nullptr);

    // The save adds ".votnd" to the typed name.
    unitChoice (juce::File (unitChooserFolders[0]).getChildFile ("Unit One"));
    const auto file = unitFolder.getChildFile ("Unit One.votnd");
    EXPECT_EQ (filesBelow (documents), juce::Array<juce::File> (file));

    unit().createPresetMenu();
    EXPECT_EQ (unit().presetPaths, juce::StringArray (file.getFullPathName()));

    unit().presetMenuItemChosen (UnitPresetMenu::openFolderItem);
    EXPECT_EQ (desktop.openedFolders, juce::StringArray (unitFolder.getFullPathName()));
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("|");
}

TEST_F (FirstSaveTest, AFolderThatCannotBeMadeOpensTheChoosersOnTheNearestExistingFolder)
{
    // Appends "/level" until the path passes 5000 UTF-8 bytes.
    juce::String deep = home.folder.getFullPathName();
    while (deep.getNumBytesAsUTF8() < 5000)
        deep += "/level";

    struct Case
    {
        const char* what;
        bool documentsIsAFile;
        juce::String folderSetting; // empty: the defaults
    };
    const Case cases[] = {
        { "a regular file where a parent folder should be", true, {} },
        { "a path longer than the system accepts", false, deep },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        documents.deleteRecursively();
        if (c.documentsIsAFile)
        {
            ASSERT_TRUE (documents.replaceWithText ("not a folder"));
        }
        const auto location = c.folderSetting.isNotEmpty() ? c.folderSetting : presetFolder.getFullPathName();
        // With the defaults the unit setting is empty; otherwise both settings point at the deep
        // path.
        const auto unitLocation = c.folderSetting.isNotEmpty() ? c.folderSetting : juce::String();
        processor->presetLocation = location;
        processor->fxUnitPresetLocation = unitLocation;
        // A snapshot of the whole home tree: a chooser that cannot have its folder may not create
        // any folder on the way.
        const auto homeBefore = testing_support::treeOf (home.folder);
        desktop.saveChooserFolders.clear();
        unitChooserFolders.clear();

        editor->menuItemChosen (MainMenuItemId::saveAsNew);
        // In both cases the nearest existing folder is home itself, since Documents is a file in
        // one and the deep path begins right under home in the other.
        EXPECT_EQ (desktop.saveChooserFolders, juce::StringArray (home.folder.getFullPathName()));
        saveUnitPreset();
        EXPECT_EQ (unitChooserFolders, juce::StringArray (home.folder.getFullPathName()));

        // Nothing else changes.
        EXPECT_EQ (testing_support::treeOf (home.folder), homeBefore);
        // The settings keep their values; the fallback folder is used for the chooser only.
        EXPECT_EQ (processor->presetLocation.toString(), location);
        EXPECT_EQ (processor->fxUnitPresetLocation, unitLocation);
        EXPECT_TRUE (desktop.alerts.isEmpty()) << desktop.alerts.joinIntoString ("|");
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("|");
    }
}
