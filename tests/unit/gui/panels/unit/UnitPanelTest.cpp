/*
 * Checks the panel of effect unit 1 of a band: its layout when open and when collapsed, how its
 * controls are set up, and its 23-entry type selector. Above all, it checks when a type change
 * resets the unit's values to the type's defaults and when it only relabels. Helpers turn bases
 * such as knob3 or moddep42 into band IDs, list the values a type change resets, and build the
 * values a reset should leave or values away from every default. kTypeCases gives each type's
 * expected defaults, accent and labels. Most tests open a unit under the fixture's host, end its
 * loading through its timer when needed, then change controls or parameters and compare labels and
 * values.
 */
#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "MouseEvents.h"
#include "ProcessorFixture.h"

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/editor/MainPanel.h"
#include "gui/panels/unit/UnitPanel.h"

#include <map>
#include <thread>

using namespace mbfx::gui;

namespace
{
    const char* const kUnitBands[] = { "low", "mid", "high" };

    // A unit-1 parameter ID of a band: "mid_unit1_knob3".
    juce::String unitParam (int band, const juce::String& base)
    {
        // The band must be 0, 1 or 2, which picks low, mid or high.
        return juce::String (kUnitBands[band]) + "_unit1_" + base;
    }

    // The 25 values of a unit that a type change resets: knobs, toggles, mix, depths, sources.
    juce::StringArray resettableBases()
    {
        // The list's order is knob1 to knob4, button1 to button4, slider, then moddep11, moddep12,
        // moddep21 and on to moddep52, then modsrc in the same order. editedValues depends on this
        // order.
        juce::StringArray bases;
        for (int k = 1; k <= 4; ++k)
            bases.add ("knob" + juce::String (k));
        for (int k = 1; k <= 4; ++k)
            bases.add ("button" + juce::String (k));
        bases.add ("slider");
        for (const char* piece : { "moddep", "modsrc" })
            for (int k = 1; k <= 5; ++k)
                for (int s = 1; s <= 2; ++s)
                    bases.add (piece + juce::String (k) + juce::String (s));
        return bases;
    }

    using UnitValues = std::map<juce::String, float>;

    // The values a type's reset leaves: the defaults of knobs and mix, every slot cleared and
    // every toggle off.
    UnitValues resetValues (const float (&defaults)[5])
    {
        UnitValues values;
        for (const auto& base : resettableBases())
            values[base] = base.startsWith ("moddep") ? 0.5f : 0.0f;
        for (int k = 0; k < 4; ++k)
            values["knob" + juce::String (k + 1)] = defaults[k];
        values["slider"] = defaults[4];
        return values;
    }

    // Values away from every default: sources alternate between LFO 1 and envelope follower 1.
    UnitValues editedValues()
    {
        UnitValues values;
        // i is the 1-based position in resettableBases. modsrc11 is at position 20 and gets 1.0,
        // and modsrc12 at 21 gets 5.0. So every slot-1 source gets 1.0 and every slot-2 source
        // gets 5.0.
        int i = 0;
        for (const auto& base : resettableBases())
        {
            ++i;
            if (base.startsWith ("knob"))
                values[base] = 0.77f;
            else if (base.startsWith ("button"))
                values[base] = 1.0f;
            else if (base == "slider")
                values[base] = 0.2f;
            else if (base.startsWith ("moddep"))
                values[base] = 0.9f;
            else
                values[base] = i % 2 == 0 ? 1.0f : 5.0f;
        }
        return values;
    }

    struct TypeCase
    {
        int type;
        float defaults[5];
        juce::uint32 accent;
        const char* knobs[4];
        const char* toggles[4];
        // popups lists which knobs show a value popup on press. The table's braces leave any
        // entries they omit false.
        bool popups[4];
    };

    // From the effect-type table: defaults, the group's accent and the labels.
    const TypeCase kTypeCases[] = {
        { 0, { 0, 0, 0, 0, 0.5f }, 0xff707070, { "----", "----", "----", "----" }, { "----", "----", "----", "----" }, {} },
        { 1, { 0.5f, 0.5f, 0.5f, 1, 0.5f }, 0xff3cb37a, { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" }, { true } },
        { 2, { 0.5f, 0.5f, 0.5f, 1, 0.5f }, 0xff3cb37a, { "Ping", "Pong", "FBK", "Cutoff" }, { "Sync", "Sync", "----", "LP/HP" }, { true, true } },
        { 5, { 0, 0, 0, 0, 1 }, 0xff3cb37a, { "L-Delay", "R-Delay", "Gain", "----" }, { "----", "----", "----", "----" }, {} },
        { 6, { 0, 1, 0, 0, 1 }, 0xff1781c7, { "Type", "Cutoff", "Reso", "----" }, { "----", "----", "----", "----" }, {} },
        { 8, { 0, 0, 0, 0, 1 }, 0xff1781c7, { "Vowel", "Smooth", "Char", "Gain" }, { "----", "----", "----", "----" }, { true } },
        { 9, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, 0xff1781c7, { "Delay1", "Delay2", "FB", "Tone" }, { "----", "----", "XFB", "----" }, {} },
        { 11, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, 0xffee7800, { "Rate", "Depth", "FBK", "Delay" }, { "----", "Width", "+/-", "----" }, {} },
        { 13, { 0.5f, 0, 0, 1, 1 }, 0xffee7800, { "Rate", "Width", "HP", "LP" }, { "Sync", "Sin/Tri", "----", "----" }, { true } },
        { 14, { 0.5f, 0.5f, 0, 0, 1 }, 0xfff09199, { "L-Shift", "R-Shift", "Gain", "----" }, { "Detune", "Detune", "----", "----" }, {} },
        { 15, { 0.5f, 0, 0, 0, 1 }, 0xfff09199, { "F-Shift", "NSB", "Gain", "----" }, { "----", "----", "----", "----" }, {} },
        { 16, { 1, 1, 0, 1, 1 }, 0xffffdc00, { "BitDep", "SampRate", "HP", "LP" }, { "1/2", "----", "----", "----" }, {} },
        { 18, { 0, 0, 1, 1, 1 }, 0xffffdc00, { "Gain", "HP", "LP", "Level" }, { "----", "----", "----", "----" }, {} },
        { 19, { 1, 0.5f, 0.5f, 0, 1 }, 0xffea5550, { "Thresh", "Attack", "Release", "Gain" }, { "4/1/8/1", "----", "----", "----" }, {} },
        { 20, { 0, 0.5f, 0.5f, 0, 1 }, 0xffea5550, { "Thresh", "Attack", "Release", "Gain" }, { "----", "----", "----", "----" }, {} },
        { 21, { 0.5f, 0.5f, 0, 0, 1 }, 0xffea5550, { "Attack ", "Sustain ", "Gain", "----" }, { "----", "----", "----", "----" }, {} },
        { 22, { 0, 0.5f, 0.5f, 0, 0.5f }, 0xffbbdbf3, { "Pre", "Decay", "HiDamp", "Gain" }, { "----", "----", "----", "----" }, {} },
    };

    // A type not in the table falls back to the first entry, type 0, with its neutral accent and
    // dashed labels.
    const TypeCase& typeCase (int type)
    {
        for (const auto& c : kTypeCases)
            if (c.type == type)
                return c;
        return kTypeCases[0];
    }

    class UnitPanelTest : public testing_support::GuiTest
    {
    protected:
        juce::AudioProcessorValueTreeState& tree() { return *processor.getValueTreeState(); }
        float param (const juce::String& id) { return testing_support::getParam (processor, id); }
        void setParam (const juce::String& id, float value) { testing_support::setParam (processor, id, value); }

        // Unit 1 of a band at the size its band gives it, still loading as when the editor opens.
        std::unique_ptr<UnitPanel> openUnit (int band = 0)
        {
            // Unit index 0 is unit 1, the one whose controls bind to the band's unit1 parameters.
            auto unit = std::make_unique<UnitPanel> (tree(), band, 0);
            unit->setSize (275, 176);
            // The host gives the unit a parent, which the knobs' value popups need.
            host.addAndMakeVisible (*unit);
            return unit;
        }

        // The same after its load has ended.
        std::unique_ptr<UnitPanel> openLoadedUnit (int band = 0)
        {
            auto unit = openUnit (band);
            // The end-of-loading timer is fired by calling the callback directly instead of
            // waiting for it.
            unit->timerCallback (UnitPanel::endLoadingTimer);
            return unit;
        }

        // As the selector's menu does it: the selector changes itself and reports it later.
        void chooseType (UnitPanel& unit, int band, int type)
        {
            // The item index equals the type number. The selector reports its change later, so the
            // parameter is polled until it holds the type. A failed ASSERT returns only from this
            // helper, not from the calling test.
            unit.getTypeSelector().setSelectedItemIndex (type);
            ASSERT_TRUE (testing_support::pumpUntil ([&] { return param (unitParam (band, "fxtype")) == (float) type; }));
        }

        // Reads the current value of every resettable base of the band's unit 1.
        UnitValues unitValues (int band)
        {
            UnitValues values;
            for (const auto& base : resettableBases())
                values[base] = param (unitParam (band, base));
            return values;
        }

        // Each entry is written to its band's parameter through the test support.
        void setUnitValues (int band, const UnitValues& values)
        {
            for (const auto& [base, value] : values)
                setParam (unitParam (band, base), value);
        }

        void expectValues (int band, const UnitValues& expected, const juce::String& context)
        {
            // All values are read, but only the bases named in `expected` are compared.
            const auto actual = unitValues (band);
            for (const auto& [base, value] : expected)
                EXPECT_EQ (actual.at (base), value) << context << ": " << base;
        }

        // Checks the accent on the panel, on each toggle's on-colour, on each knob track and on
        // the mix track, together with every knob name and toggle text.
        void expectLabels (UnitPanel& unit, const TypeCase& c, const juce::String& context)
        {
            EXPECT_EQ (unit.getAccentColour(), juce::Colour (c.accent)) << context;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ (unit.getKnobPanel (k).getKnob().getName(), c.knobs[k]) << context << " knob " << k;
                EXPECT_EQ (unit.getToggle (k).getButtonText(), c.toggles[k]) << context << " toggle " << k;
                EXPECT_EQ (unit.getToggle (k).findColour (juce::TextButton::buttonOnColourId), juce::Colour (c.accent)) << context;
                EXPECT_EQ (unit.getKnobPanel (k).getKnob().findColour (juce::Slider::trackColourId), juce::Colour (c.accent))
                    << context;
                // The popup state is checked only when a display exists, since a popup places
                // itself on one.
                if (testing_support::hasDisplay())
                {
                    EXPECT_EQ (testing_support::showsValuePopupOnPress (unit.getKnobPanel (k).getKnob()), c.popups[k])
                        << context << " popup of knob " << k;
                }
            }
            EXPECT_EQ (unit.getMix().getSlider().findColour (juce::Slider::trackColourId), juce::Colour (c.accent)) << context;
        }

        mbfx::shell::PluginProcessor processor;
        juce::Component host; // the unit's parent, as its list is in the editor
    };

    using Rect = juce::Rectangle<int>;
}

TEST_F (UnitPanelTest, LaysOutAnOpenUnit)
{
    host.setSize (400, 400);
    auto unit = openUnit();
    const auto& layout = unit->getLayout();

    // The title-row buttons are 22 pixels square, 4 pixels from the top, and the type selector
    // sits between the menu button and R.
    EXPECT_EQ (unit->getPowerButton().getBounds(), Rect (37, 4, 22, 22));
    EXPECT_EQ (unit->getRandomButton().getBounds(), Rect (185, 4, 22, 22));
    EXPECT_EQ (unit->getClearButton().getBounds(), Rect (210, 4, 22, 22));
    EXPECT_EQ (unit->getMenuButton().getBounds(), Rect (62, 5, 16, 20));
    EXPECT_EQ (unit->getTypeSelector().getBounds(), Rect (82, 5, 101, 20));
    EXPECT_EQ (layout.title, Rect (60, 1, 124, 26));

    // The knob columns start every 55 pixels from x 4, and each toggle is 4 pixels in from its
    // column.
    const int knobX[] = { 4, 59, 114, 169 }, toggleX[] = { 8, 63, 118, 173 };
    for (int k = 0; k < 4; ++k)
    {
        // Each column is 53 x 115, the size the knob panel test checks as the unit panel's column.
        EXPECT_EQ (unit->getKnobPanel (k).getBounds(), Rect (knobX[k], 33, 53, 115)) << k;
        EXPECT_EQ (unit->getToggle (k).getBounds(), Rect (toggleX[k], 146, 45, 21)) << k;
    }
    // The mix takes the right edge from y 33 down to y 168.
    EXPECT_EQ (unit->getMix().getBounds(), Rect (223, 33, 45, 135));
    // The open layout gives the collapse arrow no bounds.
    EXPECT_TRUE (unit->collapseArrow.getBounds().isEmpty());
}

TEST_F (UnitPanelTest, LaysOutTheTitleRowOverTheWholeCollapsedUnit)
{
    host.setSize (400, 400);
    auto unit = openUnit();
    // The unit is widened to 300 first, so the knob and mix bounds saved below come from a full
    // layout at that width.
    unit->setSize (300, 176);
    const auto knobPanel = unit->getKnobPanel (2).getBounds();
    const auto mix = unit->getMix().getBounds();

    // The arrow is set silently, and the resize that follows is what lays out the collapsed state.
    unit->collapseArrow.setToggleState (true, juce::dontSendNotification);
    unit->setSize (300, 50);

    // Title row from the whole panel: r = 12, so 36 .. 264 wide and 26 high from y 12.
    EXPECT_EQ (unit->getPowerButton().getBounds(), Rect (36, 12, 26, 26));
    EXPECT_EQ (unit->getRandomButton().getBounds(), Rect (207, 12, 26, 26));
    EXPECT_EQ (unit->getClearButton().getBounds(), Rect (237, 12, 26, 26));
    EXPECT_EQ (unit->getMenuButton().getBounds(), Rect (66, 13, 18, 24));
    EXPECT_EQ (unit->getTypeSelector().getBounds(), Rect (89, 13, 116, 24));
    EXPECT_EQ (unit->getLayout().title, Rect (63, 12, 143, 26));

    // The knobs and the mix are not laid out again.
    EXPECT_EQ (unit->getKnobPanel (2).getBounds(), knobPanel);
    EXPECT_EQ (unit->getMix().getBounds(), mix);
}

TEST_F (UnitPanelTest, SetsUpItsControls)
{
    auto unit = openUnit();

    auto& power = unit->getPowerButton();
    EXPECT_EQ (power.getButtonText(), "Power");
    EXPECT_TRUE (power.getClickingTogglesState());
    EXPECT_EQ (power.getTooltip(), "Fx Unit On/Off :  if turn off this fx this fx process will be bypassed");
    EXPECT_EQ (power.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff282826));
    EXPECT_EQ (power.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff373736));
    EXPECT_EQ (power.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff585856));
    EXPECT_EQ (power.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdddddd));

    for (int k = 0; k < 4; ++k)
    {
        auto& toggle = unit->getToggle (k);
        EXPECT_TRUE (toggle.getClickingTogglesState()) << k;
        EXPECT_EQ (toggle.getTooltip(), "FX Button  :  ") << k;
        EXPECT_EQ (toggle.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff474744)) << k;
        EXPECT_EQ (toggle.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffa5a5a5)) << k;
        EXPECT_EQ (toggle.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff202020)) << k;
    }

    EXPECT_EQ (unit->getRandomButton().getButtonText(), "R");
    EXPECT_EQ (unit->getRandomButton().getTooltip(), "Randomize :  randomize fx param values");
    EXPECT_EQ (unit->getClearButton().getButtonText(), "C");
    EXPECT_EQ (unit->getClearButton().getTooltip(), "Initialize :  initialize fx param values");
    // Unlike the power button and the toggles, the clear button does not stay down when clicked.
    EXPECT_FALSE (unit->getClearButton().getClickingTogglesState());
    EXPECT_EQ (unit->getClearButton().findColour (juce::TextButton::textColourOnId), juce::Colour (0xffeeeeee));
    EXPECT_EQ (unit->getMenuButton().getButtonText(), "Menu");
    EXPECT_EQ (unit->getMenuButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff272726));
    EXPECT_TRUE (unit->collapseArrow.getClickingTogglesState());
    EXPECT_EQ (unit->collapseArrow.getTooltip(), "Panel Minimize/Maximize Button :  minimizes/maxmizes the fx panel");

    auto& selector = unit->getTypeSelector();
    EXPECT_EQ (selector.getName(), "FX Type");
    EXPECT_EQ (selector.getTooltip(), "FX Type  :  selects fx type");
    EXPECT_FALSE (selector.isTextEditable());
    EXPECT_EQ (selector.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff272726));
    EXPECT_EQ (selector.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xff606060));

    // The effect-type menu's colours, on the shared look of the selector.
    auto& look = selector.getLookAndFeel();
    // The popup-menu colours are set on the selector's look-and-feel, not on the selector itself.
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff248984));
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff489c98));

    EXPECT_TRUE (unit->isOpaque());
}

TEST_F (UnitPanelTest, TheSelectorHoldsTheTwentyThreeTypesInTheirGroups)
{
    auto unit = openUnit();
    auto& selector = unit->getTypeSelector();
    // This is an ASSERT so that the loops below never index past the items.
    ASSERT_EQ (selector.getNumItems(), 23);

    const char* const names[] = { "------------", "Simple Delay", "PingPong Delay", "Reverse Delay", "M-Tap Delay", "Haas",
                                  "SVF", "HP/LP", "Formant", "Comb", "Chorus", "Flanger", "Phaser", "Tremolo/Pan",
                                  "Pitch Shifter", "Freq Shifter", "Lofi", "Overdrive", "Clipper", "Compressor", "Gate",
                                  "EnvShaper", "Reverb" };
    for (int t = 0; t < 23; ++t)
    {
        // Each item ID is one more than its index, so index t stands for type t.
        EXPECT_EQ (selector.getItemId (t), t + 1) << t;
        EXPECT_EQ (selector.getItemText (t), names[t]) << t;
    }

    juce::StringArray top;
    // Only the menu's top level is read: one entry outside any group, then one submenu per group.
    for (juce::PopupMenu::MenuItemIterator it (*selector.getRootMenu()); it.next();)
        top.add (it.getItem().text);
    EXPECT_EQ (top.joinIntoString ("|"), "------------|Delay|Filter|ModFx|Shifter|Nonlinear|Dynamics|Reverb");

    // Every stored type shows as its own item.
    for (int t = 0; t < 23; ++t)
    {
        // Writing the parameter directly, without the selector, must still move the selection.
        setParam ("low_unit1_fxtype", (float) t);
        EXPECT_EQ (selector.getSelectedItemIndex(), t);
        EXPECT_EQ (selector.getText(), names[t]);
    }
}

TEST_F (UnitPanelTest, OpeningNeverResetsAUnit)
{
    UnitValues stored = editedValues();
    stored["knob1"] = 0.8f;
    stored["knob2"] = 0.3f;
    // Type 1 is set before the values, so the unit opens on a type whose defaults differ from
    // them.
    setParam ("low_unit1_fxtype", 1.0f);
    setUnitValues (0, stored);

    auto unit = openUnit();
    // While loading, the panel shows stored values and has reset nothing.
    EXPECT_TRUE (unit->isLoading());
    expectValues (0, stored, "built");
    expectLabels (*unit, typeCase (1), "built");
    // editedValues turns every button on, so toggles 1 and 2 start on and switch knobs 1 and 2 to
    // note values.
    EXPECT_TRUE (unit->getKnobPanel (0).getKnob().isTempoSync()) << "toggle 1 is on";
    EXPECT_TRUE (unit->getKnobPanel (1).getKnob().isTempoSync()) << "toggle 2 is on";

    unit->timerCallback (UnitPanel::endLoadingTimer);
    EXPECT_FALSE (unit->isLoading());
    // Any queued work from ending the load runs here before the values are checked again.
    testing_support::pumpMessages (5);
    expectValues (0, stored, "after timer 0");
}

TEST_F (UnitPanelTest, AUserTypeChangeResetsTheUnitToTheTypesDefaults)
{
    for (const auto& c : kTypeCases)
    {
        const auto context = "type " + juce::String (c.type);
        // Type 3 is not in the table, so each case's chosen type differs from the one the unit
        // opened with.
        setParam ("low_unit1_fxtype", 3.0f);
        setUnitValues (0, editedValues());
        // The unit has finished loading, so the choice counts as the user's.
        auto unit = openLoadedUnit();

        chooseType (*unit, 0, c.type);
        // Every value the change touches is compared, not only the labels.
        expectValues (0, resetValues (c.defaults), context);
        expectLabels (*unit, c, context);

        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FALSE (unit->getToggle (k).getToggleState()) << context;
            // resetValues clears every source, so no slot shows a source afterwards.
            EXPECT_FALSE (unit->getKnobPanel (k).getSlot (0).hasSource()) << context;
        }
        // Toggle 1 was on in editedValues, and its knob left tempo sync with it.
        EXPECT_FALSE (unit->getKnobPanel (0).getKnob().isTempoSync()) << context << ": toggle 1 went off";
    }
}

TEST_F (UnitPanelTest, WhileLoadingAChosenTypeOnlyRelabels)
{
    setParam ("low_unit1_fxtype", 3.0f);
    setUnitValues (0, editedValues());
    // The load timer has not fired, so the unit is still loading.
    auto unit = openUnit();

    chooseType (*unit, 0, 22);
    // After the choice the unit shows type 22's labels but keeps the old values.
    expectValues (0, editedValues(), "loading");
    expectLabels (*unit, typeCase (22), "loading");
}

TEST_F (UnitPanelTest, UndoTakesBackTheTypeAndItsResetAsOneStep)
{
    auto edited = editedValues();
    setParam ("mid_unit1_fxtype", 1.0f);
    setUnitValues (1, edited);
    auto unit = openLoadedUnit (1);

    // The processor's undo manager records changes made to the tree.
    auto& history = processor.undoManager;
    tree().copyState(); // writes pending parameter changes into the tree
    // The history is cleared after the flush, so the setup's writes are not undoable steps.
    history.clearUndoHistory();

    chooseType (*unit, 1, 6);
    // Flushes the type change and its reset into the tree before checking for an undo step.
    tree().copyState();
    ASSERT_TRUE (history.canUndo());

    // One undo brings back both the old type and every edited value.
    history.undo();
    EXPECT_EQ (param ("mid_unit1_fxtype"), 1.0f);
    expectValues (1, edited, "undone");
    expectLabels (*unit, typeCase (1), "undone");
    EXPECT_FALSE (history.canUndo()) << "the type change and its reset are one step";

    // One redo brings back both the new type and its reset.
    history.redo();
    EXPECT_EQ (param ("mid_unit1_fxtype"), 6.0f);
    expectValues (1, resetValues (typeCase (6).defaults), "redone");
    expectLabels (*unit, typeCase (6), "redone");
}

TEST_F (UnitPanelTest, TypesThatComeWithTheirValuesKeepThem)
{
    // A state with a filter and its own values, as a host or a preset brings it.
    const auto loaded = testing_support::stateTextAfter ([] (mbfx::shell::PluginProcessor& p) {
        // The writes go to the processor given to the lambda, and the state text after them
        // becomes the chunk below. The values differ from type 6's defaults and from editedValues.
        testing_support::setParam (p, "high_unit1_fxtype", 6.0f);
        testing_support::setParam (p, "high_unit1_knob1", 0.11f);
        testing_support::setParam (p, "high_unit1_knob2", 0.22f);
        testing_support::setParam (p, "high_unit1_button3", 1.0f);
        testing_support::setParam (p, "high_unit1_modsrc31", 5.0f);
        testing_support::setParam (p, "high_unit1_moddep31", 0.66f);
        testing_support::setParam (p, "high_unit1_slider", 0.33f);
    });
    juce::MemoryBlock chunk;
    // The state text is turned into the binary chunk that setStateInformation takes.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (loaded), chunk);

    const std::pair<const char*, float> expected[] = {
        { "knob1", 0.11f },
        { "knob2", 0.22f },
        { "button3", 1.0f },
        { "modsrc31", 5.0f },
        { "moddep31", 0.66f },
        { "slider", 0.33f },
    };

    // The same state is loaded once on the message thread and once from another thread.
    for (const bool fromHostThread : { false, true })
    {
        const juce::String context = fromHostThread ? "from the host's thread" : "on the message thread";
        // Each round opens on type 1 with edited values, so the loaded type is a change of type.
        setParam ("high_unit1_fxtype", 1.0f);
        setUnitValues (2, editedValues());
        auto unit = openLoadedUnit (2);

        if (fromHostThread)
        {
            // The thread is joined at once, so the load has finished before any messages are
            // pumped.
            std::thread hostThread ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
            hostThread.join();
        }
        else
        {
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }

        // The new type reaches the selector through the message loop, so the test waits for it.
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return unit->getTypeSelector().getSelectedItemIndex() == 6; })) << context;
        // Extra pumping gives any queued reset a chance to run before the loaded values are
        // checked.
        testing_support::pumpMessages (20);
        for (const auto& [base, value] : expected)
            EXPECT_FLOAT_EQ (param (unitParam (2, base)), value) << context << ": " << base;
        expectLabels (*unit, typeCase (6), context);
    }

    // Any other change of the type parameter, such as the host's automation, relabels only.
    auto unit = openLoadedUnit (2);
    setUnitValues (2, editedValues());
    // Written to the parameter directly, as automation would, not through the selector.
    setParam ("high_unit1_fxtype", 13.0f);
    testing_support::pumpMessages (5);
    expectValues (2, editedValues(), "host change");
    expectLabels (*unit, typeCase (13), "host change");
}

TEST_F (UnitPanelTest, InitialiseRecentresOnlyAssignedDepthsAndKeepsSourcesAndToggles)
{
    setParam ("low_unit1_fxtype", 1.0f);
    auto values = editedValues();
    // All sources are cleared and all depths set to 0.8. Then two slots get a source, so only
    // their depths count as assigned.
    for (auto& [base, value] : values)
        if (base.startsWith ("modsrc"))
            value = 0.0f;
        else if (base.startsWith ("moddep"))
            value = 0.8f;
    values["modsrc21"] = 1.0f;
    values["moddep21"] = 0.9f;
    values["modsrc52"] = 5.0f;
    values["moddep52"] = 0.2f;
    values["knob3"] = 0.1f;
    setUnitValues (0, values);
    auto unit = openLoadedUnit();

    // The button's click handler is called directly.
    unit->getClearButton().onClick();

    // Expected: knobs and mix at type 1's defaults, the two assigned depths at 0.5, and every
    // other value unchanged, including toggles, sources and the unassigned depths at 0.8.
    auto expected = values;
    for (int k = 0; k < 4; ++k)
        expected["knob" + juce::String (k + 1)] = typeCase (1).defaults[k];
    expected["slider"] = typeCase (1).defaults[4];
    expected["moddep21"] = 0.5f;
    expected["moddep52"] = 0.5f;
    expectValues (0, expected, "C");
}

TEST_F (UnitPanelTest, RandomiseDrawsKnobsAndAssignedDepthsOnly)
{
    setParam ("low_unit1_fxtype", 12.0f);
    auto values = editedValues();
    for (auto& [base, value] : values)
        if (base.startsWith ("modsrc"))
            value = 0.0f;
    // Only slot 1 of knob 1 and slot 2 of knob 4 get a source, so only moddep11 and moddep42 count
    // as assigned.
    values["modsrc11"] = 1.0f;
    values["modsrc42"] = 5.0f;
    setUnitValues (0, values);
    auto unit = openLoadedUnit();

    // The button is pressed twice so the knob values of the two presses can be compared.
    unit->getRandomButton().onClick();
    const auto first = unitValues (0);
    unit->getRandomButton().onClick();
    const auto second = unitValues (0);

    bool knobsDiffer = false;
    for (const auto& [base, value] : second)
    {
        // The knobs and the two assigned depths are the drawn values, each in [0, 1).
        const bool drawn = base.startsWith ("knob") || base == "moddep11" || base == "moddep42";
        if (drawn)
        {
            EXPECT_GE (value, 0.0f) << base;
            EXPECT_LT (value, 1.0f) << base;
            knobsDiffer = knobsDiffer || (base.startsWith ("knob") && value != first.at (base));
        }
        else
        {
            EXPECT_EQ (value, values.at (base)) << base << " is not drawn (the mix, unassigned depths, sources, toggles)";
        }
    }
    EXPECT_TRUE (knobsDiffer) << "two presses give different knob values";
}

TEST_F (UnitPanelTest, PowerOffDisablesKnobsTogglesAndMixOnly)
{
    auto unit = openLoadedUnit();
    // Checks that the knob columns, toggles and mix follow the power state, while the selector, R,
    // C, Menu and Power stay enabled in every state.
    const auto expectEnabled = [&unit] (bool controls, const char* context) {
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (unit->getKnobPanel (k).isEnabled(), controls) << context;
            EXPECT_EQ (unit->getToggle (k).isEnabled(), controls) << context;
        }
        EXPECT_EQ (unit->getMix().isEnabled(), controls) << context;
        for (auto* always : std::initializer_list<juce::Component*> { &unit->getTypeSelector(), &unit->getRandomButton(),
                                                                      &unit->getClearButton(), &unit->getMenuButton(),
                                                                      &unit->getPowerButton() })
            EXPECT_TRUE (always->isEnabled()) << context;
    };

    expectEnabled (true, "on");
    // The power button writes its state to the unit's on/off parameter.
    unit->getPowerButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (param ("low_unit1_onoff"), 0.0f);
    expectEnabled (false, "switched off");

    // Changes to the parameter also reach the enabled states.
    setParam ("low_unit1_onoff", 1.0f);
    expectEnabled (true, "on from the parameter");
    setParam ("low_unit1_onoff", 0.0f);
    expectEnabled (false, "off from the parameter");

    // A unit opened switched off starts disabled.
    auto other = openLoadedUnit();
    // The parameter is still 0 from above when this unit opens.
    EXPECT_FALSE (other->getMix().isEnabled());
}

TEST_F (UnitPanelTest, EveryControlOfEachBandsUnitWritesItsOwnParameter)
{
    for (int band = 0; band < 3; ++band)
    {
        auto unit = openLoadedUnit (band);
        const auto id = [band] (const char* base) { return unitParam (band, base); };

        chooseType (*unit, band, 4);
        EXPECT_EQ (param (id ("fxtype")), 4.0f);

        unit->getPowerButton().setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (param (id ("onoff")), 0.0f);
        // Power is switched back on so the controls written below are enabled.
        unit->getPowerButton().setToggleState (true, juce::sendNotificationSync);

        for (int k = 0; k < 4; ++k)
        {
            const auto n = juce::String (k + 1);
            unit->getToggle (k).setToggleState (true, juce::sendNotificationSync);
            EXPECT_EQ (param (unitParam (band, "button" + n)), 1.0f) << band << " toggle " << k;

            auto& panel = unit->getKnobPanel (k);
            // Knob k writes 0.125 x (k + 1), giving 0.125, 0.25, 0.375 and 0.5. Each of these is
            // exact in float, so EXPECT_EQ can compare.
            panel.getKnob().setValue (0.125 * (k + 1), juce::sendNotificationSync);
            EXPECT_EQ (param (unitParam (band, "knob" + n)), 0.125f * (float) (k + 1)) << band << " knob " << k;

            for (int s = 0; s < 2; ++s)
            {
                const auto lane = n + juce::String (s + 1);
                // Slot 1 of each knob gets source 1 and depth 0.25, and slot 2 gets source 5 and
                // depth 0.75.
                panel.getSlot (s).setSource (s == 0 ? 1.0 : 5.0);
                panel.getSlot (s).setDepth (0.25 + 0.5 * s);
                EXPECT_EQ (param (unitParam (band, "modsrc" + lane)), s == 0 ? 1.0f : 5.0f) << band << " " << lane;
                EXPECT_EQ (param (unitParam (band, "moddep" + lane)), 0.25f + 0.5f * (float) s) << band << " " << lane;
            }
        }

        unit->getMix().getSlider().setValue (0.375, juce::sendNotificationSync);
        EXPECT_EQ (param (id ("slider")), 0.375f);
        for (int s = 0; s < 2; ++s)
        {
            // The mix's slots write lane 5, modsrc51 and modsrc52.
            unit->getMix().getSlot (s).setSource (5.0);
            EXPECT_EQ (param (unitParam (band, "modsrc5" + juce::String (s + 1))), 5.0f) << band;
        }
    }

    // Unit 2 has no parameters: its controls write nothing, and it shows type 0's labels.
    juce::Array<float> before;
    // A snapshot of every parameter is taken before the unbound unit is touched.
    for (auto* p : processor.getParameters())
        before.add (p->getValue());

    // Unit index 1 has no parameters to bind.
    UnitPanel unbound (tree(), 0, 1);
    unbound.setSize (275, 176);
    expectLabels (unbound, typeCase (0), "no parameters");
    unbound.getKnobPanel (0).getKnob().setValue (0.9, juce::sendNotificationSync);
    unbound.getToggle (1).setToggleState (true, juce::sendNotificationSync);
    unbound.getMix().getSlider().setValue (3.0, juce::sendNotificationSync);
    unbound.getKnobPanel (2).getSlot (1).setSource (1.0);

    // Any write from the unbound controls would show as a value different from the snapshot;
    // parameterIds names the parameter on failure.
    for (int i = 0; i < processor.getParameters().size(); ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), before[i]) << processor.parameterIds[i];
}

TEST_F (UnitPanelTest, TogglesOneAndTwoSwitchTheirKnobsToNoteValues)
{
    // Type 2 has Sync on toggles 1 and 2.
    setParam ("low_unit1_fxtype", 2.0f);
    auto unit = openLoadedUnit();
    auto& pong = unit->getKnobPanel (1).getKnob();
    // Without tempo sync, the middle value of the second knob reads in milliseconds.
    EXPECT_EQ (pong.getTextFromValue (0.5), "173.2 ms");

    unit->getToggle (1).setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (pong.isTempoSync());
    EXPECT_EQ (pong.getTextFromValue (0.5), "1/8T");
    EXPECT_FALSE (unit->getKnobPanel (0).getKnob().isTempoSync());

    // The parameter switches it as well; toggles 3 and 4 change only their own parameter.
    setParam ("low_unit1_button1", 1.0f);
    EXPECT_TRUE (unit->getKnobPanel (0).getKnob().isTempoSync());
    setParam ("low_unit1_button2", 0.0f);
    EXPECT_FALSE (pong.isTempoSync());

    // The snapshot holds toggles 1 and 2 as the parameter writes above left them.
    const auto before = unitValues (0);
    unit->getToggle (2).setToggleState (true, juce::sendNotificationSync);
    unit->getToggle (3).setToggleState (true, juce::sendNotificationSync);
    auto after = unitValues (0);
    EXPECT_EQ (after["button3"], 1.0f);
    EXPECT_EQ (after["button4"], 1.0f);
    // The two toggled entries are put back to their old values, so the comparison shows that
    // nothing else changed.
    after["button3"] = before.at ("button3");
    after["button4"] = before.at ("button4");
    EXPECT_EQ (after, before);
    EXPECT_FALSE (unit->getKnobPanel (2).getKnob().isTempoSync());
    EXPECT_FALSE (unit->getKnobPanel (3).getKnob().isTempoSync());
}

TEST_F (UnitPanelTest, TypesOutsideTheTableGetTheNeutralAccent)
{
    auto unit = openUnit();
    // Negative and past-the-end types get the same accent as type 0.
    for (const int type : { -1, 0, 23, 100 })
        EXPECT_EQ (unit->accentForType (type), juce::Colour (0xff707070)) << type;

    // Each pair gives a type and its group's accent. Types 1 and 5 are both in the Delay group and
    // share one accent.
    const std::pair<int, juce::uint32> groups[] = { { 1, 0xff3cb37a }, { 5, 0xff3cb37a }, { 6, 0xff1781c7 }, { 10, 0xffee7800 }, { 14, 0xfff09199 }, { 17, 0xffffdc00 }, { 21, 0xffea5550 }, { 22, 0xffbbdbf3 } };
    for (const auto& [type, accent] : groups)
        EXPECT_EQ (unit->accentForType (type), juce::Colour (accent)) << type;
}

TEST_F (UnitPanelTest, TakesOnlyOtherUnitsOfItsBandDroppedOnIt)
{
    // The band panel provides the list that a drop reorders.
    auto band = std::make_unique<BandPanel> (0, tree(), processor.getMeter (2), processor.getMeter (3), "0_1_2_3_4", "0", 0.0, false);
    band->setSize (287, 292);
    auto* list = band->getUnitList();
    auto* unit = list->getUnitPanel (0);

    // The unit is low1. Other units of band 0 up to low5 are accepted, while itself, low6, units
    // of another band, other names and empty text are not.
    const std::pair<const char*, bool> cases[] = {
        { "low1", false },
        { "low2", true },
        { "low5", true },
        { "low6", false },
        { "mid1", false },
        { "mid2", false },
        { "lfo1", false },
        { "", false },
    };
    for (const auto& [description, accepted] : cases)
        EXPECT_EQ (unit->isInterestedInDragSource ({ juce::var (description), nullptr, {} }), accepted) << description;

    const juce::DragAndDropTarget::SourceDetails third { juce::var ("low3"), nullptr, {} };
    // Entering and leaving the unit switch its drag-over state on and off.
    unit->itemDragEnter (third);
    EXPECT_TRUE (unit->isDragOver());
    unit->itemDragExit (third);
    EXPECT_FALSE (unit->isDragOver());

    // The dropped unit takes this unit's slot.
    unit->itemDragEnter (third);
    // Dropping low3 (unit 2) on low1 (index 0) gives 2_0_1_3_4, and the drop clears the drag-over
    // state.
    unit->itemDropped (third);
    EXPECT_FALSE (unit->isDragOver());
    EXPECT_EQ (list->getOrder(), (UnitOrder { 2, 0, 1, 3, 4 }));
}

TEST_F (UnitPanelTest, PaintsItsFrameHeaderAndTitle)
{
    auto unit = openUnit();
    // The snapshot paints the whole unit at its base size, still loading.
    const auto image = unit->createComponentSnapshot (unit->getLocalBounds());

    // Each probe gives one pixel and the colour expected there.
    const struct
    {
        int x, y;
        juce::uint32 colour;
        const char* where;
    } probes[] = {
        { 0, 88, 0xff1a1a19, "outside the frame" },
        { 10, 10, 0xff373736, "header" },
        { 61, 4, 0xff272726, "title fill, under the frame's outline" },
        { 58, 100, 0xff494948, "frame between two knob columns" },
    };
    for (const auto& p : probes)
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (p.colour)) << p.where;
}

namespace
{
    // Uses the editor fixture, whose processor and editor members the test below sets up and
    // opens.
    class UnitPanelEditorTest : public testing_support::EditorTest
    {
    };
}

TEST_F (UnitPanelEditorTest, OpeningTheEditorAndItsRestoreKeepTheStoredValues)
{
    // The processor is prepared first, so the values below are stored before any editor exists.
    processor = testing_support::makePrepared();
    testing_support::setParam (*processor, "low_unit1_fxtype", 1.0f);
    testing_support::setParam (*processor, "low_unit1_knob1", 0.8f);
    testing_support::setParam (*processor, "low_unit1_knob2", 0.3f);
    testing_support::setParam (*processor, "mid_unit1_fxtype", 19.0f);
    testing_support::setParam (*processor, "mid_unit1_knob1", 0.25f);

    // Opening the editor builds its unit panels from the stored values.
    openEditor();
    // The editor's restore is fired by calling its timer callback directly.
    editor->timerCallback (PluginEditor::restoreTimer);
    testing_support::pumpMessages (5);

    // The values set before opening survive both the opening and the restore.
    EXPECT_FLOAT_EQ (testing_support::getParam (*processor, "low_unit1_knob1"), 0.8f);
    EXPECT_FLOAT_EQ (testing_support::getParam (*processor, "low_unit1_knob2"), 0.3f);
    EXPECT_FLOAT_EQ (testing_support::getParam (*processor, "mid_unit1_knob1"), 0.25f);

    auto* low = editor->getMainPanel()->getBandPanel (0)->getUnitList()->getUnitPanel (0);
    // By now the low unit has left its loading state and shows type 1's knob names.
    EXPECT_FALSE (low->isLoading());
    const char* const labels[] = { "Time", "L-R Offst", "FBK", "Cutoff" };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (low->getKnobPanel (k).getKnob().getName(), labels[k]);
    // The mid band's type 19 gives toggle 1 the text listed for that type in the table.
    EXPECT_EQ (editor->getMainPanel()->getBandPanel (1)->getUnitList()->getUnitPanel (0)->getToggle (0).getButtonText(),
               "4/1/8/1");
}
