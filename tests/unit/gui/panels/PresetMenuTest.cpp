/*
 * Drives the editor's preset menu builder over a temporary preset folder. It checks three results
 * together: the menu layout, the flat presetPaths list kept beside it, and the lookup from an item
 * ID back to a file. The preset helper writes placeholder files that are only listed, while
 * loadablePreset writes real archives for the arrow tests to load. stepped runs the timer
 * callbacks itself and maps the loaded path back to an item ID.
 */
#include "EditorTestSupport.h"

using namespace mbfx::gui;

// The preset menu lists the preset folder: every folder below it as a sub-menu of the top level,
// then its own files; item IDs run across the whole menu. The arrows step through that list.
namespace
{
    class PresetMenuTest : public testing_support::PresetFolderTest
    {
    protected:
        juce::File preset (const juce::String& relativePath)
        {
            const auto file = presets.getChildFile (relativePath);
            // Creating the parent folder first lets one call place a file several folders deep,
            // such as "A/Inner/Deeper/q.zip".
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("not read while listing");
            return file;
        }

        juce::File loadablePreset (const juce::String& relativePath)
        {
            // Built once and shared by every archive, so all loadable presets hold the same state;
            // the arrow tests only compare which file was loaded.
            static const auto state = testing_support::stateTextAfter ([] (mbfx::shell::PluginProcessor&) {});
            return testing_support::writePresetArchive (presets.getChildFile (relativePath), "p.vopreset", state);
        }

        // The menu as lines: "sub-menu name {" ... "}" around a sub-menu's items, an item as
        // "id text" with " *" when ticked.
        static juce::String describe (const juce::PopupMenu& menu) { return lines (menu).joinIntoString ("|"); }

        static juce::StringArray lines (const juce::PopupMenu& menu)
        {
            juce::StringArray result;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                if (item.subMenu != nullptr)
                {
                    result.add (item.text + " {");
                    result.addArray (lines (*item.subMenu));
                    result.add ("}");
                }
                else
                {
                    // Item IDs are printed so tests can see the numbering run on across sub-menus,
                    // e.g. "B {|2 b1|3 b2 *|}" after "1 A1".
                    result.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
                }
            }
            return result;
        }

        // The preset item the arrows asked for, or 0 when they asked for none.
        int stepped (bool next)
        {
            editor->stepPreset (next);
            // No timer means stepPreset asked for no load, as with an empty folder or a load
            // already running.
            if (! editor->isTimerRunning (PluginEditor::presetItemTimer))
                return 0;
            editor->timerCallback (PluginEditor::presetItemTimer);
            editor->timerCallback (PluginEditor::restoreTimer);
            // The loaded path ends up in lastPresetFolder, and indexOf gives -1 for a path outside
            // the list, so the result is the item ID: loading the third path gives 3, and an
            // unknown path gives 0.
            return editor->presetPaths.indexOf (processor->lastPresetFolder) + 1;
        }
    };
}

TEST_F (PresetMenuTest, SubFoldersComeFirstSortedWithoutCaseThenTheFolderItself)
{
    preset ("x.zip");
    preset ("B/b2.zip");
    preset ("B/b1.zip");
    preset ("a/A1.zip");
    // A .txt file gets no item, so only the five zip files take IDs 1 to 5.
    preset ("a/notes.txt");
    preset ("C.ZIP");
    // Writes "B/b2.zip" again only to get its File; the folder still holds one b2.
    const auto current = preset ("B/b2.zip");

    const auto menu = editor->buildPresetMenuInto (presets.getFullPathName(), current.getFullPathName().toUpperCase());

    // The framework's file listing matches the pattern without regard to case.
    EXPECT_EQ (describe (menu), "a {|1 A1|}|B {|2 b1|3 b2 *|}|4 C|5 x")
        << "the current file is ticked whatever the case of its path";
    juce::StringArray expectedPaths;
    for (const auto* name : { "a/A1.zip", "B/b1.zip", "B/b2.zip", "C.ZIP", "x.zip" })
        expectedPaths.add (presets.getChildFile (name).getFullPathName());
    EXPECT_EQ (editor->presetPaths.joinIntoString ("|"), expectedPaths.joinIntoString ("|"));

    juce::String path;
    EXPECT_EQ (editor->getPresetFileForItem (3, path), current);
    EXPECT_EQ (path, current.getFullPathName());
    // 0 and -1 lie below the first ID and 6 is one past the last of five, so each gives an empty
    // File and leaves the path argument untouched.
    for (const int outside : { 0, 6, -1 })
    {
        path = "unchanged";
        EXPECT_EQ (editor->getPresetFileForItem (outside, path), juce::File()) << outside;
        EXPECT_EQ (path, "unchanged");
    }
}

TEST_F (PresetMenuTest, EveryFolderAtAnyDepthIsASubMenuOfTheTopLevel)
{
    preset ("A/Inner/p.zip");
    preset ("A/Inner/Deeper/q.zip");
    preset (".hidden/h.zip");
    preset (".root-hidden.zip");
    preset ("Visible/.dot.zip");
    presets.getChildFile ("Empty").createDirectory();

    // A folder without presets still gets its sub-menu, shown disabled by the framework.
    EXPECT_EQ (describe (editor->buildPresetMenuInto (presets.getFullPathName(), {})),
               "A {|}|Inner {|1 p|}|Deeper {|2 q|}|Empty {|}|Visible {|3 .dot|}")
        << "hidden folders and the folder's own hidden files are skipped, a sub-folder's are not";

    // The list is rebuilt on every scan.
    EXPECT_EQ (editor->buildPresetMenuInto (presets.getFullPathName(), {}).getNumItems(), 5);
    // The five top-level items are the sub-menus A, Inner, Deeper, Empty and Visible, and the
    // three paths are p, q and .dot; a list kept from the first scan would hold six.
    EXPECT_EQ (editor->presetPaths.size(), 3);
}

TEST_F (PresetMenuTest, ASymbolicLinkLoopIsListedOnceAndEnds)
{
    preset ("A/p.zip");
    // The link A/loop points back at A, so a walk that followed links without noting visited
    // folders would never end.
    ASSERT_TRUE (presets.getChildFile ("A").createSymbolicLink (presets.getChildFile ("A/loop"), true));

    EXPECT_EQ (describe (editor->buildPresetMenuInto (presets.getFullPathName(), {})), "A {|1 p|}")
        << "a link back to a listed folder lists nothing again";
}

TEST_F (PresetMenuTest, ArrowsWrapAroundTheList)
{
    for (const auto* name : { "1.zip", "2.zip", "3.zip" })
        loadablePreset (name);
    const auto item = [this] (int k) { return presets.getChildFile (juce::String (k) + ".zip").getFullPathName(); };

    struct Case
    {
        const char* what;
        juce::String current;
        int next, previous;
    };

    // Expected values are item IDs. With no current preset, next gives 1 and previous wraps to 3,
    // and from item 3 next wraps to 1. A path outside the list, even the list's own path in
    // another case, steps to 1 both ways, so stepping compares paths with case, unlike the menu's
    // tick.
    const Case cases[] = {
        { "no current preset", {}, 1, 3 },
        { "first", item (1), 2, 3 },
        { "last", item (3), 1, 2 },
        { "a file not in the list", home.folder.getChildFile ("elsewhere.zip").getFullPathName(), 1, 1 },
        { "the list's file in another case", item (2).toUpperCase(), 1, 1 },
    };

    for (const auto& c : cases)
    {
        for (const bool next : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (next ? ", next" : ", previous"));
            // Set before every step, since a step that loads a file changes the current preset.
            processor->setCurrentPresetPath (c.current);
            EXPECT_EQ (stepped (next), next ? c.next : c.previous);
        }
    }
}

TEST_F (PresetMenuTest, ArrowsDoNothingWithoutPresetsOrWhileALoadRuns)
{
    for (const auto& current : { juce::String(), presets.getChildFile ("gone.zip").getFullPathName() })
    {
        processor->setCurrentPresetPath (current);
        for (const bool next : { true, false })
            EXPECT_EQ (stepped (next), 0) << "empty folder, current '" << current << "'";
    }

    // An empty preset location stops stepping even though a loadable file now sits in the folder.
    processor->presetLocation = juce::String();
    loadablePreset ("1.zip");
    EXPECT_EQ (stepped (true), 0) << "no preset folder set";

    processor->presetLocation = presets.getFullPathName();
    // The paste's load and restore callbacks are never run, so the editor is still busy when
    // stepPreset is called.
    editor->requestPastedTextLoad ("<x/>");
    editor->stepPreset (true);
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::presetItemTimer)) << "refused while a load runs";
}
