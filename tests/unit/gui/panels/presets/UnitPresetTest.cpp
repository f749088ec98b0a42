/*
 * Tests for a single effect unit's preset menu in UnitPanel: saving one unit to a .votnd file,
 * building the menu from the unit-preset folder, loading into any band's unit, and opening or
 * setting the folder. The UnitPresetTest fixture replaces the editor desktop's warning and chooser
 * callbacks with recorders. save() answers the chooser by calling the stored pendingChoice, and
 * finishLoad() fires the panel's two timers by hand. Expected unit contents are maps from
 * parameter base name to value, and presetValueAttributes() pairs each base name with the
 * attribute that stores it, in file order.
 */
#include "EditorTestSupport.h"
#include "HostileFileSupport.h"

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/unit/UnitList.h"
#include "gui/panels/unit/UnitPanel.h"

#include "HostileXml.h"
#include "LongTexts.h"

#include <map>

using namespace mbfx::gui;

// Unit presets: one effect unit's type and values in a ".votnd" file, saved from a unit's "Menu"
// button, listed from the unit-preset folder and loaded into any band's unit.
namespace
{
    // Band prefixes for indices 0, 1 and 2; a band index outside that range would read past the
    // array.
    const char* const kPresetUnitBands[] = { "low", "mid", "high" };

    juce::String presetUnitParam (int band, const juce::String& base)
    {
        // For example, band 2 with base "knob1" gives "high_unit1_knob1".
        return juce::String (kPresetUnitBands[band]) + "_unit1_" + base;
    }

    // The value attributes of a unit-preset file in file order, each with the parameter (base
    // name) its value belongs to.
    std::vector<std::pair<juce::String, juce::String>> presetValueAttributes()
    {
        // Each knob column adds five pairs, so knob 1 gives knobUnit1_mainknob→knob1,
        // knobUnit1_modknob1_dep→moddep11, knobUnit1_modknob1_src→modsrc11, then the same two for
        // slot 2, followed by button1→button1. Four knobs at six pairs each, plus the slider's
        // five, make 29 pairs.
        std::vector<std::pair<juce::String, juce::String>> attributes;
        const auto addColumn = [&attributes] (const juce::String& prefix, const juce::String& valueName,
                                              const juce::String& valueBase, const juce::String& knob) {
            attributes.push_back ({ prefix + valueName, valueBase });
            for (const char* slot : { "1", "2" })
            {
                attributes.push_back ({ prefix + "_modknob" + slot + "_dep", "moddep" + knob + slot });
                attributes.push_back ({ prefix + "_modknob" + slot + "_src", "modsrc" + knob + slot });
            }
        };

        // The loop order here is the attribute order that the save test expects in the file.
        for (int k = 1; k <= 4; ++k)
        {
            const juce::String n (k);
            addColumn ("knobUnit" + n, "_mainknob", "knob" + n, n);
            attributes.push_back ({ "button" + n, "button" + n });
        }
        // The slider column uses "5" as its knob number, which gives moddep51 to modsrc52.
        addColumn ("sliderUnit", "_slider", "slider", "5");
        return attributes;
    }

    // What a load gives a value whose attribute is missing: depths 0.5, everything else 0.
    float missingValue (const juce::String& base) { return base.startsWith ("moddep") ? 0.5f : 0.0f; }

    using PresetUnitValues = std::map<juce::String, float>;

    // The unit contents expected after loading a file with no value attributes at all.
    PresetUnitValues missingValues()
    {
        PresetUnitValues values;
        for (const auto& [attribute, base] : presetValueAttributes())
            values[base] = missingValue (base);
        return values;
    }

    // Takes values by copy, so the base map is never changed; entries in changes replace it key by
    // key.
    PresetUnitValues withValues (PresetUnitValues values, const PresetUnitValues& changes)
    {
        for (const auto& [base, value] : changes)
            values[base] = value;
        return values;
    }

    // Values away from every default and from each other's: sources LFO 1 and envelope follower 1.
    const PresetUnitValues kEditedValues {
        { "knob1", 0.5f },
        { "knob2", 0.25f },
        { "knob3", 0.875f },
        { "knob4", 0.125f },
        { "button1", 1.0f },
        { "button2", 0.0f },
        { "button3", 1.0f },
        { "button4", 0.0f },
        { "slider", 0.7f },
        { "moddep11", 0.8f },
        { "modsrc11", 1.0f },
        { "moddep12", 0.5f },
        { "modsrc12", 0.0f },
        { "moddep21", 0.3f },
        { "modsrc21", 5.0f },
        { "moddep22", 0.65f },
        { "modsrc22", 1.0f },
        { "moddep31", 0.5f },
        { "modsrc31", 0.0f },
        { "moddep32", 0.1f },
        { "modsrc32", 5.0f },
        { "moddep41", 0.45f },
        { "modsrc41", 1.0f },
        { "moddep42", 0.5f },
        { "modsrc42", 0.0f },
        { "moddep51", 0.35f },
        { "modsrc51", 1.0f },
        { "moddep52", 0.95f },
        { "modsrc52", 5.0f },
    };

    // What a unit holds before a load in the tests: type 19 and other values again.
    const PresetUnitValues kOtherValues {
        { "knob1", 0.9f },
        { "knob2", 0.6f },
        { "knob3", 0.15f },
        { "knob4", 0.4f },
        { "button1", 0.0f },
        { "button2", 1.0f },
        { "button3", 0.0f },
        { "button4", 1.0f },
        { "slider", 0.2f },
        { "moddep11", 0.6f },
        { "modsrc11", 5.0f },
        { "moddep12", 0.7f },
        { "modsrc12", 1.0f },
        { "moddep21", 0.2f },
        { "modsrc21", 0.0f },
        { "moddep22", 0.4f },
        { "modsrc22", 5.0f },
        { "moddep31", 0.9f },
        { "modsrc31", 1.0f },
        { "moddep32", 0.3f },
        { "modsrc32", 1.0f },
        { "moddep41", 0.55f },
        { "modsrc41", 5.0f },
        { "moddep42", 0.25f },
        { "modsrc42", 5.0f },
        { "moddep51", 0.75f },
        { "modsrc51", 5.0f },
        { "moddep52", 0.15f },
        { "modsrc52", 1.0f },
    };
    // The type every loading test starts from; the tests compare the type selector against it when
    // a load is refused.
    constexpr int kOtherType = 19;

    // Each test runs against an open editor, with the unit-preset folder created under the test
    // home.
    class UnitPresetTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            ASSERT_TRUE (folder.createDirectory().wasOk());
            openEditor();
            // One restoreTimer callback after opening, so the editor is idle before a test starts.
            editor->timerCallback (PluginEditor::restoreTimer);
            processor->fxUnitPresetLocation = folder.getFullPathName();

            // Records each warning together with the component it was raised for; no dialog is
            // shown.
            editor->desktop.showWarning = [this] (const juce::String& message, juce::Component* component) {
                warnings.add (message);
                warnedComponents.push_back (component);
            };
            // Records the chooser's title and start folder and keeps its callback. Nothing is
            // saved or chosen until a test calls pendingChoice.
            editor->desktop.unitChooserHook = [this] (const juce::String& title, const juce::File& start,
                                                      std::function<void (const juce::File&)> choose) {
                chooserTitles.add (title);
                chooserFolders.add (start.getFullPathName());
                pendingChoice = std::move (choose);
            };
        }

        UnitPanel& unit (int band)
        {
            // The first unit panel in the band's unit list.
            return *editor->getMainPanel()->getBandPanel (band)->getUnitList()->getUnitPanel (0);
        }

        float param (int band, const juce::String& base) { return testing_support::getParam (*processor, presetUnitParam (band, base)); }
        void setParam (int band, const juce::String& base, float value)
        {
            testing_support::setParam (*processor, presetUnitParam (band, base), value);
        }

        // Sets the type first and then each value in the map; bases missing from the map are left
        // as they are.
        void setUnit (int band, int type, const PresetUnitValues& values)
        {
            setParam (band, "fxtype", (float) type);
            for (const auto& [base, value] : values)
                setParam (band, base, value);
        }

        // Reads every base named by presetValueAttributes, so the result can be compared with
        // whole maps such as kOtherValues.
        PresetUnitValues unitValues (int band)
        {
            PresetUnitValues values;
            for (const auto& [attribute, base] : presetValueAttributes())
                values[base] = param (band, base);
            return values;
        }

        void expectUnitValues (int band, const PresetUnitValues& expected, const juce::String& context)
        {
            // A folded source reaches its parameter through the message loop.
            testing_support::pumpUntil ([&] { return unitValues (band) == expected; });
            const auto actual = unitValues (band);
            for (const auto& [base, value] : expected)
                EXPECT_FLOAT_EQ (actual.at (base), value) << context << ": " << base;
        }

        // Saves the unit of a band through its menu, the chooser answered with `chosen`.
        void save (int band, const juce::File& chosen)
        {
            // The menu is built first, because a save chosen without a menu has no folder to start
            // in. Clearing pendingChoice lets the assertion prove that this save opened the
            // chooser.
            unit (band).createPresetMenu();
            pendingChoice = nullptr;
            unit (band).presetMenuItemChosen (UnitPresetMenu::saveItem);
            ASSERT_TRUE (pendingChoice != nullptr);
            // The most recent title, since several saves may run within one test.
            EXPECT_EQ (chooserTitles[chooserTitles.size() - 1], "save preset as...");
            pendingChoice (chosen);
        }

        // Lists the folder in a band's unit and chooses the item with that text.
        void choose (int band, const juce::String& itemText)
        {
            // Building the menu fills the unit's preset paths, which the chosen item id refers to.
            const auto menu = unit (band).createPresetMenu();
            const auto id = itemIdOf (menu, itemText);
            // Ids below firstPresetItem belong to the fixed items, and 0 means that no item has
            // that text.
            ASSERT_GE (id, (int) UnitPresetMenu::firstPresetItem) << itemText;
            unit (band).presetMenuItemChosen (id);
        }

        // The iterator is recursive, so presets inside sub-menus are found as well; the first leaf
        // whose text matches wins.
        static int itemIdOf (const juce::PopupMenu& menu, const juce::String& text)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (it.getItem().subMenu == nullptr && it.getItem().text == text)
                    return it.getItem().itemID;
            return 0;
        }

        // Drives a started load as the panel's timers would: the type at once, the values when
        // timer 1 fires, the end of the load when timer 0 fires.
        void finishLoad (int band, int expectedType, const PresetUnitValues& valuesBefore)
        {
            auto& u = unit (band);
            // The load has already set the selector to its type; the values wait for the 300 ms
            // applyPresetTimer.
            ASSERT_TRUE (u.isLoading());
            EXPECT_EQ (u.getTypeSelector().getSelectedItemIndex(), expectedType) << "the type is selected at once";
            ASSERT_TRUE (u.isTimerRunning (UnitPanel::applyPresetTimer));
            EXPECT_EQ (u.getTimerInterval (UnitPanel::applyPresetTimer), 300);
            // With the timer stopped, pumping messages below cannot fire it before the test does.
            u.stopTimer (UnitPanel::applyPresetTimer); // driven by hand from here

            // The fxtype parameter reaches the new type through the message loop, so the loop is
            // pumped until it does.
            ASSERT_TRUE (testing_support::pumpUntil ([&] { return param (band, "fxtype") == (float) expectedType; }));
            // Before applyPresetTimer fires, the values are still the ones the unit held before
            // the load.
            EXPECT_EQ (unitValues (band), valuesBefore) << "the type change of a load resets nothing";

            // Firing applyPresetTimer sets the values and starts the 100 ms endLoadingTimer; the
            // unit reports loading until that second timer fires.
            u.timerCallback (UnitPanel::applyPresetTimer);
            EXPECT_FALSE (u.isTimerRunning (UnitPanel::applyPresetTimer));
            EXPECT_TRUE (u.isLoading());
            ASSERT_TRUE (u.isTimerRunning (UnitPanel::endLoadingTimer));
            EXPECT_EQ (u.getTimerInterval (UnitPanel::endLoadingTimer), 100);

            u.timerCallback (UnitPanel::endLoadingTimer);
            EXPECT_FALSE (u.isLoading());
            EXPECT_FALSE (u.isTimerRunning (UnitPanel::endLoadingTimer));
        }

        // A menu as one line: "id text" items, "---" separators, "name {" ... "}" sub-menus.
        static juce::String describeUnitMenu (const juce::PopupMenu& menu)
        {
            juce::StringArray parts;
            // A flat iterator: sub-menus are described by the recursive call, so each one appears
            // as "name {…}". For example, a disabled item 1004 named A would read "1004 A (off)",
            // and a ticked one "1004 A *".
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSeparator)
                    parts.add ("---");
                else if (item.subMenu != nullptr)
                    parts.add (item.text + " {" + describeUnitMenu (*item.subMenu) + "}");
                else
                    parts.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                               + (item.isTicked ? " *" : ""));
            }
            return parts.joinIntoString ("|");
        }

        // The default text is a minimal preset of type 1. Parent folders are created, and the text
        // is written as UTF-8 without a byte-order mark.
        juce::File preset (const juce::String& relativePath, const juce::String& text = "<votnd fxindex=\"1\"/>")
        {
            const auto file = folder.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text, false, false);
            return file;
        }

        // The unit-preset folder, created in SetUp and stored as the processor's location.
        const juce::File folder = home.folder.getChildFile ("Unit Presets");
        juce::StringArray warnings, chooserTitles, chooserFolders;
        std::vector<juce::Component*> warnedComponents;
        std::function<void (const juce::File&)> pendingChoice;
    };

    // The fixed items every menu starts and ends with: Save as at 1001 and the two folder items at
    // 1002 and 1003. The preset items fall between them, numbered from 1004.
    const juce::String kFixedMenuStart = "1001 Save as...|---|";
    const juce::String kFixedMenuEnd = "|---|1002 Open Preset Folder|1003 Set Preset Folder";
}

TEST_F (UnitPresetTest, SavesASimpleDelayUnitAsThirtyOneAttributesInOrder)
{
    // Simple Delay, knob 1 at 0.5 and everything else at the parameters' defaults.
    setParam (0, "fxtype", 1.0f);
    // Knob 1 at 0.5, so the file can be checked for the one changed value among the defaults.
    setParam (0, "knob1", 0.5f);

    save (0, folder.getChildFile ("Delay One"));
    // The first save of a unit starts in the unit-preset folder.
    EXPECT_EQ (chooserFolders, juce::StringArray (folder.getFullPathName())) << "the save starts in the preset folder";

    const auto file = folder.getChildFile ("Delay One.votnd");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // Once every CR LF pair is removed, no lone CR or LF may remain.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "votnd");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    juce::StringArray expectedNames ("fxindex");
    for (const auto& [attribute, base] : presetValueAttributes())
        expectedNames.add (attribute);
    expectedNames.add ("presetname");
    // fxindex, then the 29 value attributes, then presetname.
    ASSERT_EQ (expectedNames.size(), 31);

    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    EXPECT_EQ (names, expectedNames);
    // Index 1 is the first value attribute and index 29 the last, which pins the order at both
    // ends.
    EXPECT_EQ (names[1], "knobUnit1_mainknob");
    EXPECT_EQ (names[29], "sliderUnit_modknob2_src");

    EXPECT_EQ (xml->getStringAttribute ("fxindex"), "1") << "a whole number";
    EXPECT_EQ (xml->getStringAttribute ("presetname"), "Delay One");

    // Knobs, mix and depths at 0.5, sources 0, toggles off: compared as numbers.
    for (const auto& [attribute, base] : presetValueAttributes())
    {
        // The slider and the knobs come out at 0.5 because knob 1 was set to 0.5 and the others
        // are at their defaults.
        const auto expected = base.startsWith ("modsrc") || base.startsWith ("button") ? 0.0 : 0.5;
        EXPECT_EQ (xml->getDoubleAttribute (attribute, -1.0), expected) << attribute;
    }

    EXPECT_EQ (unit (0).currentPresetName.toString(), "Delay One");
    EXPECT_EQ (unit (0).lastSaveFolder, folder.getFullPathName());
}

TEST_F (UnitPresetTest, ALoadSetsTheTypeAtOnceAndTheValuesAfterTimerOne)
{
    setUnit (0, 1, kEditedValues);
    save (0, folder.getChildFile ("Echo"));

    // Every stored number is the unit's value.
    const auto xml = juce::parseXML (folder.getChildFile ("Echo.votnd"));
    ASSERT_NE (xml, nullptr);
    for (const auto& [attribute, base] : presetValueAttributes())
        EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute (attribute, -1.0), kEditedValues.at (base)) << attribute;

    // Into the high band's unit, which holds another type and other values.
    setUnit (2, kOtherType, kOtherValues);
    // The target unit starts with type 19's knob label, so the relabelling after the load is
    // visible.
    ASSERT_EQ (unit (2).getKnobPanel (0).getKnob().getName(), "Thresh");
    unit (2).currentPresetName = "before";

    choose (2, "Echo");
    EXPECT_EQ (unit (2).currentPresetName.toString(), "Echo");
    // The load selects type 1 at once, and the high unit's other values survive until
    // applyPresetTimer fires.
    finishLoad (2, 1, kOtherValues);

    expectUnitValues (2, kEditedValues, "loaded");
    EXPECT_EQ (unit (2).getKnobPanel (0).getKnob().getName(), "Time") << "relabelled as Simple Delay";
    EXPECT_TRUE (unit (2).getKnobPanel (0).getKnob().isTempoSync()) << "toggle 1's click handler ran";
    // The slot suffixes of the loaded unit must match those of the unit the preset was saved from.
    EXPECT_EQ (unit (2).getMix().getSlot (0).getDepthKnob().getTextValueSuffix(),
               unit (0).getMix().getSlot (0).getDepthKnob().getTextValueSuffix())
        << "the slots show their sources";

    // The source unit is untouched, and the loaded unit saves the same file again.
    expectUnitValues (0, kEditedValues, "source unit");
    // Saving the loaded unit must store the same numbers and the same type as the first file.
    save (2, folder.getChildFile ("Echo again"));
    const auto again = juce::parseXML (folder.getChildFile ("Echo again.votnd"));
    ASSERT_NE (again, nullptr);
    for (const auto& [attribute, base] : presetValueAttributes())
        EXPECT_EQ (again->getDoubleAttribute (attribute), xml->getDoubleAttribute (attribute)) << attribute;
    EXPECT_EQ (again->getIntAttribute ("fxindex"), 1);
}

TEST_F (UnitPresetTest, ASecondLoadBeforeTimerOneRestartsItWithTheNewValues)
{
    // Two presets touch different knobs, so leftovers from the first would show up.
    preset ("First.votnd", "<votnd fxindex=\"2\" knobUnit1_mainknob=\"0.25\"/>");
    preset ("Second.votnd", "<votnd fxindex=\"5\" knobUnit2_mainknob=\"0.75\"/>");
    setUnit (1, kOtherType, kOtherValues);

    choose (1, "First");
    // The first load is still waiting for applyPresetTimer when the second one starts.
    ASSERT_TRUE (unit (1).isTimerRunning (UnitPanel::applyPresetTimer));
    choose (1, "Second");
    finishLoad (1, 5, kOtherValues);
    // Only knob2 comes from the second preset; every other value takes its missing value, so
    // nothing from the first preset or from the unit before it is left.
    expectUnitValues (1, withValues (missingValues(), { { "knob2", 0.75f } }), "the second preset's values only");
}

TEST_F (UnitPresetTest, SavedNamesKeepTheirOwnExtensionOrGainIt)
{
    struct SaveCase
    {
        const char* chosen;
        const char* written;
        const char* name;
    };
    // A name keeps an existing .votnd extension in any case. Any other extension, such as .txt,
    // counts as part of the name, and a path creates its folders, with the last part becoming the
    // name.
    const SaveCase cases[] = {
        { "Plain", "Plain.votnd", "Plain" },
        { "Caps.VOTND", "Caps.VOTND", "Caps" },
        { "notes.txt", "notes.txt.votnd", "notes.txt" },
        { "New/Deeper/Inside", "New/Deeper/Inside.votnd", "Inside" },
    };

    setParam (0, "fxtype", 13.0f);
    juce::String expectedStart = folder.getFullPathName();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        chooserFolders.clear();
        save (0, folder.getChildFile (c.chosen));
        // After the first case, the chooser starts in the folder of the file written last.
        EXPECT_EQ (chooserFolders, juce::StringArray (expectedStart)) << "the last save folder once there is one";

        const auto written = folder.getChildFile (c.written);
        const auto xml = juce::parseXML (written);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetname"), c.name);
        EXPECT_EQ (xml->getIntAttribute ("fxindex"), 13);
        EXPECT_EQ (unit (0).currentPresetName.toString(), c.name);
        expectedStart = written.getParentDirectory().getFullPathName();
        EXPECT_EQ (unit (0).lastSaveFolder, expectedStart);
    }
    // An upper-case extension is not doubled.
    EXPECT_FALSE (folder.getChildFile ("Caps.VOTND.votnd").exists());

    // A cancelled chooser writes nothing.
    const auto before = folder.findChildFiles (juce::File::findFiles, true).size();
    save (0, juce::File());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), before);

    // A unit disabled when the chooser completes writes nothing, not even an empty file, and
    // says so.
    const auto nameBefore = unit (0).currentPresetName.toString();
    // The unit is disabled before the chooser's answer arrives; the save then writes nothing and
    // warns.
    unit (0).setEnabled (false);
    save (0, folder.getChildFile ("Disabled"));
    EXPECT_FALSE (folder.getChildFile ("Disabled.votnd").exists());
    EXPECT_EQ (unit (0).currentPresetName.toString(), nameBefore);
    EXPECT_EQ (warnings, juce::StringArray ("The preset could not be saved."));
}

// A save that fails (a folder without write access, a full file system) keeps the old file and
// the unit's name, leaves no file behind, not even an empty one, and says so in one line.
TEST_F (UnitPresetTest, AFailedSaveKeepsTheOldFileAndTheNameAndSaysSo)
{
    // Counts the cases that could actually be set up; if neither can be, the test is skipped at
    // the end.
    int casesRun = 0;
    for (const bool fullDisk : { false, true })
    {
        SCOPED_TRACE (fullDisk ? "full file system" : "read-only folder");
        const auto target = home.folder.getChildFile (fullDisk ? "Full" : "Locked");
        std::unique_ptr<testing_support::ScopedSmallTmpfs> tmpfs;
        if (fullDisk)
        {
            tmpfs = std::make_unique<testing_support::ScopedSmallTmpfs> (target);
            // Without a mounted tmpfs, the full-disk case is skipped.
            if (! tmpfs->mounted())
                continue;
        }
        ASSERT_TRUE (target.createDirectory().wasOk());

        setParam (0, "fxtype", 1.0f);
        save (0, target.getChildFile ("Lead"));
        const auto lead = target.getChildFile ("Lead.votnd");
        ASSERT_TRUE (lead.existsAsFile());
        const auto before = lead.loadFileAsString();
        ASSERT_EQ (unit (0).currentPresetName.toString(), "Lead");

        // The type change gives the failed saves new content to write.
        setParam (0, "fxtype", 5.0f);
        warnings.clear();
        warnedComponents.clear();
        {
            std::unique_ptr<testing_support::ScopedReadOnlyFolder> readOnly;
            if (fullDisk)
            {
                tmpfs->fill();
            }
            else
            {
                // The folder is read-only only inside this block, so the old file can be read
                // afterwards. If the folder cannot be made read-only, this case is skipped.
                readOnly = std::make_unique<testing_support::ScopedReadOnlyFolder> (target);
                if (! readOnly->isReadOnly())
                    continue;
            }

            const auto treeBefore = testing_support::treeOf (target);
            // One save over the existing file and one to a new name; both must fail.
            save (0, target.getChildFile ("Lead"));
            save (0, target.getChildFile ("Pad"));
            EXPECT_EQ (testing_support::treeOf (target), treeBefore) << "no new file, no empty file, no partial file";
        }
        ++casesRun;

        EXPECT_EQ (lead.loadFileAsString(), before);
        EXPECT_EQ (unit (0).currentPresetName.toString(), "Lead");
        EXPECT_EQ (warnings, juce::StringArray ({ "The preset could not be saved.", "The preset could not be saved." }));
        // Both warnings are raised for the saving unit.
        EXPECT_EQ (warnedComponents, (std::vector<juce::Component*> { &unit (0), &unit (0) }));
    }
    if (casesRun == 0)
        GTEST_SKIP() << "neither a read-only folder nor a small tmpfs can be made here";
}

// The temporary file beside the preset has a short name: the longest names the file system
// takes save.
TEST_F (UnitPresetTest, NamesUpToTheFileSystemsLongestSave)
{
    setParam (0, "fxtype", 2.0f);
    // 249 characters plus ".votnd" gives a 255-character file name.
    for (const int length : { 246, 249 })
    {
        SCOPED_TRACE (length);
        // For example, 246 gives 245 "n"s followed by "6", so the two names differ.
        const auto name = juce::String::repeatedString ("n", length - 1) + juce::String (length % 10);
        save (0, folder.getChildFile (name));
        const auto file = folder.getChildFile (name + ".votnd");
        ASSERT_EQ (file.getFileName().length(), length + 6);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetname"), name);
        EXPECT_EQ (unit (0).currentPresetName.toString(), name);
    }
    EXPECT_TRUE (warnings.isEmpty());
    // Only the two presets remain, with no temporary file beside them.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "nothing else beside them";
}

// Names a chooser never returns but a typed name can: a folder ("..", "."), a bare extension.
// They save nothing, say so, and write nowhere. A typed path comes back from the chooser
// resolved to a folder and a name; the save writes exactly that file and nothing beside it.
TEST_F (UnitPresetTest, TypedNamesWriteOnlyTheFileTheChooserNamed)
{
    struct Case
    {
        const char* typed;
        const char* written; // relative to the sandbox, or nothing
    };
    const Case cases[] = {
        { "..", nullptr },
        { ".", nullptr },
        { ".votnd", nullptr },
        { ".VOTND", nullptr },
        { "a/b", "Chosen/a/b.votnd" },
        { "../x", "x.votnd" },
    };

    const auto sandbox = home.folder.getChildFile ("Sandbox");
    const auto chosenFolder = sandbox.getChildFile ("Chosen");
    setParam (0, "fxtype", 3.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        sandbox.deleteRecursively();
        ASSERT_TRUE (chosenFolder.createDirectory().wasOk());
        unit (0).currentPresetName = "before";
        // Clearing the save folder keeps the chooser from starting in a folder deleted with an
        // earlier sandbox.
        unit (0).lastSaveFolder = {}; // an earlier case's folder went with its sandbox
        warnings.clear();

        save (0, chosenFolder.getChildFile (c.typed));

        const auto tree = testing_support::treeOf (sandbox);
        if (c.written == nullptr)
        {
            // Only the Chosen folder remains, in treeOf's form, so nothing was written anywhere in
            // the sandbox.
            EXPECT_EQ (tree, juce::StringArray ("Chosen -1"));
            EXPECT_EQ (warnings, juce::StringArray ("The preset could not be saved."));
            EXPECT_EQ (unit (0).currentPresetName.toString(), "before");
        }
        else
        {
            const auto file = sandbox.getChildFile (c.written);
            EXPECT_TRUE (file.existsAsFile());
            // "a/b" leaves Chosen, Chosen/a and the file, which is three entries; "../x" leaves
            // Chosen and x.votnd, which is two.
            EXPECT_EQ (tree.size(), juce::String (c.written).startsWith ("Chosen/a") ? 3 : 2) << tree.joinIntoString (", ");
            EXPECT_TRUE (warnings.isEmpty());
            EXPECT_EQ (unit (0).currentPresetName.toString(), file.getFileNameWithoutExtension());
        }
    }
}

// A named pipe or a huge file in the folder: never listed or opened (the pipe), refused before
// it is read (the huge file); the load returns at once and changes nothing.
TEST_F (UnitPresetTest, PipesAndHugeFilesAreNeitherListedNorRead)
{
    const auto pipe = folder.getChildFile ("blocking.votnd");
    const auto innerPipe = folder.getChildFile ("Sub/blocking.votnd");
    const auto huge = folder.getChildFile ("huge.votnd");
    ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory().wasOk());
    // Named pipes, one at the top and one inside Sub; opening one for reading would block until a
    // writer appears.
    ASSERT_TRUE (testing_support::makeFifo (pipe));
    ASSERT_TRUE (testing_support::makeFifo (innerPipe));
    // A sparse file of 3 GiB, far above the unit's file cap.
    ASSERT_TRUE (testing_support::makeSparseFile (huge, juce::int64 (3) << 30));
    preset ("real.votnd");
    // The guards report whether anything blocked while opening the pipes.
    const testing_support::PipeHangGuard guard (pipe), innerGuard (innerPipe);

    // Neither pipe is listed, so Sub shows as an empty sub-menu. The huge file is listed, and is
    // refused only when loaded.
    EXPECT_EQ (describeUnitMenu (unit (0).createPresetMenu()),
               kFixedMenuStart + "Sub {}|1004 huge|1005 real" + kFixedMenuEnd);

    setUnit (2, kOtherType, kOtherValues);
    for (const auto& file : { pipe, innerPipe, huge })
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto readBefore = testing_support::bytesReadByProcess();
        // Setting presetPaths directly offers each file as the first preset item, even the pipes
        // that the menu never lists.
        unit (2).presetPaths = { file.getFullPathName() };
        unit (2).presetMenuItemChosen (UnitPresetMenu::firstPresetItem);
        // The process reads less than the cap, so the huge file is refused from its size alone.
        EXPECT_LT (testing_support::bytesReadByProcess() - readBefore, UnitPresetMenu::maxFileBytes);
        EXPECT_FALSE (unit (2).isLoading());
        // The unit keeps the values it had, and no load starts.
        EXPECT_EQ (unitValues (2), kOtherValues);
    }
    EXPECT_FALSE (guard.fired()) << "a load blocked in opening the pipe";
    EXPECT_FALSE (innerGuard.fired()) << "a load blocked in opening the pipe";
}

TEST_F (UnitPresetTest, DamagedOrOddPresetsLoadTheDefaultsAndFoldedSources)
{
    struct DamageCase
    {
        const char* what;
        juce::String text;
        int type;
        // Changes from missingValues(), which every case starts from.
        PresetUnitValues changes; // from the values of missing attributes
    };

    // The numbers below are what a load gives. For slot sources, 3 loads as 1 and 6 as 5, while 7,
    // 10 and -3 load as 0. For fxindex, 99 and 23 load as 22, -1, NaN, text and 1e999 as 0, and
    // 4.75 as 4. A value that is present but not a number reads 0, so a depth of "deep" gives 0
    // rather than the missing 0.5. Values outside their range end at the range.
    const DamageCase cases[] = {
        { "only fxindex", "<votnd fxindex=\"5\"/>", 5, {} },
        { "slot sources 7, 3, 6, 10, -3 fold",
          "<votnd fxindex=\"1\" knobUnit2_modknob2_src=\"7\" knobUnit3_modknob2_src=\"3\" sliderUnit_modknob1_src=\"6\""
          " knobUnit1_modknob1_src=\"10\" knobUnit4_modknob2_src=\"-3\"/>",
          1,
          { { "modsrc32", 1.0f }, { "modsrc51", 5.0f } } },
        { "fxindex 99", "<votnd fxindex=\"99\" knobUnit1_mainknob=\"0.25\"/>", 22, { { "knob1", 0.25f } } },
        { "fxindex 23", "<votnd fxindex=\"23\"/>", 22, {} },
        { "fxindex -1", "<votnd fxindex=\"-1\" knobUnit1_mainknob=\"0.25\"/>", 0, { { "knob1", 0.25f } } },
        { "fxindex nan", "<votnd fxindex=\"nan\"/>", 0, {} },
        { "fxindex text", "<votnd fxindex=\"delay\"/>", 0, {} },
        { "fxindex 1e999", "<votnd fxindex=\"1e999\"/>", 0, {} },
        { "fxindex 4.75", "<votnd fxindex=\"4.75\"/>", 4, {} },
        { "numbers that are not finite count as missing",
          "<votnd fxindex=\"3\" knobUnit1_mainknob=\"nan\" knobUnit1_modknob1_dep=\"inf\" sliderUnit_slider=\"-inf\""
          " knobUnit2_modknob2_dep=\"1e999\" button1=\"NaN\" knobUnit3_modknob1_src=\"inf\"/>",
          3,
          {} },
        { "numbers the number reader takes as not finite count as missing, fxindex too (never 1)",
          juce::String (juce::CharPointer_UTF8 ("<votnd fxindex=\"1e4294967296\" knobUnit1_mainknob=\"nan(123)\""
                                                " knobUnit1_modknob1_dep=\"\xc2\xa0nan\" knobUnit2_modknob2_dep=\"-1e-99999999999\""
                                                " sliderUnit_slider=\"1e99999999999\" button2=\"1e4294967296\"/>")),
          0,
          {} },
        { "a few levels of children hidden in comments load",
          testing_support::hostile::nestedInside ("<votnd fxindex=\"4\" knobUnit1_mainknob=\"0.25\"/>",
                                                  testing_support::hostile::nestings[1], 3, true),
          4,
          { { "knob1", 0.25f } } },
        { "fxindex behind a no-break space", juce::String (juce::CharPointer_UTF8 ("<votnd fxindex=\"\xc2\xa0"
                                                                                   "7\"/>")),
          7,
          {} },
        { "text that is no number reads 0",
          "<votnd fxindex=\"3\" knobUnit4_modknob1_dep=\"deep\" knobUnit2_mainknob=\"\" button2=\"yes\"/>",
          3,
          { { "moddep41", 0.0f } } },
        { "values beyond their ranges end at the range",
          "<votnd fxindex=\"6\" knobUnit1_mainknob=\"7\" knobUnit2_mainknob=\"-2\" sliderUnit_modknob2_dep=\"3\" button3=\"0.75\"/>",
          6,
          { { "knob1", 1.0f }, { "moddep52", 1.0f }, { "button3", 1.0f } } },
        { "another root tag loads as well",
          "<?xml version=\"1.0\"?><other fxindex=\"8\" sliderUnit_slider=\"0.625\"><child/></other>",
          8,
          { { "slider", 0.625f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh folder per case, so "Case" is the only item.
        folder.deleteRecursively();
        preset ("Case.votnd", c.text);
        // Type 19 and the other values before each load, which finishLoad expects to stay until
        // the timer fires.
        setUnit (2, kOtherType, kOtherValues);
        unit (2).currentPresetName = "before";

        choose (2, "Case");
        finishLoad (2, c.type, kOtherValues);
        expectUnitValues (2, withValues (missingValues(), c.changes), c.what);
        EXPECT_EQ (param (2, "fxtype"), (float) c.type);
        // None of the texts has a presetname, so the name becomes empty.
        EXPECT_EQ (unit (2).currentPresetName.toString(), "") << "no presetname";
    }
}

TEST_F (UnitPresetTest, FilesThatAreNoUnitPresetChangeNothing)
{
    // Builds an ASCII text of exactly `bytes` characters: the 24-character head, 'x' padding and
    // the 3-character tail. For example, 100 bytes gives 73 'x's.
    const auto atSize = [] (juce::int64 bytes) {
        const juce::String head = "<votnd fxindex=\"4\" pad=\"";
        const juce::String tail = "\"/>";
        return head + juce::String::repeatedString ("x", (int) bytes - head.length() - tail.length()) + tail;
    };

    struct RefusedCase
    {
        const char* what;
        juce::String text;
    };
    const RefusedCase cases[] = {
        { "over the size cap", atSize (UnitPresetMenu::maxFileBytes + 1) },
        { "a document type declaration",
          "<!DOCTYPE votnd [<!ENTITY v \"0.25\">]><votnd fxindex=\"4\" knobUnit1_mainknob=\"&v;\"/>" },
        { "no XML", "fxindex=4" },
        { "empty", "" },
        { "nested deeper than any preset", juce::String::repeatedString ("<a>", 5000) + juce::String::repeatedString ("</a>", 5000) },
    };

    // Hostile files: refused before the parser could exhaust the stack, the memory or the time.
    using namespace testing_support::hostile;
    const juce::String valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<votnd fxindex=\"4\" knobUnit1_mainknob=\"0.25\"/>\n";
    const auto maxBytes = (size_t) UnitPresetMenu::maxFileBytes;
    std::vector<RefusedCase> hostileCases;
    // The names are all built before the cases take c_str() pointers to them, so no later growth
    // of the vector can invalidate those pointers.
    std::vector<std::string> hostileNames;
    for (const auto& n : nestings)
        hostileNames.push_back (std::string ("nesting hidden as ") + n.how + " up to the size cap");
    for (size_t k = 0; k < std::size (nestings); ++k)
        hostileCases.push_back ({ hostileNames[k].c_str(), nestedInside (valid, nestings[k], depthWithin (valid, nestings[k], maxBytes), false) });
    hostileCases.push_back ({ "a million distinct attribute names", withDistinctAttributes (valid, 1000000) });
    hostileCases.push_back ({ "80000 distinct attributes within the size cap", withDistinctAttributes (valid, 80000) });
    hostileCases.push_back ({ "an entity from /dev/zero", withDeviceDoctype (valid, false) });
    hostileCases.push_back ({ "a document type from /dev/zero", withDeviceDoctype (valid, true) });

    // The plain and hostile cases run through the same loop.
    std::vector<RefusedCase> allCases (std::begin (cases), std::end (cases));
    allCases.insert (allCases.end(), hostileCases.begin(), hostileCases.end());

    for (const auto& c : allCases)
    {
        SCOPED_TRACE (c.what);
        folder.deleteRecursively();
        preset ("Case.votnd", c.text);
        setUnit (2, kOtherType, kOtherValues);
        unit (2).currentPresetName = "before";

        choose (2, "Case");
        // A refused file starts no load and no timer, and it changes neither the name, the type
        // nor the values.
        EXPECT_FALSE (unit (2).isLoading());
        EXPECT_FALSE (unit (2).isTimerRunning (UnitPanel::applyPresetTimer));
        EXPECT_EQ (unit (2).currentPresetName.toString(), "before");
        EXPECT_EQ (unit (2).getTypeSelector().getSelectedItemIndex(), kOtherType);
        EXPECT_EQ (unitValues (2), kOtherValues);
    }

    // A file of exactly the cap still loads.
    folder.deleteRecursively();
    // A text of exactly the cap loads as a preset of type 4.
    preset ("Case.votnd", atSize (UnitPresetMenu::maxFileBytes));
    ASSERT_EQ (folder.getChildFile ("Case.votnd").getSize(), UnitPresetMenu::maxFileBytes);
    choose (2, "Case");
    finishLoad (2, 4, kOtherValues);
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (UnitPresetTest, TheMenuListsSubFoldersFirstWithIdsFrom1004)
{
    preset ("A.votnd");
    preset ("Sub/B.votnd");
    preset ("Sub/Deep/C.votnd");

    auto& u = unit (1);
    // Sub-folders come before files. Item ids run from 1004 in the order listed, and presetPaths
    // keeps the same order.
    EXPECT_EQ (describeUnitMenu (u.createPresetMenu()),
               kFixedMenuStart + "Sub {1004 B}|Deep {1005 C}|1006 A" + kFixedMenuEnd);
    juce::StringArray expectedPaths;
    for (const auto* path : { "Sub/B.votnd", "Sub/Deep/C.votnd", "A.votnd" })
        expectedPaths.add (folder.getChildFile (path).getFullPathName());
    EXPECT_EQ (u.presetPaths, expectedPaths);
    // The folder is kept with a trailing slash.
    EXPECT_EQ (u.presetFolder, folder.getFullPathName() + "/");
    // getPresetFile takes a zero-based index into presetPaths; -1 and 3 lie outside the three
    // paths and give an empty File.
    EXPECT_EQ (u.getPresetFile (1), folder.getChildFile ("Sub/Deep/C.votnd"));
    for (const int outside : { -1, 3 })
        EXPECT_EQ (u.getPresetFile (outside), juce::File()) << outside;

    // An empty folder gives an empty sub-menu.
    folder.getChildFile ("Sub/Empty").createDirectory();
    EXPECT_EQ (describeUnitMenu (u.createPresetMenu()),
               kFixedMenuStart + "Sub {1004 B}|Deep {1005 C}|Empty {}|1006 A" + kFixedMenuEnd);
}

TEST_F (UnitPresetTest, ItemsAreFileNamesAndHiddenFilesListOnlyInSubFolders)
{
    preset ("zeta.votnd");
    preset ("two.dots.votnd");
    preset ("back\\slash.votnd");
    preset ("Notes.txt");
    preset (".hidden.votnd");
    preset ("In/.inner.votnd");
    preset ("In/.votnd");
    preset (".Hidden Folder/x.votnd");

    const auto menu = unit (0).createPresetMenu();
    // Items are file names without .votnd. Hidden files and folders at the top level are not
    // listed, a hidden file inside a sub-folder is, Notes.txt is never listed, and names with dots
    // or a backslash are kept as they are.
    EXPECT_EQ (describeUnitMenu (menu),
               kFixedMenuStart + "In {1004 .inner|1005 .votnd}|1006 back\\slash|1007 two.dots|1008 zeta" + kFixedMenuEnd);

    // The recursive iterator checks the items inside sub-menus as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        EXPECT_FALSE (it.getItem().text.containsChar ('/')) << it.getItem().text;
}

TEST_F (UnitPresetTest, ASymbolicLinkLoopEndsTheScan)
{
    preset ("Sub/p.votnd");
    // A link inside Sub that points back to Sub itself.
    ASSERT_TRUE (folder.getChildFile ("Sub").createSymbolicLink (folder.getChildFile ("Sub/loop"), true));

    // Sub is listed once and its link lists nothing more.
    EXPECT_EQ (describeUnitMenu (unit (0).createPresetMenu()), kFixedMenuStart + "Sub {1004 p}" + kFixedMenuEnd)
        << "a link back to a listed folder lists nothing again";
}

TEST_F (UnitPresetTest, AnEmptyOrRelativeFolderSettingListsTheDefaultFolder)
{
    // The default folder, created under the test home with one preset in it.
    const auto defaultFolder = home.folder.getChildFile ("Documents/VI-Razarov/VA-VADERA2_VeVazi");
    ASSERT_TRUE (defaultFolder.getChildFile ("Default.votnd").create().wasOk());
    preset ("Elsewhere.votnd");

    // An empty, relative or "." setting all fall back to the default folder.
    for (const juce::String setting : { "", "relative/folder", "." })
    {
        SCOPED_TRACE (setting);
        processor->fxUnitPresetLocation = setting;
        EXPECT_EQ (editor->getFxUnitPresetFolder(), defaultFolder.getFullPathName());
        EXPECT_EQ (describeUnitMenu (unit (0).createPresetMenu()), kFixedMenuStart + "1004 Default" + kFixedMenuEnd);
        EXPECT_EQ (unit (0).presetFolder, defaultFolder.getFullPathName() + "/");
    }
}

TEST_F (UnitPresetTest, OpenPresetFolderOpensAnExistingFolderOrFile)
{
    auto& u = unit (0);

    // Before any menu there is no folder.
    u.presetMenuItemChosen (UnitPresetMenu::openFolderItem);
    EXPECT_EQ (warnings, juce::StringArray ("Preset folder not found"));
    EXPECT_TRUE (desktop.openedFolders.isEmpty());

    // Names containing quotes, "$( )", ";" and "&&" must reach the desktop unchanged as a single
    // path.
    for (const auto* name : { "Units", "with \"quotes\" and 'single'", "$(touch injected)", "semi;colon && space" })
    {
        SCOPED_TRACE (name);
        const auto f = home.folder.getChildFile (name);
        ASSERT_TRUE (f.createDirectory().wasOk());
        processor->fxUnitPresetLocation = f.getFullPathName();
        u.createPresetMenu();
        desktop.openedFolders.clear();
        u.presetMenuItemChosen (UnitPresetMenu::openFolderItem);
        EXPECT_EQ (desktop.openedFolders, juce::StringArray (f.getFullPathName()));
    }
    // Still only the first warning, from the call made before any menu.
    EXPECT_EQ (warnings.size(), 1);

    // Any existing entry opens, a file too.
    const auto file = home.folder.getChildFile ("file.votnd");
    ASSERT_TRUE (file.replaceWithText ("x"));
    processor->fxUnitPresetLocation = file.getFullPathName();
    u.createPresetMenu();
    desktop.openedFolders.clear();
    u.presetMenuItemChosen (UnitPresetMenu::openFolderItem);
    EXPECT_EQ (desktop.openedFolders, juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (warnings.size(), 1);

    // Deleted since the menu opened: the warning, nothing opened.
    const auto gone = home.folder.getChildFile ("Gone");
    gone.createDirectory();
    processor->fxUnitPresetLocation = gone.getFullPathName();
    // The menu is built while the folder exists, and the folder is deleted before the item is
    // chosen.
    u.createPresetMenu();
    gone.deleteRecursively();
    warnings.clear();
    warnedComponents.clear();
    desktop.openedFolders.clear();
    u.presetMenuItemChosen (UnitPresetMenu::openFolderItem);
    EXPECT_EQ (warnings, juce::StringArray ("Preset folder not found"));
    EXPECT_EQ (warnedComponents, std::vector<juce::Component*> { &u }) << "the warning belongs to the unit";
    EXPECT_TRUE (desktop.openedFolders.isEmpty());
}

TEST_F (UnitPresetTest, SetPresetFolderStoresTheChoice)
{
    const auto presets = home.folder.getChildFile ("Old/Units");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    processor->fxUnitPresetLocation = presets.getFullPathName();

    auto& u = unit (1);
    u.createPresetMenu();
    u.presetMenuItemChosen (UnitPresetMenu::setFolderItem);
    EXPECT_EQ (chooserTitles, juce::StringArray ("Select Preset Folder"));
    // The chooser starts in the parent of the current folder.
    EXPECT_EQ (chooserFolders, juce::StringArray (home.folder.getChildFile ("Old").getFullPathName()));
    ASSERT_TRUE (pendingChoice != nullptr);

    // An empty File is a cancelled chooser, and it leaves the setting unchanged.
    pendingChoice (juce::File());
    EXPECT_EQ (processor->fxUnitPresetLocation, presets.getFullPathName()) << "a cancel changes nothing";

    const auto chosen = home.folder.getChildFile ("New Units");
    preset ("../New Units/Fresh.votnd");
    pendingChoice (chosen);
    EXPECT_EQ (processor->fxUnitPresetLocation, chosen.getFullPathName());
    // The choice is also written to the settings on disk under presetLocation_fxunit.
    EXPECT_EQ (testing_support::settingsOnDisk()->getValue ("presetLocation_fxunit"), chosen.getFullPathName());

    // Every unit lists the new folder.
    EXPECT_EQ (describeUnitMenu (unit (2).createPresetMenu()), kFixedMenuStart + "1004 Fresh" + kFixedMenuEnd);
}

TEST_F (UnitPresetTest, AStaleItemOrAnIdOutsideTheListDoesNothing)
{
    preset ("A.votnd");
    auto& u = unit (0);
    setUnit (0, kOtherType, kOtherValues);
    u.createPresetMenu();
    // The file behind item 1004 is deleted after the menu is built, which makes that item stale.
    folder.getChildFile ("A.votnd").deleteFile();

    // 1004 is stale, 1005 lies past the single listed preset, 1000 sits below the fixed items, and
    // 0, -1 and 999999 are outside every range.
    for (const int id : { 1004, 1005, 1000, 0, -1, 999999 })
    {
        SCOPED_TRACE (id);
        u.presetMenuItemChosen (id);
        EXPECT_FALSE (u.isLoading());
        EXPECT_FALSE (u.isTimerRunning (UnitPanel::applyPresetTimer));
    }
    EXPECT_EQ (unitValues (0), kOtherValues);
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_TRUE (chooserTitles.isEmpty());
    EXPECT_TRUE (desktop.openedFolders.isEmpty());
}

TEST_F (UnitPresetTest, WithoutAnEditorThereIsNoMenu)
{
    preset ("A.votnd");
    // A unit panel that belongs to no editor.
    UnitPanel loose (*processor->getValueTreeState(), 0, 0);
    loose.setSize (275, 176);

    // Outside an editor the menu is empty and there is no preset folder.
    EXPECT_EQ (loose.createPresetMenu().getNumItems(), 0);
    EXPECT_EQ (loose.getPresetFolder(), "");
    loose.showPresetMenu();
    // Asking to show the menu leaves the button in its normal state.
    EXPECT_EQ (loose.getMenuButton().getState(), juce::Button::buttonNormal);

    // Nothing to save to, open or store.
    loose.presetMenuItemChosen (UnitPresetMenu::saveItem);
    loose.presetMenuItemChosen (UnitPresetMenu::openFolderItem);
    loose.presetFolderChosen (home.folder);
    // The chosen folder is not stored, and the setting keeps the fixture's folder.
    EXPECT_EQ (processor->fxUnitPresetLocation, folder.getFullPathName());
    EXPECT_TRUE (warnings.isEmpty());
}

namespace
{
    // Shows the editor on the desktop so that real popup menus can open inside it.
    class UnitPresetOnScreenTest : public UnitPresetTest
    {
    protected:
        void SetUp() override
        {
            // The test is skipped without a display, before the base SetUp opens an editor.
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "popup menus need a display";
            UnitPresetTest::SetUp();
            editor->setVisible (true);
            editor->addToDesktop (0);
        }

        // Menus shown with the editor as their parent are its children.
        int visibleEditorChildren() const
        {
            int count = 0;
            for (auto* child : editor->getChildren())
                if (child->isVisible())
                    ++count;
            return count;
        }
    };
}

TEST_F (UnitPresetOnScreenTest, TheMenuButtonOpensTheMenuInsideTheEditor)
{
    preset ("A.votnd");
    auto& button = unit (0).getMenuButton();
    const auto before = visibleEditorChildren();

    button.onClick();
    // A click opens the menu inside the editor, returns the button to normal, and lists the
    // folder.
    EXPECT_EQ (visibleEditorChildren(), before + 1);
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
    EXPECT_EQ (unit (0).presetPaths, juce::StringArray (folder.getChildFile ("A.votnd").getFullPathName()));

    juce::PopupMenu::dismissAllActiveMenus();
    // After dismissal, the menu's child must disappear while messages are pumped.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return visibleEditorChildren() == before; }));
    EXPECT_FALSE (unit (0).isLoading()) << "a dismissed menu does nothing";
    EXPECT_TRUE (chooserTitles.isEmpty());
    EXPECT_TRUE (warnings.isEmpty());

    // Closing the editor with a menu open leaves nothing that reaches the unit later.
    button.onClick();
    // The editor is destroyed while a menu is open, and the messages pumped afterwards must not
    // reach the destroyed unit.
    editor.reset();
    testing_support::pumpMessages (50);
    SUCCEED();
}

// A unit preset whose name is long (at and beyond the bound, and 300 KB, in the characters that
// grow most when written) loads: the unit keeps at most the bound of its name, and what it saves
// next loads into another unit, which saves the same bytes.
TEST_F (UnitPresetTest, LongNamesAreBoundedAndTheSavedPresetLoadsBack)
{
    using namespace testing_support::longtexts;
    setUnit (0, 1, kEditedValues);
    save (0, folder.getChildFile ("Source"));
    const auto source = folder.getChildFile ("Source.votnd").loadFileAsString();

    for (const auto& k : kinds)
    {
        for (const auto& name : nameTexts (k, 300 * 1000))
        {
            SCOPED_TRACE (juce::String (k.what) + " in " + juce::String (name.getNumBytesAsUTF8()) + " bytes");
            setUnit (1, kOtherType, kOtherValues);
            // Replaces the source file's presetname with the long name, written as raw UTF-8.
            const auto text = withRawAttribute (source, "presetname", name);
            ASSERT_TRUE (folder.getChildFile ("Long.votnd").replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
            choose (1, "Long");
            finishLoad (1, 1, kOtherValues);
            expectUnitValues (1, kEditedValues, "loaded");
            // The unit keeps at most the bound of the name, as isKeptName checks.
            EXPECT_TRUE (isKeptName (unit (1).currentPresetName.toString(), name));

            // The second unit saves what it loaded, and a third unit loads that file and saves it
            // again; the two saved files must match.
            save (1, folder.getChildFile ("Saved"));
            const auto saved = folder.getChildFile ("Saved.votnd").loadFileAsString();
            setUnit (2, kOtherType, kOtherValues);
            choose (2, "Saved");
            finishLoad (2, 1, kOtherValues);
            save (2, folder.getChildFile ("Saved"));
            EXPECT_TRUE (folder.getChildFile ("Saved.votnd").loadFileAsString() == saved) << "saved again, the file is another";
        }
    }
}
