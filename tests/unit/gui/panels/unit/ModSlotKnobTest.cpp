/*
 * Checks ModSlotKnob: its depth knob, how it binds a depth and a source to parameters named after
 * band, unit, knob and slot, its source menu, which drag descriptions it accepts, how it folds
 * stored sources to the ones it can show, and how its depth snaps to the centre. Source numbers
 * decide the depth knob's suffix tag and colour: 0 gives "-", 1 gives "L1" and 5 gives "E1", and
 * expectSourceLook reads both back. Slots are bound with attachToParameters to the fixture
 * processor's value tree, and param reads the processor's side to see what reached it.
 */
#include "GuiTestSupport.h"
#include "MouseEvents.h"
#include "ProcessorFixture.h"

#include "gui/panels/unit/ModSlotKnob.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace mbfx::gui;

namespace
{
    class ModSlotTest : public testing_support::GuiTest
    {
    protected:
        // This is the value tree that attachToParameters binds each slot to.
        juce::AudioProcessorValueTreeState& tree() { return *processor.getValueTreeState(); }
        float param (const juce::String& id) { return testing_support::getParam (processor, id); }

        mbfx::shell::PluginProcessor processor;
    };

    // The tags and scheme colours of the sources.
    const juce::Colour kNoSourceColour { 0xff909090 };    // scheme 14
    const juce::Colour kLfoSourceColour { 0xff00a3a7 };   // scheme 15
    const juce::Colour kEnvSourceColour { 0xffe62f8b };   // scheme 16
    const juce::Colour kMacroSourceColour { 0xfffdede4 }; // scheme 17

    // Checks the tag in the knob's suffix and the source colour in both its track and its text;
    // the context string names the failing case.
    void expectSourceLook (ModSlotKnob& slot, const juce::String& tag, juce::Colour colour, const juce::String& context)
    {
        auto& knob = slot.getDepthKnob();
        EXPECT_EQ (knob.getTextValueSuffix(), tag) << context;
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), colour) << context;
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId), colour) << context;
    }

    // Only the description is filled in; the source component is null and the position is the
    // default, so the slot can decide on the string alone.
    juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& description)
    {
        return { juce::var (description), nullptr, {} };
    }
}

TEST_F (ModSlotTest, SetsUpItsDepthKnobAndKeepsTheSourceOffScreen)
{
    ModSlotKnob slot;
    auto& knob = slot.getDepthKnob();

    EXPECT_EQ (knob.getName(), "Mod");
    EXPECT_EQ (knob.getTooltip(), "Mod Depth  :  sets the mod depth for this parameter");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = knob.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.2986722f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 9.2676983f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff494948));
    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff60605f));
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0xff303030));
    // A slot that has never been attached reads as having no source.
    expectSourceLook (slot, "-", kNoSourceColour, "no source");

    // The source is a value only: the slot's one child is the depth knob.
    EXPECT_EQ (slot.getNumChildComponents(), 1);
    // The source value is a component that is never added as a child, so it never appears on
    // screen.
    EXPECT_EQ (slot.getSourceValue().getParentComponent(), nullptr);

    slot.setSize (30, 30);
    // The depth knob fills the whole slot.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
}

TEST_F (ModSlotTest, BindsDepthAndSourceToTheIdsOfItsKnobAndSlot)
{
    const struct
    {
        // The indices are zero-based, while the IDs use one-based numbers: band 0, unit 0, knob 1,
        // slot 0 gives "low" and "unit1" with digits "21".
        int band, unit, knob, slot;
        const char* depthId;
        const char* sourceId;
    } cases[] = {
        { 0, 0, 1, 0, "low_unit1_moddep21", "low_unit1_modsrc21" },
        { 0, 0, 3, 1, "low_unit1_moddep42", "low_unit1_modsrc42" },
        { 1, 0, 4, 1, "mid_unit1_moddep52", "mid_unit1_modsrc52" }, // knob index 4 is the mix
        { 2, 0, 0, 1, "high_unit1_moddep12", "high_unit1_modsrc12" },
    };

    // The depth steps by 0.1 per case (0.7, 0.8, 0.9, 1.0), so each case writes a value the
    // previous one did not.
    float depth = 0.6f;
    for (const auto& c : cases)
    {
        ModSlotKnob slot;
        slot.attachToParameters (tree(), c.band, c.unit, c.knob, c.slot);
        // A newly bound slot reads the parameters' starting values: depth 0.5 and source 0.
        EXPECT_EQ (slot.getDepth(), 0.5) << c.depthId;
        EXPECT_EQ (slot.getSource(), 0.0) << c.sourceId;

        depth += 0.1f;
        slot.setDepth (depth);
        slot.setSource (5.0);
        EXPECT_FLOAT_EQ (param (c.depthId), depth);
        EXPECT_EQ (param (c.sourceId), 5.0f);
        expectSourceLook (slot, "E1", kEnvSourceColour, c.sourceId);

        // And back: the parameter moves the slot.
        testing_support::setParam (processor, c.sourceId, 1.0f);
        expectSourceLook (slot, "L1", kLfoSourceColour, c.sourceId);
    }

    // Unit 2 has no parameters: both values stay local, with the unbound slider's range 0..10.
    ModSlotKnob unbound;
    // Unit index 1 (the second unit) has no parameters, so this attachment binds nothing.
    unbound.attachToParameters (tree(), 0, 1, 0, 0);
    // A maximum of 10 shows the slider kept its own range instead of taking a parameter's range.
    EXPECT_EQ (unbound.getDepthKnob().getMaximum(), 10.0);
    EXPECT_EQ (unbound.getDepth(), 0.0);
    EXPECT_EQ (unbound.getSource(), 0.0);
    unbound.setSource (1.0);
    EXPECT_EQ (unbound.getSource(), 1.0);
    expectSourceLook (unbound, "L1", kLfoSourceColour, "unbound");
}

TEST_F (ModSlotTest, MenuResultsGiveNoneLfoOneOrEnvelopeFollowerOne)
{
    const auto menu = ModSlotKnob::createSourceMenu();
    juce::StringArray texts;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
        EXPECT_TRUE (it.getItem().isEnabled);
        EXPECT_FALSE (it.getItem().isTicked);
    }
    // Eleven items with IDs 1 to 11; only "LFO 1" (ID 2) and "EnvF 1" (ID 6) name a source.
    EXPECT_EQ (texts.joinIntoString ("|"), "None|LFO 1|----|----|----|EnvF 1|----|----|----|----|----");
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));

    const struct
    {
        int result, source;
        const char* tag;
        juce::Colour colour;
    } cases[] = {
        { 0, 0, "-", kNoSourceColour }, // dismissed
        { 1, 0, "-", kNoSourceColour },
        { 2, 1, "L1", kLfoSourceColour },
        { 3, 0, "-", kNoSourceColour },
        { 4, 0, "-", kNoSourceColour },
        { 5, 0, "-", kNoSourceColour },
        { 6, 5, "E1", kEnvSourceColour },
        { 7, 0, "-", kNoSourceColour },
        { 11, 0, "-", kNoSourceColour },
        { 12, 0, "-", kNoSourceColour },
    };

    ModSlotKnob slot;
    slot.attachToParameters (tree(), 0, 0, 1, 0);
    for (const auto& c : cases)
    {
        // From an assigned slot each time: a "----" item or a dismissed menu clears it.
        slot.setSource (c.result == 6 ? 1.0 : 5.0);
        slot.setDepth (0.25);
        // The result is fed in directly, without showing the menu; 0 stands for a dismissed menu.
        slot.sourceMenuResult (c.result);

        EXPECT_EQ (slot.getSource(), c.source) << "result " << c.result;
        EXPECT_EQ (param ("low_unit1_modsrc21"), (float) c.source) << "result " << c.result;
        expectSourceLook (slot, c.tag, c.colour, "result " + juce::String (c.result));
        EXPECT_EQ (slot.getDepth(), 0.25) << "the menu leaves the depth";
    }
}

TEST_F (ModSlotTest, RightPressOpensTheMenuAndLeavesTheDepth)
{
    // A menu places itself on a display, even inside a component.
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    juce::Component window;
    window.setSize (200, 200);
    ModSlotKnob slot;
    window.addAndMakeVisible (slot);
    slot.setBounds (20, 20, 24, 24);
    // Band 2, knob 2, slot 1 bind to "high_unit1_modsrc32" and "high_unit1_moddep32".
    slot.attachToParameters (tree(), 2, 0, 2, 1);
    slot.setSource (5.0);
    slot.setDepth (0.3);

    auto& knob = slot.getDepthKnob();
    // A synthetic right-button press at (10, 10) inside the knob, sent straight to its mouseDown.
    knob.mouseDown (testing_support::mouseEventOn (knob, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));

    // The menu opens inside the outermost component; dismissing it chooses no source.
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FLOAT_EQ ((float) slot.getDepth(), 0.3f);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The dismissal reaches the slot asynchronously, so the test pumps until the source drops to
    // 0.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return slot.getSource() == 0.0; }));
    EXPECT_EQ (param ("high_unit1_modsrc32"), 0.0f);
    EXPECT_FLOAT_EQ (param ("high_unit1_moddep32"), 0.3f);
}

TEST_F (ModSlotTest, WithTheSlotOpenEveryStoredSourceFoldsToARenderedOne)
{
    const struct
    {
        float stored, folded;
        const char* tag;
        juce::Colour colour;
    } cases[] = {
        { 0, 0, "-", kNoSourceColour },
        { 1, 1, "L1", kLfoSourceColour },
        { 2, 1, "L1", kLfoSourceColour },
        { 3, 1, "L1", kLfoSourceColour },
        { 4, 1, "L1", kLfoSourceColour },
        { 5, 5, "E1", kEnvSourceColour },
        { 6, 5, "E1", kEnvSourceColour },
        { 7, 0, "-", kNoSourceColour },
        { 8, 0, "-", kNoSourceColour },
        { 9, 0, "-", kNoSourceColour },
        { 10, 0, "-", kNoSourceColour },
    };

    const juce::String id = "mid_unit1_modsrc31";
    {
        ModSlotKnob slot;
        slot.attachToParameters (tree(), 1, 0, 2, 0);

        for (const auto& c : cases)
        {
            // From a different source each time, so that every stored value is a change.
            testing_support::setParam (processor, id, c.folded == 5.0f ? 1.0f : 5.0f);
            // Pumping lets any earlier folding finish before the next stored value is written.
            testing_support::pumpMessages (2);

            testing_support::setParam (processor, id, c.stored);
            // The look follows the folded source at once, while the parameter is only rewritten
            // later, so it is waited for.
            expectSourceLook (slot, c.tag, c.colour, "stored " + juce::String (c.stored));
            EXPECT_TRUE (testing_support::pumpUntil ([&] { return param (id) == c.folded; }))
                << c.stored << " ends at " << param (id);
            EXPECT_EQ (slot.getSource(), c.folded);
        }

        // The same for a value a host sets from its own thread.
        std::thread host ([this, &id] { testing_support::setParam (processor, id, 3.0f); });
        host.join();
        EXPECT_TRUE (testing_support::pumpUntil ([&] { return param (id) == 1.0f && slot.getSource() == 1.0; }));
        expectSourceLook (slot, "L1", kLfoSourceColour, "from the host's thread");
    }

    // Without a slot (the editor closed) nothing folds.
    testing_support::setParam (processor, id, 8.0f);
    testing_support::pumpMessages (20);
    EXPECT_EQ (param (id), 8.0f);

    // A slot opened on a stored macro clears it.
    ModSlotKnob reopened;
    // On attachment the slot shows "-" for the stored 8 and then writes 0 back.
    reopened.attachToParameters (tree(), 1, 0, 2, 0);
    expectSourceLook (reopened, "-", kNoSourceColour, "opened on 8");
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return param (id) == 0.0f; }));
}

TEST_F (ModSlotTest, AcceptsOnlyTheLfoOneAndEnvelopeOneHandles)
{
    const struct
    {
        const char* description;
        bool accepted;
        double source;
    } cases[] = {
        { "lfo1", true, 1.0 },
        { "env1", true, 5.0 },
        { "lfo2", false, 0 },
        { "lfo3", false, 0 },
        { "lfo4", false, 0 },
        { "env2", false, 0 },
        { "macro1", false, 0 },
        { "macro2", false, 0 },
        { "macro3", false, 0 },
        { "macro4", false, 0 },
        { "LFO1", false, 0 },
        { "lfo1 ", false, 0 },
        { "lfo", false, 0 },
        { "low1", false, 0 },
        { "", false, 0 },
    };

    // Idle is the knob's normal text-box background, and highlight is the colour shown while an
    // accepted drag hovers over it.
    const juce::Colour idle (0xff303030), highlight (0xffaaaaaa);
    for (const auto& c : cases)
    {
        ModSlotKnob slot;
        // Knob 4, slot 0 bind to "low_unit1_modsrc51" and "low_unit1_moddep51".
        slot.attachToParameters (tree(), 0, 0, 4, 0);
        slot.setSource (0.0);
        slot.setDepth (0.75);
        auto& knob = slot.getDepthKnob();
        const auto details = dragOf (c.description);

        // The match is exact, so a different case, a trailing space or a missing number is
        // rejected.
        EXPECT_EQ (slot.isInterestedInDragSource (details), c.accepted) << c.description;

        slot.itemDragEnter (details);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxBackgroundColourId), c.accepted ? highlight : idle) << c.description;
        slot.itemDragExit (details);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxBackgroundColourId), idle) << c.description;

        slot.itemDragEnter (details);
        // A rejected drop leaves the source at 0, and every drop resets the highlight to idle.
        slot.itemDropped (details);
        EXPECT_EQ (slot.getSource(), c.source) << c.description;
        EXPECT_EQ (param ("low_unit1_modsrc51"), (float) c.source) << c.description;
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxBackgroundColourId), idle) << c.description;
        EXPECT_FLOAT_EQ (param ("low_unit1_moddep51"), 0.75f) << "a drop leaves the depth: " << c.description;
    }
}

TEST_F (ModSlotTest, DepthSnapsToTheCentreOnlyStrictlyInsideItsBounds)
{
    ModSlotKnob slot;
    auto& knob = slot.getDepthKnob();
    // Pairs of attempted and expected values: 0.4951 and 0.5049 snap to 0.5, while 0.495 and 0.505
    // lie on the bounds and stay as they are.
    const std::pair<double, double> cases[] = {
        { 0.503, 0.5 },
        { 0.4951, 0.5 },
        { 0.5049, 0.5 },
        { 0.5, 0.5 },
        { 0.505, 0.505 },
        { 0.495, 0.495 },
        { 0.49, 0.49 },
        { 0.51, 0.51 },
        { 0.0, 0.0 },
        { 1.0, 1.0 },
    };

    for (const auto& [attempted, snapped] : cases)
        EXPECT_EQ (knob.snapValue (attempted, juce::Slider::absoluteDrag), snapped) << attempted;
}

TEST_F (ModSlotTest, ASourceThatIsNoNumberReadsAsNone)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // Through the slot's own operation, bound: nothing but a plain "none" reaches the parameter.
    ModSlotKnob bound;
    bound.attachToParameters (tree(), 0, 0, 0, 1);
    bound.setSource (1.0);
    // NaN is stored as 0, so the parameter never receives NaN.
    bound.setSource (nan);
    EXPECT_EQ (bound.getSource(), 0.0);
    EXPECT_EQ (param ("low_unit1_modsrc12"), 0.0f);
    expectSourceLook (bound, "-", kNoSourceColour, "NaN through setSource");

    // Straight into an unbound slot's value, and out-of-range numbers for the look.
    ModSlotKnob unbound;
    unbound.setSource (5.0);
    // Writing NaN straight into the value skips setSource, yet the look and hasSource still read
    // it as no source.
    unbound.getSourceValue().setValue (nan, juce::sendNotificationSync);
    expectSourceLook (unbound, "-", kNoSourceColour, "NaN in the value");
    EXPECT_FALSE (unbound.hasSource());

    // Numbers outside 0..10 get the "-" tag and colour entry 14, the same as no source.
    for (const int source : { -1, 11, 1000 })
    {
        EXPECT_EQ (ModSlotKnob::tagFor (source), "-") << source;
        EXPECT_EQ (ModSlotKnob::colourEntryFor (source), 14) << source;
    }
    // The static mappings also cover sources the menu and drops never assign, such as 10 giving
    // "M4" and 7 giving entry 17.
    EXPECT_EQ (ModSlotKnob::tagFor (10), "M4");
    EXPECT_EQ (ModSlotKnob::colourEntryFor (7), 17);
    EXPECT_EQ (juce::Colour (0xfffdede4), kMacroSourceColour);
}
