/*
 * Tests each way the editor loads state: dropped archives, pasted text and preset menu items. It
 * also checks which drags the editor accepts, that failed loads still fade back in, that busy
 * loads refuse drops and items, and that destroying the editor completes a pending load. Each
 * presetText preset changes the probe knob, the unit orders of bands 0 and 2, band 1's first unit
 * panel's collapsed state and the name, so a finished load shows in the parameters and in the
 * restored views. expectFadingOut and runLoadAndRestore check each stage of one load.
 */
#include "EditorTestSupport.h"

using namespace mbfx::gui;
using testing_support::getParam;
using testing_support::setParam;

// Loads from the editor fade the output out, load on a timer, restore the band views and fade
// back in. The tests call the editor's timer callbacks themselves, in the order the timers
// would fire, instead of waiting for them.
namespace
{
    // Every test that loads nothing expects this knob at 0.5, so the presets use other values to
    // show that a load happened.
    const char* const kProbeParameter = "mid_unit1_knob3";

    class DeferredLoadTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            // Opening starts the restore timer at 1000 ms with the unit panels loading; running
            // its callback here starts each test with no load under way.
            openEditor();
            // The opening restore has run.
            editor->timerCallback (PluginEditor::restoreTimer);
        }

        // A preset that differs from the defaults in one knob, the GUI state and its name.
        static juce::String presetText (float knob, const juce::String& name = "Dropped")
        {
            return testing_support::stateTextAfter ([=] (mbfx::shell::PluginProcessor& p) {
                setParam (p, kProbeParameter, knob);
                // Band 0 gets the reversed order and band 2 swaps its first two units, while band
                // 1 keeps the default order, which expectRestoredViews checks as well.
                const int low[5] = { 4, 3, 2, 1, 0 }, high[5] = { 1, 0, 2, 3, 4 };
                p.setFxOrder (0, low);
                p.setFxOrder (2, high);
                // After a restore, expectRestoredViews expects band 1's first unit panel collapsed
                // and the other bands' open.
                p.setFxHideStates (1, 0, true);
                p.setPresetName (name);
            });
        }

        juce::File presetFile (const juce::String& name, float knob)
        {
            // The archive is name.zip in the home folder with name.vopreset inside, and the preset
            // in it carries the same name.
            return testing_support::writePresetArchive (home.folder.getChildFile (name + ".zip"), name + ".vopreset",
                                                        presetText (knob, name));
        }

        std::array<int, 5> bandOrder (int band) const
        {
            std::array<int, 5> order {};
            for (int k = 0; k < 5; ++k)
                order[(size_t) k] = editor->getMainPanel()->getBandPanel (band)->getUnitList()->getOrder (k);
            return order;
        }

        bool bandCollapsed (int band) const
        {
            return editor->getMainPanel()->getBandPanel (band)->getUnitList()->getUnitPanel (0)->isCollapsed();
        }

        bool unitPanelsLoading() const
        {
            // all and any are kept apart so that bands disagreeing fail the test here, instead of
            // passing as one value.
            bool all = true, any = false;
            for (int b = 0; b < 3; ++b)
            {
                const bool loading = editor->getMainPanel()->getBandPanel (b)->getUnitList()->getUnitPanel (0)->isLoading();
                all = all && loading;
                any = any || loading;
            }
            EXPECT_EQ (all, any) << "the loading flag reaches all bands alike";
            return all;
        }

        // Checks the state right after a load was requested: output fading out, load marked.
        void expectFadingOut (PluginEditor::TimerId loadTimer)
        {
            EXPECT_EQ (processor->getOutputGainTarget(), 0.0f);
            EXPECT_TRUE (processor->getIsLoading());
            EXPECT_TRUE (editor->isLoadBusy());
            EXPECT_TRUE (unitPanelsLoading());
            EXPECT_TRUE (editor->isTimerRunning (loadTimer));
            // Every load timer fires after 100 ms, whereas the opening restore waits 1000 ms.
            EXPECT_EQ (editor->getTimerInterval (loadTimer), 100);
            // The restore timer starts only from the load callback, so fading back in cannot come
            // before the load.
            EXPECT_FALSE (editor->isTimerRunning (PluginEditor::restoreTimer));
        }

        // Runs the load timer, then the restore, checking each step.
        void runLoadAndRestore (PluginEditor::TimerId loadTimer, float expectedKnob)
        {
            editor->timerCallback (loadTimer);
            EXPECT_FALSE (editor->isTimerRunning (loadTimer));
            // The knob takes the preset's value as soon as the load callback runs, yet the fade
            // and the views still wait for the restore.
            EXPECT_NEAR (getParam (*processor, kProbeParameter), expectedKnob, 1.0e-6f);
            EXPECT_TRUE (editor->isTimerRunning (PluginEditor::restoreTimer));
            EXPECT_EQ (editor->getTimerInterval (PluginEditor::restoreTimer), 100);
            EXPECT_EQ (processor->getOutputGainTarget(), 0.0f) << "still faded out until the restore";
            EXPECT_TRUE (unitPanelsLoading());

            // Only the restore sets the gain target back to 1 and clears the processor's and the
            // editor's loading flags.
            editor->timerCallback (PluginEditor::restoreTimer);
            EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
            EXPECT_FALSE (processor->getIsLoading());
            EXPECT_FALSE (editor->isLoadBusy());
            EXPECT_FALSE (unitPanelsLoading());
            EXPECT_FALSE (editor->isTimerRunning (PluginEditor::restoreTimer));
        }

        void expectRestoredViews()
        {
            EXPECT_EQ (bandOrder (0), (std::array<int, 5> { 4, 3, 2, 1, 0 }));
            EXPECT_EQ (bandOrder (1), (std::array<int, 5> { 0, 1, 2, 3, 4 }));
            EXPECT_EQ (bandOrder (2), (std::array<int, 5> { 1, 0, 2, 3, 4 }));
            EXPECT_FALSE (bandCollapsed (0));
            EXPECT_TRUE (bandCollapsed (1));
            EXPECT_FALSE (bandCollapsed (2));
        }
    };
}

TEST_F (DeferredLoadTest, OpeningKeepsTheUnitPanelsLoadingUntilTheFirstRestore)
{
    // Reopening shows a fresh editor as it is before SetUp's restore callback has run.
    editor.reset();
    openEditor();
    EXPECT_TRUE (unitPanelsLoading());
    EXPECT_FALSE (editor->isLoadBusy());
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::restoreTimer));
    EXPECT_EQ (editor->getTimerInterval (PluginEditor::restoreTimer), 1000);

    editor->timerCallback (PluginEditor::restoreTimer);
    EXPECT_FALSE (unitPanelsLoading());
    EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
}

TEST_F (DeferredLoadTest, OnlyAPresetArchiveAsTheFirstFileInterestsTheEditor)
{
    // Only the first file counts, and it must end in ".zip" in lower case. "a.ZIP" and a first
    // "a.txt" are refused, as are a name that is just "zip", a ".zip" folder in the path and a
    // ".zip.bak" ending.
    const std::pair<juce::StringArray, bool> cases[] = {
        { {}, false },
        { { "a.zip" }, true },
        { { "a.ZIP" }, false },
        { { "a.txt", "b.zip" }, false },
        { { "/presets/Pad.zip" }, true },
        { { "/presets/zip" }, false },
        { { "/presets.zip/Pad" }, false },
        { { "/presets/Pad.zip.bak" }, false },
    };

    for (const auto& [files, interested] : cases)
        EXPECT_EQ (editor->isInterestedInFileDrag (files), interested) << files.joinIntoString (", ");
}

TEST_F (DeferredLoadTest, ADroppedPresetLoadsBetweenFadeOutAndFadeIn)
{
    const auto file = presetFile ("Dropped", 0.8f);

    // Only the first path is loaded; the second is never looked at, so the knob ends at Dropped's
    // 0.8.
    editor->filesDropped ({ file.getFullPathName(), "/elsewhere/ignored.zip" }, 10, 10);
    expectFadingOut (PluginEditor::droppedFileTimer);
    EXPECT_NEAR (getParam (*processor, kProbeParameter), 0.5f, 1.0e-6f) << "nothing loads inside the drop";

    runLoadAndRestore (PluginEditor::droppedFileTimer, 0.8f);
    expectRestoredViews();
    EXPECT_EQ (processor->presetName.toString(), "Dropped");
    // lastPresetFolder holds the loaded file's full path.
    EXPECT_EQ (processor->lastPresetFolder, file.getFullPathName()) << "the dropped file is the current preset";
}

TEST_F (DeferredLoadTest, APendingPastedTextLoadsBetweenFadeOutAndFadeIn)
{
    const auto text = presetText (0.3f, "Pasted");

    editor->requestPastedTextLoad (text);
    expectFadingOut (PluginEditor::pastedTextTimer);

    runLoadAndRestore (PluginEditor::pastedTextTimer, 0.3f);
    expectRestoredViews();
    EXPECT_EQ (processor->presetName.toString(), "Pasted");
}

TEST_F (DeferredLoadTest, APresetItemLoadsItsFileFromTheLastScan)
{
    // presetPaths is set directly in place of a scan, so item 2 maps to index 1, the Second preset
    // with knob 0.9.
    editor->presetPaths = { presetFile ("First", 0.1f).getFullPathName(), presetFile ("Second", 0.9f).getFullPathName() };

    editor->requestPresetItemLoad (2);
    expectFadingOut (PluginEditor::presetItemTimer);
    runLoadAndRestore (PluginEditor::presetItemTimer, 0.9f);
    EXPECT_EQ (processor->presetName.toString(), "Second");
}

TEST_F (DeferredLoadTest, AnythingThatLoadsNothingStillFadesBackIn)
{
    struct Case
    {
        const char* what;
        std::function<void (PluginEditor&, const juce::File&)> request;
        PluginEditor::TimerId timer;
    };

    // Each case fails at a different point: a missing file, an archive whose only entry is not
    // XML, text that is not XML, and item 7, which presetPaths does not hold.
    const Case cases[] = {
        { "dropped file that is gone", [] (PluginEditor& e, const juce::File& folder) { e.filesDropped ({ folder.getChildFile ("gone.zip").getFullPathName() }, 0, 0); }, PluginEditor::droppedFileTimer },
        { "dropped archive that is no preset", [] (PluginEditor& e, const juce::File& folder) { e.filesDropped ({ testing_support::writePresetArchive (folder.getChildFile ("text.zip"), "notes.txt", "not xml").getFullPathName() }, 0, 0); },
          PluginEditor::droppedFileTimer },
        { "pasted text that is no XML", [] (PluginEditor& e, const juce::File&) { e.requestPastedTextLoad ("not a preset"); },
          PluginEditor::pastedTextTimer },
        { "preset item beyond the list", [] (PluginEditor& e, const juce::File&) { e.requestPresetItemLoad (7); },
          PluginEditor::presetItemTimer },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One editor serves all cases; the restore at the end of each case clears the busy state
        // so the next request is taken.
        c.request (*editor, home.folder);
        expectFadingOut (c.timer);

        editor->timerCallback (c.timer);
        EXPECT_NEAR (getParam (*processor, kProbeParameter), 0.5f, 1.0e-6f);
        editor->timerCallback (PluginEditor::restoreTimer);
        EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
        EXPECT_FALSE (editor->isLoadBusy());
        EXPECT_FALSE (unitPanelsLoading());
        // A failed load leaves lastPresetFolder empty, so no file becomes the current preset.
        EXPECT_TRUE (processor->lastPresetFolder.isEmpty());
    }
}

TEST_F (DeferredLoadTest, DropsAndPresetItemsWaitForTheLoadUnderWay)
{
    const auto first = presetFile ("First", 0.2f);
    const auto second = presetFile ("Second", 0.7f);
    editor->presetPaths = { second.getFullPathName() };

    editor->filesDropped ({ first.getFullPathName() }, 0, 0);
    // Made while the first drop is busy, this drop and the item request start nothing: the item
    // timer stays off, and the second file loads only when it is dropped again after the restore.
    editor->filesDropped ({ second.getFullPathName() }, 0, 0);
    editor->requestPresetItemLoad (1);
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::presetItemTimer));

    runLoadAndRestore (PluginEditor::droppedFileTimer, 0.2f);
    EXPECT_EQ (processor->lastPresetFolder, first.getFullPathName());

    // Once restored, the next drop is taken.
    editor->filesDropped ({ second.getFullPathName() }, 0, 0);
    runLoadAndRestore (PluginEditor::droppedFileTimer, 0.7f);
}

TEST_F (DeferredLoadTest, APasteWhileAPresetItemIsPendingRunsAfterIt)
{
    editor->presetPaths = { presetFile ("Item", 0.25f).getFullPathName() };

    editor->requestPresetItemLoad (1);
    // Unlike a drop or an item, a paste is taken while the item load is pending, so both timers
    // run.
    editor->requestPastedTextLoad (presetText (0.75f, "Pasted"));
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::presetItemTimer));
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::pastedTextTimer));

    editor->timerCallback (PluginEditor::presetItemTimer);
    EXPECT_NEAR (getParam (*processor, kProbeParameter), 0.25f, 1.0e-6f);
    // The paste runs after the item, so its 0.75 replaces the item's 0.25.
    editor->timerCallback (PluginEditor::pastedTextTimer);
    EXPECT_NEAR (getParam (*processor, kProbeParameter), 0.75f, 1.0e-6f);
    // One restore ends both loads.
    editor->timerCallback (PluginEditor::restoreTimer);
    EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
    EXPECT_FALSE (editor->isLoadBusy());

    // An empty paste starts nothing.
    editor->requestPastedTextLoad ({});
    EXPECT_FALSE (editor->isLoadBusy());
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::pastedTextTimer));
}

// The host may close the window at any time: a load it interrupts still completes, and the
// output comes back with the processor's load flag clear.
TEST_F (DeferredLoadTest, ClosingTheEditorWithALoadPendingCompletesItAndFadesBackIn)
{
    struct Case
    {
        const char* what;
        std::function<void()> request;
        float expectedKnob;
    };

    // The last two cases cover a load that has already run with its restore still pending, and one
    // that loads nothing, whose knob stays at the 0.5 default.
    const Case cases[] = {
        { "dropped file pending", [this] { editor->filesDropped ({ presetFile ("Dropped", 0.8f).getFullPathName() }, 0, 0); }, 0.8f },
        { "pasted text pending", [this] { editor->requestPastedTextLoad (presetText (0.3f)); }, 0.3f },
        { "preset item pending", [this] {
             editor->presetPaths = { presetFile ("Item", 0.6f).getFullPathName() };
             editor->requestPresetItemLoad (1);
         },
          0.6f },
        { "restore pending after the load", [this] {
             editor->requestPastedTextLoad (presetText (0.4f));
             editor->timerCallback (PluginEditor::pastedTextTimer);
         },
          0.4f },
        { "load of a file that is gone pending", [this] { editor->filesDropped ({ home.folder.getChildFile ("gone.zip").getFullPathName() }, 0, 0); }, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh processor for each case resets the knob and whatever state the previous case's
        // close left behind.
        editor.reset();
        processor.reset();
        openEditor();
        // Runs the opening restore so each case starts from the same settled state as SetUp.
        editor->timerCallback (PluginEditor::restoreTimer);

        c.request();
        EXPECT_EQ (processor->getOutputGainTarget(), 0.0f);
        EXPECT_TRUE (editor->isLoadBusy());

        // Destroying the editor must finish whatever stage was pending, load and restore alike,
        // because none of its timers will fire afterwards.
        editor.reset();
        EXPECT_EQ (processor->getOutputGainTarget(), 1.0f);
        EXPECT_FALSE (processor->getIsLoading());
        EXPECT_NEAR (getParam (*processor, kProbeParameter), c.expectedKnob, 1.0e-6f);

        // With the flag clear, a change marks the preset modified again.
        setParam (*processor, "low_bandctrl_pan", 0.3f);
        EXPECT_TRUE (processor->juce::MultiTimer::isTimerRunning (mbfx::shell::PluginProcessor::presetFadeTimerId));
    }
}
