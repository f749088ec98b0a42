#include "EditorTestSupport.h"

#include "gui/panels/editor/MainMenu.h"

#include <sys/time.h>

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
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("not read while listing");
            return file;
        }

        juce::File loadablePreset (const juce::String& relativePath)
        {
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
                    result.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
                }
            }
            return result;
        }

        // The preset item the arrows asked for, or 0 when they asked for none.
        int stepped (bool next)
        {
            editor->stepPreset (next);
            if (! editor->isTimerRunning (PluginEditor::presetItemTimer))
                return 0;
            editor->timerCallback (PluginEditor::presetItemTimer);
            editor->timerCallback (PluginEditor::restoreTimer);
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
    preset ("a/notes.txt");
    preset ("C.ZIP");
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
    EXPECT_EQ (editor->presetPaths.size(), 3);
}

TEST_F (PresetMenuTest, ASymbolicLinkLoopIsListedOnceAndEnds)
{
    preset ("A/p.zip");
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

    processor->presetLocation = juce::String();
    loadablePreset ("1.zip");
    EXPECT_EQ (stepped (true), 0) << "no preset folder set";

    processor->presetLocation = presets.getFullPathName();
    editor->requestPastedTextLoad ("<x/>");
    editor->stepPreset (true);
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::presetItemTimer)) << "refused while a load runs";
}

// Symbolic links and huge folders: each real folder is listed once, and the scan ends within its
// bounds whatever the folder holds.
namespace
{
    // A link at `link` whose text is `target` as given (relative or absolute).
    bool makeLink (const juce::File& link, const juce::String& target)
    {
        return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }

    juce::StringArray presetNamesOf (const PresetFolderListing& listing)
    {
        juce::StringArray names;
        for (const auto& sub : listing.subFolders)
            for (const auto& file : sub.files)
                names.add (file.getFileName());
        for (const auto& file : listing.files)
            names.add (file.getFileName());
        return names;
    }
}

TEST_F (PresetMenuTest, LinksThatFanOutListEachRealFolderOnceWithinTheDepthBound)
{
    // Levels 1 to 20, each with a preset of its own and two links to the next level; the preset
    // folder links twice to level 1. Followed link by link, level k would appear 2^k times.
    constexpr int levels = 20;
    const auto outside = home.folder.getChildFile ("Levels");
    const auto level = [&outside] (int k) { return outside.getChildFile ("L" + juce::String (k)); };
    for (int k = 1; k <= levels; ++k)
    {
        ASSERT_TRUE (level (k).createDirectory().wasOk());
        ASSERT_TRUE (level (k).getChildFile ("p" + juce::String (k) + ".zip").replaceWithText ("x"));
    }
    for (int k = 0; k < levels; ++k)
        for (const auto* name : { "a", "b" })
            ASSERT_TRUE (makeLink ((k == 0 ? presets : level (k)).getChildFile (name), level (k + 1).getFullPathName()));

    const auto listing = PresetFolderListing::of (presets, "*.zip");
    ASSERT_EQ ((int) listing.subFolders.size(), PresetFolderListing::maxDepth) << "one folder per level, down to the bound";
    juce::StringArray expected;
    for (int k = 1; k <= PresetFolderListing::maxDepth; ++k)
        expected.add ("p" + juce::String (k) + ".zip");
    auto names = presetNamesOf (listing);
    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names, expected) << "each level's folder once";

    editor->buildPresetMenuInto (presets.getFullPathName(), {});
    EXPECT_EQ (editor->presetPaths.size(), PresetFolderListing::maxDepth);

    // The same fan-out inside the preset folder lists the real folders under their own names.
    const auto inside = home.folder.getChildFile ("Inside");
    for (int k = 1; k <= levels; ++k)
    {
        const auto folder = inside.getChildFile ("L" + juce::String (k));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("p.zip").replaceWithText ("x"));
        if (k < levels)
        {
            for (const auto* name : { "a", "b" })
                ASSERT_TRUE (makeLink (folder.getChildFile (name), "../L" + juce::String (k + 1)));
        }
    }
    const auto insideListing = PresetFolderListing::of (inside, "*.zip");
    ASSERT_EQ ((int) insideListing.subFolders.size(), levels);
    for (const auto& sub : insideListing.subFolders)
    {
        EXPECT_TRUE (sub.folder.getFileName().startsWith ("L")) << sub.folder.getFullPathName();
        EXPECT_EQ (sub.folder.getParentDirectory(), inside) << "its own path, not a link's";
    }
}

TEST_F (PresetMenuTest, FoldersThatLinkToEachOtherAreListedOnceEach)
{
    struct Case
    {
        const char* what;
        const char* first; // the two folders, relative to the home folder
        const char* second;
        const char* entry; // how the preset folder reaches the first ("" when it holds both)
        const char* menu;
    };

    const Case cases[] = {
        { "inside the preset folder", "Presets/x", "Presets/y", "", "x {|1 px|}|y {|2 py|}" },
        { "outside, through one link", "Out/x", "Out/y", "out", "out {|1 px|}|l {|2 py|}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        home.folder.getChildFile ("Out").deleteRecursively();
        const auto x = home.folder.getChildFile (c.first), y = home.folder.getChildFile (c.second);
        ASSERT_TRUE (x.createDirectory().wasOk());
        ASSERT_TRUE (y.createDirectory().wasOk());
        ASSERT_TRUE (presets.createDirectory().wasOk());
        ASSERT_TRUE (x.getChildFile ("px.zip").replaceWithText ("x"));
        ASSERT_TRUE (y.getChildFile ("py.zip").replaceWithText ("y"));
        ASSERT_TRUE (makeLink (x.getChildFile ("l"), "../y"));
        ASSERT_TRUE (makeLink (y.getChildFile ("l"), "../x"));
        if (*c.entry != 0)
        {
            ASSERT_TRUE (makeLink (presets.getChildFile (c.entry), x.getFullPathName()));
        }

        EXPECT_EQ (describe (editor->buildPresetMenuInto (presets.getFullPathName(), {})), c.menu);
    }
}

TEST_F (PresetMenuTest, TheScanStopsAtItsBounds)
{
    // A folder with more entries than the scan reads.
    const auto crowded = home.folder.getChildFile ("Crowded");
    ASSERT_TRUE (crowded.createDirectory().wasOk());
    for (int i = 0; i < PresetFolderListing::maxEntries + 50; ++i)
        ASSERT_TRUE (crowded.getChildFile ("p" + juce::String (i) + ".zip").create().wasOk());
    EXPECT_EQ (PresetFolderListing::of (crowded, "*.zip").files.size(), PresetFolderListing::maxEntries);

    // More folders than are listed.
    const auto wide = home.folder.getChildFile ("Wide");
    for (int i = 0; i < PresetFolderListing::maxFolders + 10; ++i)
        ASSERT_TRUE (wide.getChildFile ("f" + juce::String (i)).createDirectory().wasOk());
    EXPECT_EQ ((int) PresetFolderListing::of (wide, "*.zip").subFolders.size(), PresetFolderListing::maxFolders);

    // Real folders nested deeper than the bound.
    auto deep = home.folder.getChildFile ("Deep");
    const auto deepRoot = deep;
    for (int i = 0; i < PresetFolderListing::maxDepth + 4; ++i)
        deep = deep.getChildFile ("d");
    ASSERT_TRUE (deep.createDirectory().wasOk());
    EXPECT_EQ ((int) PresetFolderListing::of (deepRoot, "*.zip").subFolders.size(), PresetFolderListing::maxDepth);
}

// The arrows list the folder on every step; a scan is reused only while none of its folders has
// changed, so a new preset is always seen.
TEST_F (PresetMenuTest, TheArrowsReuseTheLastScanOnlyWhileItsFoldersAreUnchanged)
{
    ASSERT_TRUE (presets.getChildFile ("A").createDirectory().wasOk());
    loadablePreset ("A/a.zip");
    loadablePreset ("b.zip");
    EXPECT_EQ (stepped (true), 1);
    EXPECT_EQ (editor->presetPaths.size(), 2);

    // Added at once after a scan: seen, whatever the file system's time resolution.
    loadablePreset ("c.zip");
    EXPECT_EQ (stepped (true), 2);
    EXPECT_EQ (editor->presetPaths.size(), 3);

    // With the folders' times long past, a file slipped in without changing them is not seen:
    // the last scan was reused.
    const auto past = ::time (nullptr) - 3600;
    const auto settle = [&] {
        const timeval times[2] = { { past, 0 }, { past, 0 } };
        for (const auto& folder : { presets, presets.getChildFile ("A") })
            ASSERT_EQ (::utimes (folder.getFullPathName().toRawUTF8(), times), 0);
    };
    settle();
    editor->buildPresetMenuInto (presets.getFullPathName(), {});
    loadablePreset ("A/unseen.zip");
    settle();
    stepped (true);
    EXPECT_EQ (editor->presetPaths.size(), 3) << "the scan was reused";

    // A preset saved into the folder changes it: the next step lists it.
    editor->saveAsChosen (presets.getChildFile ("Saved"));
    stepped (true);
    EXPECT_TRUE (editor->presetPaths.contains (presets.getChildFile ("Saved.zip").getFullPathName()));
    EXPECT_EQ (editor->presetPaths.size(), 5) << "a new scan, which also finds the file slipped in";

    // So does a file added to a sub-folder.
    settle();
    editor->buildPresetMenuInto (presets.getFullPathName(), {});
    loadablePreset ("A/later.zip");
    stepped (true);
    EXPECT_EQ (editor->presetPaths.size(), 6) << "both files of A seen once A changed";
}
