/*
 * Tests that the services object the processor hands its editor reads and writes that processor's
 * own state: the preset fade and loading mark, the preset name and path in the state XML, per-band
 * UI state, state loading and window settings. Each test gets its own fixture, so every test
 * starts from a freshly prepared processor.
 */
#include "ProcessorFixture.h"
#include "GuiTestSupport.h"

#include "gui/panels/editor/ProcessorServices.h"

using namespace mbfx::shell;
using testing_support::getParam;
using testing_support::setParam;

// What the editor reaches of the processor, through the interface the processor hands it.
namespace
{
    class EditorServicesTest : public ::testing::Test
    {
    protected:
        // Returns a reference to this fixture's processor member, so calls through it change the
        // same object the test then inspects.
        mbfx::gui::ProcessorServices& services() { return proc->editorServices; }

        // Declared before proc, so it is constructed first and destroyed last; the processor lives
        // entirely inside its scope.
        testing_support::ScopedPrivateHome home;
        std::unique_ptr<PluginProcessor> proc = testing_support::makePrepared();
    };
}

TEST_F (EditorServicesTest, FadeOutMarksTheLoadFadeInLeavesTheMarkAndClearingEndsIt)
{
    services().beginPresetFade();
    EXPECT_EQ (proc->getOutputGainTarget(), 0.0f);
    EXPECT_TRUE (proc->getIsLoading());

    services().endPresetFade();
    EXPECT_EQ (proc->getOutputGainTarget(), 1.0f);
    EXPECT_TRUE (proc->getIsLoading()) << "only a state load or a cleared load ends the mark";

    // While marked, a change does not mark the preset modified.
    setParam (*proc, "low_bandctrl_pan", 0.2f);
    // The timer with presetFadeTimerId is the observable sign of a modification; it stays off
    // while the loading mark is set and starts once it is cleared.
    EXPECT_FALSE (proc->juce::MultiTimer::isTimerRunning (PluginProcessor::presetFadeTimerId));

    services().clearLoadFlag();
    EXPECT_FALSE (proc->getIsLoading());
    setParam (*proc, "low_bandctrl_pan", 0.4f);
    EXPECT_TRUE (proc->juce::MultiTimer::isTimerRunning (PluginProcessor::presetFadeTimerId));
}

TEST_F (EditorServicesTest, PresetNameAndCurrentFileGoIntoTheStateXml)
{
    juce::Value shown;
    // referTo shares the underlying value source, so setPresetName shows up in shown without
    // reading it again.
    shown.referTo (services().getPresetNameValue());

    services().setPresetName ("Lead");
    services().setCurrentPresetPath ("/presets/Lead.zip");
    EXPECT_EQ (shown.toString(), "Lead");

    const auto xml = services().createStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead");
    EXPECT_EQ (xml->getStringAttribute ("lastPresetFolder"), "/presets/Lead.zip");

    const auto text = services().getStateAsXmlText();
    EXPECT_TRUE (text.startsWith ("<VUZODOVA2DEZA "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.contains ("<?xml"));
}

TEST_F (EditorServicesTest, GuiStateReadsAndWritesTheProcessorsUiState)
{
    // The defaults are per band: order "0_1_2_3_4", and band 2 has every slot but the first marked
    // hidden.
    EXPECT_EQ (services().getFxOrder (1), "0_1_2_3_4");
    EXPECT_EQ (services().getFxHideStates (2), "0_1_1_1_1");
    EXPECT_EQ (services().getLockStates(), "0_0_0_0");
    EXPECT_EQ (services().getBandViewPos (0), 0.0);

    const int order[5] = { 2, 0, 1, 4, 3 };
    services().setFxOrder (1, order);
    // Sets only slot 0 of band 2, turning "0_1_1_1_1" into all ones.
    services().setFxHideStates (2, 0, true);
    services().setLockStates (3, true);
    services().setBandViewPos (0, 12.5);

    // The order array is stored as underscore-joined text; band index 1 appears under the uistate
    // key "fxOrder2".
    EXPECT_EQ (proc->getFxOrder (1), "2_0_1_4_3");
    EXPECT_EQ (proc->getFxHideStates (2), "1_1_1_1_1");
    EXPECT_EQ (proc->getLockStates(), "0_0_0_1");
    EXPECT_EQ (proc->getBandViewPos (0), 12.5);

    // The tree's "uistate" child mirrors it (written here, on the message thread).
    EXPECT_EQ (proc->getUiState().getProperty ("fxOrder2").toString(), "2_0_1_4_3");
    EXPECT_EQ (services().getFxOrder (1), "2_0_1_4_3");
}

TEST_F (EditorServicesTest, LoadsGoThroughTheProcessorsStateReader)
{
    // A second processor supplies the state, so loading must actually change proc's parameter away
    // from its own value.
    auto source = testing_support::makePrepared();
    setParam (*source, "mid_unit1_slider", 0.8f);
    const auto xml = source->createStateXml();

    services().loadStateFromXml (xml.get());
    EXPECT_NEAR (getParam (*proc, "mid_unit1_slider"), 0.8f, 1.0e-6f);

    setParam (*source, "mid_unit1_slider", 0.1f);
    juce::String text;
    source->getStateAsXmlText (text);
    services().loadStateFromXmlText (text);
    EXPECT_NEAR (getParam (*proc, "mid_unit1_slider"), 0.1f, 1.0e-6f);
    EXPECT_EQ (&services().getValueTreeState(), proc->getValueTreeState());
}

TEST_F (EditorServicesTest, WindowSettingsFollowTheSettingsRules)
{
    EXPECT_EQ (services().getScaleFactor(), 1.0f);
    EXPECT_TRUE (services().isCornerResizerOn());

    services().setWindowSize (1495, 480);
    // The factor is 480/370, about 1.297, and is saved as a double.
    services().setScaleFactor (480.0f / 370.0f);
    services().saveSettings();

    juce::PropertiesFile onDisk (UserSettings::settingsOptions());
    EXPECT_EQ (onDisk.getIntValue ("window_width"), 1495);
    EXPECT_EQ (onDisk.getIntValue ("window_height"), 480);
    EXPECT_FLOAT_EQ ((float) onDisk.getDoubleValue ("window_scalefactor"), 480.0f / 370.0f);

    // The same width keeps the stored height.
    services().setWindowSize (1495, 999);
    EXPECT_EQ (proc->getWindowSize(), std::make_pair (1495, 480));

    // The editor never gets a scale outside 0.4..8.
    proc->scaleFactor = 20.0f;
    // The field is set directly, bypassing any setter, so the 0.4..8 limit is checked on the read
    // path.
    EXPECT_EQ (services().getScaleFactor(), 8.0f);
    proc->scaleFactor = 0.1f;
    EXPECT_EQ (services().getScaleFactor(), 0.4f);
}
