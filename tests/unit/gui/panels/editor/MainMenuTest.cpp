/*
 * Drives the editor's main menu by calling menuItemChosen and checks the results: the menu's
 * layout and IDs, popup sizing, scaling and reset, the corner-resizer toggle, initialise, copy and
 * paste, the preset-folder items and preset items. The editor's named timers are fired by hand
 * instead of being waited for, so each deferred step runs at a point the test chooses. A paste is
 * a two-step sequence: pastedTextTimer loads the text, then restoreTimer raises the output gain
 * target back to 1. A second fixture puts the editor on the desktop for real popups and the system
 * clipboard. DesktopOpenerTest runs a real program and checks the arguments it receives.
 */
#include "EditorTestSupport.h"

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

// The main menu and what its items do. Items are chosen by calling menuItemChosen with their
// ID, as the menu's callback does; the desktop (clipboard, file manager, browser, alerts) is the
// test's recorder, except in the tests that say otherwise.
namespace
{
    class MainMenuTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            openEditor();
            // Firing the restore timer once after opening runs any restore step the open left
            // pending, so every test starts from the settled state that later checks rely on, such
            // as a gain target of 1.
            editor->timerCallback (PluginEditor::restoreTimer);
        }

        // Runs the load that a paste started, then the restore.
        void runPaste()
        {
            // Each timer is fired only if it is running, so this also works when a paste stopped
            // before its load step. The order matters because the restore must follow the load.
            if (editor->isTimerRunning (PluginEditor::pastedTextTimer))
                editor->timerCallback (PluginEditor::pastedTextTimer);
            if (editor->isTimerRunning (PluginEditor::restoreTimer))
                editor->timerCallback (PluginEditor::restoreTimer);
        }
    };

    // The menu as lines: "---" for a separator, "text id" for an item, " [x]" when ticked, a
    // sub-menu as "text {" ... "}".
    juce::StringArray menuLines (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;
        // Items are walked in order and sub-menus are recursed into, so a sub-menu's items appear
        // flat between its "{" line and a closing "}". The expected lists never contain "
        // disabled", so any disabled entry makes a structure check fail.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add ("---");
            else if (item.subMenu != nullptr)
            {
                // Only a sub-menu's text and enabled state are printed, not its ID.
                lines.add (item.text + " {" + (item.isEnabled ? "" : " disabled"));
                lines.addArray (menuLines (*item.subMenu));
                lines.add ("}");
            }
            else
                lines.add (item.text + " " + juce::String (item.itemID) + (item.isTicked ? " [x]" : "")
                           + (item.isEnabled ? "" : " disabled"));
        }
        return lines;
    }
}

TEST (MainMenuStructure, ItemsIdsSeparatorsAndTheResizerTick)
{
    // The Resize sub-menu's 16 items run from 100000019 to 100000034 in steps of 10%. The scale
    // test derives each scale as (id − 100000019) × 0.1 + 0.5.
    const juce::StringArray expected {
        "Copy Preset to Clipboard 100000015",
        "Paste From Clipboard 100000016",
        "---",
        "Initialize All Param Values 100000003",
        "---",
        "Set Preset Folder Location 100000006",
        "Open Preset Folder 100000007",
        "---",
        "Use Corner Resizer 100000018",
        "Resize {",
        "50% 100000019",
        "60% 100000020",
        "70% 100000021",
        "80% 100000022",
        "90% 100000023",
        "100% 100000024",
        "110% 100000025",
        "120% 100000026",
        "130% 100000027",
        "140% 100000028",
        "150% 100000029",
        "160% 100000030",
        "170% 100000031",
        "180% 100000032",
        "190% 100000033",
        "200% 100000034",
        "}",
        "---",
        "Reset Window Size 100000014",
        "---",
        "Visit VI-Razarov 100000008",
        "Go to Manual Page 100000009",
        "Bug Report 100000010",
        "---",
        "About 100000013",
    };

    EXPECT_EQ (menuLines (MainMenu::buildMainMenu (false)).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Index 8 is the corner-resizer line, after Copy, Paste, ---, Initialize, ---, Set, Open and
    // ---. Between the two builds, only its tick may differ.
    auto ticked = expected;
    ticked.set (8, "Use Corner Resizer 100000018 [x]");
    EXPECT_EQ (menuLines (MainMenu::buildMainMenu (true)).joinIntoString ("\n"), ticked.joinIntoString ("\n"));
}

TEST (MainMenuStructure, MenusOpenAtTheirButtonWithSizesFromTheEditorWidth)
{
    juce::Component editor, button;
    editor.addAndMakeVisible (button);

    // Minimum width is the editor width / 5 (1150 → 230, 575 → 115, 2300 → 460). Item height is
    // not a fixed multiple of 27, so it is listed per width.
    for (const auto& [width, minimumWidth, itemHeight] : { std::tuple { 1150, 230, 27 }, std::tuple { 575, 115, 13 },
                                                           std::tuple { 2300, 460, 55 } })
    {
        for (const int columns : { MainMenu::mainMenuColumns, MainMenu::presetMenuColumns })
        {
            // Only the width varies. The height of 370 is the same in every case, and both column
            // counts must give the same sizes.
            const auto options = MainMenu::menuOptions ({ 0, 0, width, 370 }, &button, &editor, columns);
            EXPECT_EQ (options.getMinimumWidth(), minimumWidth) << width;
            EXPECT_EQ (options.getStandardItemHeight(), itemHeight) << width;
            EXPECT_EQ (options.getMaximumNumColumns(), columns);
            EXPECT_EQ (options.getTargetComponent(), &button);
            EXPECT_EQ (options.getParentComponent(), &editor);
        }
    }
    EXPECT_EQ (MainMenu::mainMenuColumns, 16);
    EXPECT_EQ (MainMenu::presetMenuColumns, 8);
}

TEST_F (MainMenuTest, ScaleItemsSizeTheEditorAndStoreTheScale)
{
    struct Case
    {
        int id, width, height;
    };

    // Single precision: 370 x 1.3 truncates to 480.
    const Case cases[] = {
        { 100000019, 575, 185 },
        { 100000024, 1150, 370 },
        { 100000027, 1495, 480 },
        { 100000029, 1725, 555 },
        { 100000034, 2300, 740 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The cases run one after another on one editor. Getting the expected size each time shows
        // that the size depends on the scale alone, not on the previous size.
        editor->menuItemChosen (c.id);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);

        // The scale is rebuilt in float, for example 8 × 0.1f + 0.5f for 100000027. The stored
        // double is narrowed to float, so the exact comparison holds only if both sides are
        // computed in single precision.
        const float scale = (float) (c.id - 100000019) * 0.1f + 0.5f;
        EXPECT_EQ ((float) testing_support::settingsOnDisk()->getDoubleValue ("window_scalefactor"), scale);
        EXPECT_EQ (processor->scaleFactor, scale);
    }

    // The size store that follows keeps height / 370.
    editor->menuItemChosen (100000027);
    // Because the height was truncated to 480, the stored value becomes 480 / 370 ≈ 1.2973 rather
    // than 1.3.
    editor->timerCallback (PluginEditor::windowSizeTimer);
    EXPECT_FLOAT_EQ ((float) testing_support::settingsOnDisk()->getDoubleValue ("window_scalefactor"), 480.0f / 370.0f);
}

TEST_F (MainMenuTest, ResetWindowSizeHonoursTheWidthMode)
{
    for (const bool widthMode : { false, true })
    {
        SCOPED_TRACE (widthMode ? "width mode" : "normal");
        // Width mode changes only the reset width, to 1725 (1.5 × 1150). The height is always 370.
        // Choosing 200% first ensures the reset really changes the size.
        processor->resizeWidthMode = widthMode;
        editor->menuItemChosen (100000034);
        editor->menuItemChosen (MainMenuItemId::resetWindowSize);
        EXPECT_EQ (editor->getWidth(), widthMode ? 1725 : 1150);
        EXPECT_EQ (editor->getHeight(), 370);
        EXPECT_TRUE (editor->isTimerRunning (PluginEditor::windowSizeTimer)) << "the resize is stored later";
    }
}

TEST_F (MainMenuTest, CornerResizerToggleSwitchesAndSaves)
{
    // Both start on, so the loop's first toggle switches off and its second switches back on.
    ASSERT_TRUE (processor->resizeRightCorner);
    ASSERT_TRUE (editor->isResizable());

    for (const bool expected : { false, true })
    {
        editor->menuItemChosen (MainMenuItemId::cornerResizer);
        EXPECT_EQ (processor->resizeRightCorner, expected);
        EXPECT_EQ (editor->isResizable(), expected);
        // The default passed to getBoolValue is the opposite of the expected value, so this check
        // fails if the key was never written to disk.
        EXPECT_EQ (testing_support::settingsOnDisk()->getBoolValue ("resize_rightcorner", ! expected), expected);
        EXPECT_EQ (menuLines (MainMenu::buildMainMenu (processor->resizeRightCorner))[8],
                   juce::String ("Use Corner Resizer 100000018") + (expected ? " [x]" : ""));
    }
}

TEST_F (MainMenuTest, InitializeSetsEveryDefaultAndForgetsTheCurrentFile)
{
    const auto& table = processor->parameterTable;
    // Mute and solo parameters are left alone. Every other parameter is moved to 37% of its
    // normalised range, so initialise has values to reset.
    for (int i = 0; i < table.ids.size(); ++i)
        if (! table.ids[i].contains ("_mute") && ! table.ids[i].contains ("_solo"))
            processor->setParameterValue (i, table.ranges.getReference (i).convertFrom0to1 (0.37f));
    processor->setCurrentPresetPath ("/presets/Lead.zip");
    processor->setPresetName ("Lead*");

    editor->menuItemChosen (MainMenuItemId::initialise);

    // The count is pinned at 155, so adding or removing a parameter forces this test to be
    // revisited.
    ASSERT_EQ (table.ids.size(), 155);
    for (int i = 0; i < table.ids.size(); ++i)
        EXPECT_EQ (getParam (*processor, table.ids[i]), table.defaults[i]) << table.ids[i];
    // Initialise renames the preset to "init*" and clears the remembered folder, and it does this
    // at once, with no deferred load.
    EXPECT_EQ (processor->presetName.toString(), "init*");
    EXPECT_TRUE (processor->lastPresetFolder.isEmpty());
    EXPECT_EQ (processor->getOutputGainTarget(), 1.0f) << "not faded";
    EXPECT_FALSE (editor->isLoadBusy()) << "not deferred";

    // Without a current file, Save and the prompt's "Overwrite" both ask for a name.
    processor->presetLocation = home.folder.getFullPathName();
    editor->menuItemChosen (MainMenuItemId::save);
    // saveChooserFolders records each folder a save chooser was opened in. A single entry at the
    // preset location shows that Save asked for a name instead of writing to a file.
    EXPECT_EQ (desktop.saveChooserFolders, juce::StringArray (home.folder.getFullPathName()));
}

TEST_F (MainMenuTest, CopyPutsTheStateOnOneLine)
{
    editor->menuItemChosen (MainMenuItemId::copyToClipboard);
    const auto text = desktop.clipboard;
    // The text starts with the state's root element and its version attribute. With no declaration
    // and no CR or LF anywhere, the whole state is one line.
    EXPECT_TRUE (text.startsWith ("<VUZODOVA2DEZA pluginVersion=\"1.2\""));
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_EQ (text, processor->editorServices.getStateAsXmlText());
}

TEST_F (MainMenuTest, PasteLoadsThroughTheFadeAndIgnoresWhatIsNoState)
{
    // The state is copied with the knob at 0.8 and the knob is then moved to 0.2, so a successful
    // paste shows as the knob returning to 0.8.
    setParam (*processor, "mid_unit1_knob1", 0.8f);
    editor->menuItemChosen (MainMenuItemId::copyToClipboard);
    const auto copied = desktop.clipboard;
    setParam (*processor, "mid_unit1_knob1", 0.2f);

    // A state: fades out, loads on timer 4, fades back in on timer 0.
    editor->menuItemChosen (MainMenuItemId::pasteFromClipboard);
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::pastedTextTimer));
    // The gain target drops to 0 at once while the knob is still unchanged, because the load waits
    // for the timer.
    EXPECT_EQ (processor->getOutputGainTarget(), 0.0f);
    EXPECT_NEAR (getParam (*processor, "mid_unit1_knob1"), 0.2f, 1.0e-6f);
    editor->timerCallback (PluginEditor::pastedTextTimer);
    EXPECT_NEAR (getParam (*processor, "mid_unit1_knob1"), 0.8f, 1.0e-6f);
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::restoreTimer));
    editor->timerCallback (PluginEditor::restoreTimer);
    EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);

    // An empty clipboard does nothing at all.
    setParam (*processor, "mid_unit1_knob1", 0.2f);
    // An empty clipboard is refused before any fade starts, so the gain target stays 1 and no load
    // is pending.
    desktop.clipboard = {};
    editor->menuItemChosen (MainMenuItemId::pasteFromClipboard);
    EXPECT_FALSE (editor->isLoadBusy());
    EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);

    // Text that is no usable state changes nothing, and the output comes back.
    const juce::String unusable[] = {
        "plain words",
        copied.replace ("VUZODOVA2DEZA", "OTHERPLUGIN"),
        "<!DOCTYPE VUZODOVA2DEZA [<!ENTITY e \"x\">]>" + copied,
        copied.replace ("<VUZODOVA2DEZA", "<VUZODOVA2DEZA pad=\"" + juce::String::repeatedString ("x", 1024 * 1024) + "\""),
    };
    for (const auto& text : unusable)
    {
        SCOPED_TRACE (text.substring (0, 40));
        desktop.clipboard = text;
        editor->menuItemChosen (MainMenuItemId::pasteFromClipboard);
        // Each case still fades out when chosen, so the text is judged at load time. The restore
        // then brings the gain target back to 1 without loading anything.
        EXPECT_EQ (processor->getOutputGainTarget(), 0.0f);
        runPaste();
        EXPECT_NEAR (getParam (*processor, "mid_unit1_knob1"), 0.2f, 1.0e-6f);
        EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
        EXPECT_FALSE (editor->isLoadBusy());
    }

    // The same text without the padding loads: the cap refused only the size.
    desktop.clipboard = copied;
    editor->menuItemChosen (MainMenuItemId::pasteFromClipboard);
    runPaste();
    EXPECT_NEAR (getParam (*processor, "mid_unit1_knob1"), 0.8f, 1.0e-6f);
}

TEST_F (MainMenuTest, OpenPresetFolderOpensAnExistingFolderOrFile)
{
    const auto parent = home.folder.getChildFile ("Folders");
    // Names with quotes, command substitution, backticks, separators and a leading dash must each
    // reach the recorder verbatim, as one unchanged path.
    const char* const names[] = { "Presets", "with \"quotes\" and 'single'", "$(touch injected)", "`touch injected`",
                                  "semi;colon && space", "-dash" };

    for (const auto* name : names)
    {
        const auto folder = parent.getChildFile (name);
        ASSERT_TRUE (folder.createDirectory().wasOk()) << name;
        desktop.openedFolders.clear();
        processor->presetLocation = folder.getFullPathName();
        editor->menuItemChosen (MainMenuItemId::openPresetFolder);
        EXPECT_EQ (desktop.openedFolders, juce::StringArray (folder.getFullPathName())) << name;
        EXPECT_TRUE (desktop.alerts.isEmpty());
    }

    // Any existing entry opens, a file too.
    const auto file = parent.getChildFile ("file.zip");
    // The target is a regular file rather than a folder, and it is still passed to the opener
    // unchanged, with no alert.
    ASSERT_TRUE (file.replaceWithText ("x"));
    desktop.openedFolders.clear();
    desktop.alerts.clear();
    processor->presetLocation = file.getFullPathName();
    editor->menuItemChosen (MainMenuItemId::openPresetFolder);
    EXPECT_EQ (desktop.openedFolders, juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (desktop.alerts.isEmpty());

    // Missing, empty, not a path: the alert, nothing opened.
    desktop.openedFolders.clear();
    // A missing path, an empty string and a relative path each give exactly one alert with this
    // text. openedFolders stays empty across all three.
    for (const auto& location : { parent.getChildFile ("missing").getFullPathName(), juce::String(),
                                  juce::String ("relative/folder") })
    {
        desktop.alerts.clear();
        processor->presetLocation = location;
        editor->menuItemChosen (MainMenuItemId::openPresetFolder);
        EXPECT_EQ (desktop.alerts, juce::StringArray ("Presets folder not found!")) << location;
    }
    EXPECT_TRUE (desktop.openedFolders.isEmpty());
}

// The real opener runs its program without a shell, the folder's path as its one argument. A
// stand-in program records the arguments it was given.
TEST (DesktopOpenerTest, PassesThePathAsOneArgumentWithoutAShell)
{
    const testing_support::ScopedPrivateHome home;
    const auto script = home.folder.getChildFile ("record-arguments");
    const auto record = home.folder.getChildFile ("arguments.txt");
    // The script writes its argument count and first argument to a .part file, then renames it.
    // The wait below therefore never reads a half-written record.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.getFullPathName()
                                             + ".part\" && mv \"" + record.getFullPathName() + ".part\" \""
                                             + record.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    DesktopOpener opener (script.getFullPathName());
    for (const auto* name : { "plain", "with \"quotes\"", "$(touch injected)", "`touch injected`", "a b;c && d" })
    {
        SCOPED_TRACE (name);
        const auto folder = home.folder.getChildFile (name);
        ASSERT_TRUE (folder.createDirectory().wasOk());
        // Deleting the record each round makes waitUntil wait for this name's run, not the
        // previous one.
        record.deleteFile();

        // commandFor gives the argument vector that open runs: the program first, then the path as
        // exactly one more entry.
        const auto command = opener.commandFor (folder.getFullPathName());
        ASSERT_EQ (command.size(), 2);
        EXPECT_EQ (command[0], script.getFullPathName());
        EXPECT_EQ (command[1], folder.getFullPathName());
        ASSERT_TRUE (opener.open (folder.getFullPathName()));
        // The record may appear only after open returns, so the test polls every 5 ms until the
        // file exists.
        ASSERT_TRUE (testing_support::waitUntil ([&] { return record.existsAsFile(); }, [] { juce::Thread::sleep (5); }));
        // The "1" shows that exactly one argument arrived, and the line after it is the path
        // unchanged.
        EXPECT_EQ (record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    }
    // No file named injected appears in the working directory or the home folder, so the
    // substitutions in the names were never run.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
    EXPECT_FALSE (home.folder.getChildFile ("injected").exists());
}

TEST_F (MainMenuTest, LinkItemsStartNothing)
{
    // With linkUrls empty, the three link items 100000008 to 100000010 have no URL to open. They
    // open nothing and start no load.
    EXPECT_TRUE (editor->linkUrls.isEmpty());
    for (const int id : { 100000008, 100000009, 100000010 })
        editor->menuItemChosen (id);
    EXPECT_TRUE (desktop.openedUrls.isEmpty());
    EXPECT_TRUE (desktop.openedFolders.isEmpty());
    EXPECT_FALSE (editor->isLoadBusy());
}

TEST_F (MainMenuTest, AboutShowsTheOverlayOverTheWholeEditor)
{
    EXPECT_EQ (editor->getOverlay(), nullptr);
    editor->menuItemChosen (MainMenuItemId::about);
    ASSERT_NE (editor->getOverlay(), nullptr);
    EXPECT_TRUE (editor->getOverlay()->isVisible());
    // The overlay covers the editor's full local bounds, not just part of it.
    EXPECT_EQ (editor->getOverlay()->getBounds(), editor->getLocalBounds());
}

TEST_F (MainMenuTest, SetPresetFolderTakesTheChoiceAndSavesIt)
{
    processor->presetLocation = home.folder.getChildFile ("Old/Presets").getFullPathName();
    juce::File start;
    // The hook captures the folder the chooser would start in. For Old/Presets, that is its
    // parent, Old.
    processor->folderChooserHook = [&start] (const juce::File& folder) { start = folder; };

    editor->menuItemChosen (MainMenuItemId::setPresetFolder);
    EXPECT_EQ (start, home.folder.getChildFile ("Old"));

    const auto chosen = home.folder.getChildFile ("New");
    // presetFolderChosen is the chooser's result callback, called directly here. It updates both
    // the processor value and the setting on disk.
    processor->presetFolderChosen (chosen);
    EXPECT_EQ (processor->presetLocation.toString(), chosen.getFullPathName());
    EXPECT_EQ (testing_support::settingsOnDisk()->getValue ("presetLocation"), chosen.getFullPathName());

    // An empty File stands for a cancel and leaves the stored location as it was.
    processor->presetFolderChosen (juce::File());
    EXPECT_EQ (processor->presetLocation.toString(), chosen.getFullPathName()) << "a cancel changes nothing";
}

TEST_F (MainMenuTest, UnitPresetFolderIsReadAndStored)
{
    EXPECT_EQ (editor->getFxUnitPresetFolder(), processor->fxUnitPresetLocation);

    const auto folder = home.folder.getChildFile ("Units").getFullPathName();
    editor->setFxUnitPresetFolder (folder);
    EXPECT_EQ (editor->getFxUnitPresetFolder(), folder);
    EXPECT_EQ (testing_support::settingsOnDisk()->getValue ("presetLocation_fxunit"), folder);
}

TEST_F (MainMenuTest, PresetItemsLoadThroughTheDeferredProtocolUnlessALoadRuns)
{
    editor->menuItemChosen (-5);
    EXPECT_FALSE (editor->isLoadBusy()) << "a negative ID is ignored";

    // Small non-negative IDs are preset items. Choosing one fades out and starts presetItemTimer
    // instead of loading at once.
    editor->menuItemChosen (3);
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::presetItemTimer));
    EXPECT_EQ (processor->getOutputGainTarget(), 0.0f);
    // Stopping the timer without firing it leaves the first load unfinished, so the editor stays
    // busy and refuses the next preset item.
    editor->stopTimer (PluginEditor::presetItemTimer);
    editor->menuItemChosen (2);
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::presetItemTimer)) << "refused while a load runs";
}

//==============================================================================
// Desktop windows: these need a display.
namespace
{
    class MainMenuOnScreenTest : public MainMenuTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "popup menus and the system clipboard need a display";
            MainMenuTest::SetUp();
            editor->setVisible (true);
            // The editor is put on the desktop with no style flags, so popups can be shown with
            // the editor as their parent.
            editor->addToDesktop (0);
        }

        // Menus shown with the editor as their parent are its children.
        int popupChildren() const
        {
            // Every visible child is counted, panels included, so tests compare against a count
            // taken before a menu opens.
            int count = 0;
            for (auto* child : editor->getChildren())
                if (child->isVisible())
                    ++count;
            return count;
        }
    };
}

TEST_F (MainMenuOnScreenTest, CopyAndPasteGoThroughTheSystemClipboard)
{
    // Swapping the recorder for real DesktopServices makes copy and paste go through the system
    // clipboard.
    editor->desktop = DesktopServices (editor->popups);
    setParam (*processor, "high_unit1_knob4", 0.7f);

    editor->menuItemChosen (MainMenuItemId::copyToClipboard);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), processor->editorServices.getStateAsXmlText());

    setParam (*processor, "high_unit1_knob4", 0.1f);
    editor->menuItemChosen (MainMenuItemId::pasteFromClipboard);
    runPaste();
    EXPECT_NEAR (getParam (*processor, "high_unit1_knob4"), 0.7f, 1.0e-6f);
}

TEST_F (MainMenuOnScreenTest, MenusOpenInsideTheEditorAndADismissedMenuDoesNothing)
{
    auto& topBar = editor->getMainPanel()->getTopBar();
    const auto before = popupChildren();

    editor->showMainMenu (topBar.menuButton);
    EXPECT_EQ (popupChildren(), before + 1);

    // Menus close asynchronously, so pumpUntil runs the message loop until the child count drops
    // back. The dismissed menu must have triggered no item: no load starts and the recorder's
    // clipboard stays empty.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return popupChildren() == before; }));
    EXPECT_FALSE (editor->isLoadBusy());
    EXPECT_TRUE (desktop.clipboard.isEmpty());

    // The preset menu opens only with a preset folder set.
    processor->presetLocation = juce::String();
    editor->showPresetMenu (topBar.presetButton);
    EXPECT_EQ (popupChildren(), before);

    const auto presets = home.folder.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    // The file content is irrelevant. The menu lists the file without reading it, and presetPaths
    // records its full path.
    ASSERT_TRUE (presets.getChildFile ("Pad.zip").replaceWithText ("listed, not read"));
    processor->presetLocation = presets.getFullPathName();
    editor->showPresetMenu (topBar.presetButton);
    EXPECT_EQ (popupChildren(), before + 1);
    EXPECT_EQ (editor->presetPaths, juce::StringArray (presets.getChildFile ("Pad.zip").getFullPathName()));

    // Closing the editor with a menu open leaves nothing that reaches it later.
    editor.reset();
    testing_support::pumpMessages (50);
    SUCCEED();
}
