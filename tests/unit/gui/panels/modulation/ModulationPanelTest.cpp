#include "GuiTestSupport.h"
#include "MouseEvents.h"
#include "ProcessorFixture.h"

#include "engine/UnhostedProcessor.h"
#include "gui/panels/editor/MainPanel.h"
#include "gui/panels/editor/PluginEditor.h"

#include <limits>

using namespace mbfx::gui;
using testing_support::getParam;

namespace
{
    // The editor's own modulation section on a prepared processor.
    class ModulationPanelTest : public testing_support::GuiTest
    {
    protected:
        void openEditor()
        {
            editor.reset (dynamic_cast<PluginEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
        }

        ModulationPanel& section() { return editor->getMainPanel()->getModulationPanel(); }

        // Runs the message loop until the clicks that opening the editor posts have arrived.
        bool settled()
        {
            return testing_support::drainMessages() && section().getSelectorButton (ModulationPanel::lfo1).getToggleState();
        }

        testing_support::ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor = testing_support::makePrepared();
        std::unique_ptr<PluginEditor> editor;
    };

    using ModRect = juce::Rectangle<int>;

    const juce::Colour kModLfo { 0xff00a3a7 };      // scheme colour 15
    const juce::Colour kModEnvelope { 0xffe62f8b }; // scheme colour 16
    const juce::Colour kModMacro { 0xfffdede4 };    // scheme colour 17
    const char* const kSelectorNames[] = { "L1", "L2", "L3", "L4", "E1", "E2", "Macro" };
    const char* const kHandleNames[] = { "lfo1", "lfo2", "lfo3", "lfo4", "env1", "env2", "macro1", "macro2", "macro3", "macro4" };

    // The values of all parameters of a processor, by index.
    std::vector<float> parameterValues (mbfx::shell::PluginProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }
}

// At the editor's base size the main panel gives the section 289 x 236: frame insets 1.445 and
// 2.1675, inner inset 2.575, a tab strip of 24.16 cut off and the tab area ending at 177 (0.75 H);
// the display from 181 (177 + 4) to 231 (0.98 H); the caption at (6, 5), 38 x 16; the button
// strip from x 47 (44 + 3) to 273, y 6 to 24; S0 a tenth of it wide, H0 one pixel to its right,
// S1 a third of H0's width further.
TEST_F (ModulationPanelTest, PlacesItsPartsByTheLayoutRulesAtTheEditorSize)
{
    openEditor();
    auto& s = section();
    ASSERT_EQ (s.getBounds(), ModRect (861, 112, 289, 236)) << "the editor's main panel is 1150 x 348";
    s.setSize (289, 236);

    EXPECT_EQ (s.getTabs().getBounds(), ModRect (4, 29, 281, 148));
    EXPECT_EQ (s.getTabs().getTabBarDepth(), 0);
    EXPECT_EQ (s.getDisplay().getBounds(), ModRect (4, 181, 281, 50));
    EXPECT_EQ (s.getMacroPanel().getBounds(), ModRect (4, 181, 281, 50));
    EXPECT_EQ (s.getCaption().getBounds(), ModRect (6, 5, 38, 16));
    EXPECT_EQ (s.getLayout().buttonStrip, ModRect (47, 6, 226, 18));

    EXPECT_EQ (s.getSelectorButton (ModulationPanel::lfo1).getBounds(), ModRect (47, 6, 22, 18));      // S0
    EXPECT_EQ (s.getDragHandle (0)->getBounds(), ModRect (70, 6, 22, 18));                             // H0
    EXPECT_EQ (s.getSelectorButton (ModulationPanel::envelope1).getBounds(), ModRect (98, 6, 22, 18)); // S1
    EXPECT_EQ (s.getDragHandle (4)->getBounds(), ModRect (121, 6, 22, 18));                            // H1

    // The tabs' content fills the tab area: no tab bar, no outline.
    EXPECT_EQ (s.getLfoPanel (0).getBounds(), ModRect (0, 0, 281, 148));

    // Every other selector button and handle exists without bounds.
    for (int i : { 1, 2, 3, 5, 6 })
    {
        EXPECT_TRUE (s.getSelectorButton (i).getBounds().isEmpty()) << kSelectorNames[i];
        EXPECT_TRUE (s.getSelectorButton (i).isVisible()) << kSelectorNames[i];
    }
    for (int i : { 1, 2, 3, 5, 6, 7, 8, 9 })
        EXPECT_TRUE (s.getDragHandle (i)->getBounds().isEmpty()) << kHandleNames[i];

    // A narrow section keeps insets of at least 1 pixel (frame) and 1.3 pixels (tabs).
    s.setSize (150, 100);
    const auto& l = s.getLayout();
    EXPECT_FLOAT_EQ (l.frame.getX(), 1.0f);
    EXPECT_FLOAT_EQ (l.frame.getY(), 1.5f);
    EXPECT_FLOAT_EQ (l.tabArea.getX() - l.frame.getX(), 1.332f);
    EXPECT_EQ (s.getTabs().getBounds(), ModRect (2, 15, 145, 60));
    EXPECT_EQ (s.getDisplay().getBounds(), ModRect (2, 77, 145, 21));

    s.setSize (60, 40);
    EXPECT_FLOAT_EQ (s.getLayout().frame.getX(), 1.0f);
    EXPECT_FLOAT_EQ (s.getLayout().tabArea.getX() - s.getLayout().frame.getX(), 1.3f);

    // No size gives a negative one.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (4, 3) })
    {
        s.setSize (size.x, size.y);
        EXPECT_GE (s.getDisplay().getHeight(), 0);
        EXPECT_GE (s.getLayout().buttonStrip.getWidth(), 0);
        EXPECT_GE (s.getSelectorButton (0).getWidth(), 0);
    }
}

TEST_F (ModulationPanelTest, BuildsItsButtonsTabsAndHandles)
{
    openEditor();
    auto& s = section();

    const char* const tooltips[] = {
        "LFO1 Panel  :  selects the lfo1 setting panel",
        "LFO2 Panel  :  selects the lfo2 setting panel",
        "LFO3 Panel  :  selects the lfo3 setting panel",
        "LFO4 Panel  :  selects the lfo3 setting panel",
        "EnvF1 Panel  :  selects the follower1 setting panel",
        "EnvF2 Panel  :  selects the follower2 setting panel",
        "Macro Panel  :  selects the macro setting panel",
    };
    // Off: the group colour with red, green and blue / 1.7; on: 255 - (255 - c) / 1.8; truncated.
    const juce::Colour offColours[] = { juce::Colour (0xff005f62), juce::Colour (0xff871b51), juce::Colour (0xff948b86) };
    const juce::Colour onColours[] = { juce::Colour (0xff71cbce), juce::Colour (0xfff18bbe), juce::Colour (0xfffdf5f0) };
    for (int i = 0; i < 7; ++i)
    {
        auto& button = s.getSelectorButton (i);
        const int group = i < 4 ? 0 : i < 6 ? 1
                                            : 2;
        EXPECT_EQ (button.getButtonText(), kSelectorNames[i]);
        EXPECT_EQ (button.getTooltip(), tooltips[i]);
        EXPECT_EQ (button.getSelectorIndex(), i);
        EXPECT_EQ (button.getRadioGroupId(), i < 6 ? 1234 : 0) << kSelectorNames[i];
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_NE (dynamic_cast<ModSelectorButtonLook*> (&button.getLookAndFeel()), nullptr);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), offColours[group]) << kSelectorNames[i];
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), onColours[group]) << kSelectorNames[i];
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdddddd));
        // The macro button's text: scheme colour 1 (0xff4b4b48) / 1.1, truncated.
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), i < 6 ? juce::Colour (0xff959595) : juce::Colour (0xff444441))
            << kSelectorNames[i];
    }

    auto& tabs = s.getTabs();
    ASSERT_EQ (tabs.getNumTabs(), 6);
    const char* const tabNames[] = { "LFO1", "LFO2", "LFO3", "LFO4", "Env1", "Env2" };
    for (int t = 0; t < 6; ++t)
    {
        EXPECT_EQ (tabs.getTabNames()[t], tabNames[t]);
        EXPECT_EQ (tabs.getTabContentComponent (t),
                   t < 4 ? static_cast<juce::Component*> (&s.getLfoPanel (t)) : &s.getEnvelopePanel (t - 4));
        EXPECT_EQ (tabs.getTabBackgroundColour (t), juce::Colour (0xff4b4b48));
    }

    ASSERT_EQ (s.getNumDragHandles(), 10);
    const juce::Colour handleColours[] = { kModLfo, kModEnvelope, kModMacro };
    for (int i = 0; i < 10; ++i)
    {
        auto* handle = s.getDragHandle (i);
        ASSERT_NE (handle, nullptr);
        EXPECT_EQ (handle->getDescription(), kHandleNames[i]);
        EXPECT_EQ (handle->getSourceColour(), handleColours[i < 4 ? 0 : i < 6 ? 1
                                                                              : 2])
            << kHandleNames[i];
        EXPECT_TRUE (handle->isOpaque());
        EXPECT_EQ (handle->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    }
    EXPECT_EQ (s.getDragHandle (10), nullptr);
    EXPECT_EQ (s.getDragHandle (-1), nullptr);

    auto& caption = s.getCaption();
    EXPECT_EQ (caption.getText(), "Mod");
    EXPECT_NE (dynamic_cast<SectionLabelLook*> (&caption.getLookAndFeel()), nullptr);
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centredLeft);
    bool clicks = true, childClicks = true;
    caption.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    EXPECT_EQ (s.getWindowSelector().getParentComponent(), nullptr) << "the window selector is never shown";
}

// "mod_wndwsel" from the host reaches the section as a click on the matching button.
TEST_F (ModulationPanelTest, WindowParameterSelectsButtonTabTraceColourAndMacroPanel)
{
    auto& view = processor->getSignalView();
    view.setTraceColour (juce::Colours::red);

    openEditor();
    auto& s = section();

    struct Step
    {
        float value;
        int tab; // the radio button that is on, and the tab shown
        juce::Colour trace;
        bool macroShown;
    };
    const Step steps[] = {
        { 0.0f, 0, kModLfo, false }, // on opening: the default
        { 4.0f, 4, kModEnvelope, false },
        { 2.0f, 2, kModLfo, false }, // "L3", a button without bounds
        { 6.0f, 2, kModLfo, true },  // the macros: tab and trace stay
        { 0.0f, 0, kModLfo, true },  // the macro panel stays shown
        { 4.0f, 4, kModEnvelope, true },
        { 6.0f, 4, kModEnvelope, false }, // a second 6 turns "Macro" off
    };

    // Counts the selector buttons' clicks; past a hundred it cuts the selector's value handler,
    // so that an endless exchange of clicks ends and fails the test instead of hanging it.
    struct ClickCounter : juce::Button::Listener
    {
        explicit ClickCounter (ModulationPanel& p) : panel (p) {}
        void buttonClicked (juce::Button*) override
        {
            if (++clicks > 100)
                panel.getWindowSelector().onValueChange = nullptr;
        }
        ModulationPanel& panel;
        int clicks = 0;
    } counter (s);
    for (int i = 0; i < ModulationPanel::numSelectors; ++i)
        s.getSelectorButton (i).addListener (&counter);

    bool first = true;
    for (const auto& step : steps)
    {
        SCOPED_TRACE ("mod_wndwsel " + juce::String (step.value));
        counter.clicks = 0;
        if (! first)
            testing_support::setParam (*processor, "mod_wndwsel", step.value);
        first = false;

        // The clicks, the selector's notifications and the second, idle click of a change all
        // come to an end.
        ASSERT_TRUE (testing_support::drainMessages());
        EXPECT_LE (counter.clicks, 3) << "the new button, the one it turns off, and the idle second click";

        for (int i = 0; i < ModulationPanel::macros; ++i)
            EXPECT_EQ (s.getSelectorButton (i).getToggleState(), i == step.tab) << kSelectorNames[i];
        EXPECT_EQ (s.getTabs().getCurrentTabIndex(), step.tab);
        EXPECT_EQ (s.getTabs().getCurrentContentComponent(),
                   step.tab < 4 ? static_cast<juce::Component*> (&s.getLfoPanel (step.tab)) : &s.getEnvelopePanel (step.tab - 4));
        EXPECT_EQ (view.getTraceColour(), step.trace);

        EXPECT_EQ (s.getSelectorButton (ModulationPanel::macros).getToggleState(), step.macroShown);
        EXPECT_EQ (s.getMacroPanel().isVisible(), step.macroShown);
        EXPECT_EQ (s.getMacroPanel().isEnabled(), step.macroShown);
        EXPECT_EQ (s.getDisplay().isVisible(), ! step.macroShown);
        EXPECT_EQ (s.getDisplay().isEnabled(), ! step.macroShown);
        EXPECT_EQ (getParam (*processor, "mod_wndwsel"), step.value);
    }

    for (int i = 0; i < ModulationPanel::numSelectors; ++i)
        s.getSelectorButton (i).removeListener (&counter);
}

TEST_F (ModulationPanelTest, ClickingASelectorWritesTheWindowParameter)
{
    openEditor();
    auto& s = section();
    ASSERT_TRUE (settled());

    // A click of the user's; the selector passes the value on asynchronously.
    s.getSelectorButton (ModulationPanel::envelope1).triggerClick();
    ASSERT_TRUE (testing_support::drainMessages());
    EXPECT_TRUE (s.getSelectorButton (ModulationPanel::envelope1).getToggleState());
    EXPECT_EQ (getParam (*processor, "mod_wndwsel"), 4.0f);
    EXPECT_EQ (s.getTabs().getCurrentTabIndex(), 4);
    EXPECT_FALSE (s.getSelectorButton (ModulationPanel::lfo1).getToggleState());
    EXPECT_EQ (processor->getSignalView().getTraceColour(), kModEnvelope);

    s.getSelectorButton (ModulationPanel::lfo1).triggerClick();
    ASSERT_TRUE (testing_support::drainMessages());
    EXPECT_TRUE (s.getSelectorButton (ModulationPanel::lfo1).getToggleState());
    EXPECT_EQ (getParam (*processor, "mod_wndwsel"), 0.0f);
    EXPECT_EQ (s.getTabs().getCurrentTabIndex(), 0);
    EXPECT_EQ (processor->getSignalView().getTraceColour(), kModLfo);
}

TEST_F (ModulationPanelTest, WindowValueIsTruncatedAndKeptToTheSevenButtons)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int selector;
    } cases[] = {
        { 0.0, 0 },
        { 2.9, 2 },
        { 4.0, 4 },
        { 6.0, 6 },
        { 6.99, 6 },
        { 7.0, 6 },
        { 1000.0, 6 },
        { -0.5, 0 },
        { -1.0, 0 },
        { -7.0, 0 },
        { nan, 0 },
        { inf, 0 },
        { -inf, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModulationPanel::selectorIndexFor (c.value), c.selector) << c.value;
}

// Through the window selector itself: a section whose selector is bound to nothing keeps the
// slider's own range, so values beyond the seven buttons reach its value handler.
TEST_F (ModulationPanelTest, WindowSelectorOutsideTheButtonsPicksTheNearestEnd)
{
    // A processor with no parameters, for a tree that lacks "mod_wndwsel".
    mbfx::engine::UnhostedProcessor bare;
    juce::AudioProcessorValueTreeState emptyTree (bare, nullptr, "EMPTY", {});

    ModulationPanel s (*processor->getValueTreeState(), processor->getSignalView());
    s.attachSelector (emptyTree);
    auto& selector = s.getWindowSelector();
    selector.setRange (-10.0, 10.0, 0.0);

    const auto settled = [&s] (int button) {
        return testing_support::pumpUntil ([&] { return s.getSelectorButton (button).getToggleState(); });
    };
    ASSERT_TRUE (settled (ModulationPanel::lfo1));

    selector.setValue (4.0, juce::sendNotificationSync);
    ASSERT_TRUE (settled (ModulationPanel::envelope1));

    selector.setValue (-1.0, juce::sendNotificationSync);
    ASSERT_TRUE (settled (ModulationPanel::lfo1));
    EXPECT_EQ (s.getTabs().getCurrentTabIndex(), 0);

    selector.setValue (7.0, juce::sendNotificationSync);
    ASSERT_TRUE (settled (ModulationPanel::macros));
    EXPECT_TRUE (s.getMacroPanel().isVisible());

    selector.setValue (4.0, juce::sendNotificationSync);
    ASSERT_TRUE (settled (ModulationPanel::envelope1));
    selector.setValue (std::numeric_limits<double>::quiet_NaN(), juce::sendNotificationSync);
    ASSERT_TRUE (settled (ModulationPanel::lfo1));
    EXPECT_EQ (s.getTabs().getCurrentTabIndex(), 0);
}

// The panels without parameters work as free controls and write nothing.
TEST_F (ModulationPanelTest, PanelsOfTheOtherSourcesAndTheMacrosWriteNothing)
{
    openEditor();
    auto& s = section();
    ASSERT_TRUE (settled());
    const auto before = parameterValues (*processor);

    for (int p = 1; p < 4; ++p)
    {
        auto& lfo = s.getLfoPanel (p);
        for (int k = 0; k < LfoPanel::numKnobs; ++k)
            lfo.getKnob (k).setValue (0.9, juce::sendNotificationSync);
        for (int b = 0; b < LfoPanel::numButtons; ++b)
            ASSERT_TRUE (testing_support::clickThroughMessageLoop (lfo.getButton (b)));

        auto& chooser = lfo.getWaveformChooser();
        EXPECT_FALSE (chooser.isAttached());
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (chooser.getButton (6)));
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return chooser.getCurrentIndex() == 6; }));
        EXPECT_TRUE (chooser.getButton (6).getToggleState());
        EXPECT_FALSE (chooser.getButton (0).getToggleState());
        EXPECT_EQ (chooser.getValueSlider().getValue(), 6.0);
    }

    auto& envelope = s.getEnvelopePanel (1);
    for (int k = 0; k < EnvelopeFollowerPanel::numKnobs; ++k)
        envelope.getKnob (k).setValue (0.9, juce::sendNotificationSync);
    for (int b = 0; b < EnvelopeFollowerPanel::numButtons; ++b)
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (envelope.getButton (b)));
    EXPECT_TRUE (envelope.getButton (EnvelopeFollowerPanel::sideChainButton).getToggleState());

    for (int k = 0; k < MacroPanel::numMacros; ++k)
    {
        s.getMacroPanel().getKnob (k).setValue (0.2 + 0.1 * k, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (s.getMacroPanel().getKnob (k).getValue(), 0.2 + 0.1 * k);
    }

    testing_support::pumpMessages (5);
    EXPECT_EQ (parameterValues (*processor), before);
}

// A drag forwarded to an index beyond the ten handles, or below them, starts nothing.
TEST_F (ModulationPanelTest, DragForwardedBeyondTheHandlesDoesNothing)
{
    openEditor();
    auto& s = section();
    auto& main = *editor->getMainPanel();
    testing_support::AssertionLog assertions;

    auto& button = s.getSelectorButton (ModulationPanel::envelope1);
    const juce::Time down (5000), later = down + juce::RelativeTime::milliseconds (50);
    const auto event = testing_support::mouseEventOn (button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, down, later);

    for (int index : { 10, 11, 100, -1 })
    {
        s.forwardDragToHandle (index, event);
        EXPECT_FALSE (main.isDragAndDropActive()) << index;
    }
    EXPECT_EQ (assertions.failures(), 0) << assertions.assertions.joinIntoString ("\n");
}

// Backgrounds and frames in the scheme's colours, at the sizes the editor gives (pixels away
// from every child and every rounded corner).
TEST_F (ModulationPanelTest, PaintsItsFramesInTheSchemeColours)
{
    const juce::Colour scheme1 { 0xff4b4b48 }, scheme2 { 0xff494948 }, scheme4 { 0xff1a1a19 };
    const juce::Colour scheme4Lighter { 0xff282828 }; // 255 - (255 - c) / 1.07, truncated

    const auto pixelOf = [] (juce::Component& c, int x, int y) {
        return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f).getPixelAt (x, y);
    };

    openEditor();
    auto& s = section();
    s.setSize (289, 236);
    EXPECT_EQ (pixelOf (s, 0, 0), scheme4);
    EXPECT_EQ (pixelOf (s, 150, 26), scheme1) << "the frame between the button strip and the tabs";

    LfoPanel lfo;
    lfo.setSize (281, 148);
    EXPECT_EQ (pixelOf (lfo, 0, 0), scheme4);
    EXPECT_EQ (pixelOf (lfo, 150, 142), scheme2) << "inside the inner area, below the knobs";
    EXPECT_EQ (pixelOf (lfo, 39, 10), scheme2) << "the waveform chooser above its buttons";

    EnvelopeFollowerPanel envelope;
    envelope.setSize (281, 148);
    EXPECT_EQ (pixelOf (envelope, 0, 0), scheme4);
    EXPECT_EQ (pixelOf (envelope, 96, 50), scheme2) << "between two knob columns";

    MacroPanel macros;
    macros.setSize (281, 50);
    EXPECT_EQ (pixelOf (macros, 0, 0), scheme1);
    EXPECT_EQ (pixelOf (macros, 2, 25), scheme4) << "the outer frame";
    EXPECT_EQ (pixelOf (macros, 77, 25), scheme4Lighter) << "between the first two knobs";
}
