/*
 * Tests the band strip: the BandControlsPanel header, which holds four knobs, three buttons, a
 * lock button and a meter unit, and the BandPanel that places that header above a viewport of unit
 * panels. The fixture owns one processor and six level meters, and each strip borrows the two
 * meters for its band. Parameter bindings are checked through an editor the processor creates,
 * because the main panel attaches strips to their parameters. Lock and view-position tests use a
 * RecordingEditor to see which calls reach the editor's services. The view-position store runs on
 * a timer and a ready flag, so those tests call timerCallback and markReady directly.
 */
#include "GuiTestSupport.h"
#include "PanelTestSupport.h"
#include "ProcessorFixture.h"

#include "gui/panels/strips/BandPanel.h"

using namespace mbfx::gui;
using testing_support::getParam;

namespace
{
    class BandPanelTest : public testing_support::GuiTest
    {
    protected:
        // BandPanel takes the processor's value tree state by reference, so this dereferences the
        // pointer the processor hands out.
        juce::AudioProcessorValueTreeState& tree() { return *processor.getValueTreeState(); }

        std::unique_ptr<BandPanel> makeBand (int band, const juce::String& order = "0_1_2_3_4",
                                             const juce::String& hide = "0_1_1_1_1", bool locked = false)
        {
            // Band b borrows meters 2b and 2b+1, so only bands 0 to 2 stay inside the six-meter
            // array. The default order and hide strings are the ones the layout test's five unit
            // slots are checked against.
            return std::make_unique<BandPanel> (band, tree(), meters[2 * band], meters[2 * band + 1], order, hide, 0.0, locked);
        }

        mbfx::shell::PluginProcessor processor;
        // Two meters per band: band 0 uses 0 and 1, band 1 uses 2 and 3, band 2 uses 4 and 5.
        LevelMeter meters[6];
    };

    // A band panel whose ready delay has passed.
    struct ReadyBandPanel : BandPanel
    {
        using BandPanel::BandPanel;
        using BandPanel::markReady;
    };

    // Indexed by band number, so band 1 builds ids such as "mid_bandctrl_in".
    const char* const prefixes[] = { "low_bandctrl_", "mid_bandctrl_", "high_bandctrl_" };
}

// 276 x 75 is the control rectangle a 287 x 292 band panel gives its strip (see l.control below).
// The knobs start at x 6 and step 56 px, each 52 wide. The buttons start at x 136 and step 33 px,
// each 30 wide.
TEST_F (BandPanelTest, ControlStripLayoutFollowsItsFractions)
{
    BandControlsPanel strip (1, meters[2], meters[3], false);
    strip.setSize (276, 75);
    const auto& l = strip.getLayout();

    // The meter ends at x 234 + 41 = 275, one pixel inside the strip's 276 width.
    EXPECT_EQ (l.meter, juce::Rectangle<int> (234, 10, 41, 64));
    const juce::Rectangle<int> knobs[] = { { 6, 23, 52, 51 }, { 62, 23, 52, 51 }, { 118, 23, 52, 51 }, { 174, 23, 52, 51 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (l.knobs[i], knobs[i]) << "knob " << i;
        EXPECT_EQ (strip.getKnob (i).getBounds(), knobs[i]) << "knob " << i;
    }
    EXPECT_EQ (strip.getTitleLabel().getBounds(), juce::Rectangle<int> (1, 0, 76, 17));
    // The lock button follows the title label: the label ends at 1 + 76 = 77 and the lock starts
    // at x 78.
    EXPECT_EQ (strip.getLockButton().getBounds(), juce::Rectangle<int> (78, 1, 15, 15));
    EXPECT_EQ (strip.getButton (0).getBounds(), juce::Rectangle<int> (136, 0, 30, 17));
    EXPECT_EQ (strip.getButton (1).getBounds(), juce::Rectangle<int> (169, 0, 30, 17));
    EXPECT_EQ (strip.getButton (2).getBounds(), juce::Rectangle<int> (202, 0, 30, 17));
    EXPECT_EQ (strip.getMeterUnit().getBounds(), l.meter);

    // A strip too small for its margins lays out without negative sizes.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (3, 2), juce::Point<int> (40, 9) })
    {
        strip.setSize (size.x, size.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_GE (strip.getLayout().knobs[i].getHeight(), 0);
        for (const auto& slot : strip.getLayout().buttonSlots)
            EXPECT_GE (slot.getWidth(), 0);
    }
}

TEST_F (BandPanelTest, ControlStripSetsUpItsControls)
{
    const char* const titles[] = { "Low Band", "Mid Band", "High Band" };
    for (int band = 0; band < 3; ++band)
    {
        // The fourth argument is the initial lock state. Passing band == 2 checks the lock both
        // off and on.
        BandControlsPanel strip (band, meters[2 * band], meters[2 * band + 1], band == 2);
        EXPECT_EQ (strip.getTitleLabel().getText(), titles[band]);
        EXPECT_EQ (strip.getLockButton().getToggleState(), band == 2);
    }

    BandControlsPanel strip (0, meters[0], meters[1], false);
    const char* const names[] = { "Input", "Width", "Pan", "Output" };
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = strip.getKnob (i);
        EXPECT_EQ (knob.getName(), names[i]);
        // Every knob must be the centre-snapping slider type, not a plain juce::Slider.
        EXPECT_NE (dynamic_cast<PanelBase::CentreSnapSlider*> (&knob), nullptr);
        EXPECT_NE (dynamic_cast<BandKnobLook*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        // Scheme colour 2 (0xff494948) lightened by 0.86956525 and darkened by 0.8333333.
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff60605fu);
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId).getARGB(), 0xff3c3c3cu);
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId).getARGB(), 0xffeeeeeeu);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffddddddu);
    }

    const char* const texts[] = { "M", "S", "B" };
    for (int i = 0; i < 3; ++i)
    {
        auto& button = strip.getButton (i);
        EXPECT_EQ (button.getButtonText(), texts[i]);
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_NE (dynamic_cast<BandButtonLook*> (&button.getLookAndFeel()), nullptr);
        // Scheme colour 1 (0xff4b4b48) darkened by 0.952381.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff474744u);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffeeeeeeu);
    }

    auto& lock = strip.getLockButton();
    EXPECT_TRUE (lock.getClickingTogglesState());
    EXPECT_NE (dynamic_cast<LockButtonLook*> (&lock.getLookAndFeel()), nullptr);
    EXPECT_EQ (lock.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff494948u);

    // The meters' separators and outline: scheme colour 2 darkened by 0.58823526.
    strip.setSize (276, 75);
    // The strip styles the meters it borrows, so the outline colour is read from meters[0] itself.
    // The pixel is at x 0 on the left edge, taken after setSize so the meter has a size.
    const auto meterImage = meters[0].createComponentSnapshot (meters[0].getLocalBounds(), false, 1.0f);
    EXPECT_EQ (meterImage.getPixelAt (0, meters[0].getHeight() / 2).getARGB(), 0xff2a2a2au);
}

// Through the editor's own band panels: the main panel attaches each strip to its band.
TEST_F (BandPanelTest, StripControlsWriteTheirBandParameters)
{
    // The suffix order follows the control indices: knob 1 binds "<prefix>wid" and button 2 binds
    // "<prefix>byp".
    const char* const knobSuffixes[] = { "in", "wid", "pan", "out" };
    const char* const buttonSuffixes[] = { "mute", "solo", "byp" };

    // createEditor returns a raw pointer. The unique_ptr owns it, and the ASSERT stops the test if
    // it is not a PluginEditor.
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    for (int band = 0; band < 3; ++band)
    {
        auto& strip = editor->getMainPanel()->getBandPanel (band)->getControls();
        const juce::String prefix (prefixes[band]);

        std::vector<testing_support::KnobBinding> knobs;
        for (int i = 0; i < BandControlsPanel::numKnobs; ++i)
            knobs.push_back ({ strip.getKnob (i), prefix + knobSuffixes[i] });
        std::vector<testing_support::ButtonBinding> buttons;
        for (int i = 0; i < BandControlsPanel::numButtons; ++i)
            buttons.push_back ({ strip.getButton (i), prefix + buttonSuffixes[i] });

        testing_support::expectBindings (processor, knobs, buttons);
        // Every bound parameter is left at 0.5. The loose strip check at the end relies on
        // "low_bandctrl_in" holding this value.
        for (const auto& row : knobs)
            testing_support::setParam (processor, row.id, 0.5f);

        // The strip has no limiter control: the band's "lim" parameter keeps its value.
        EXPECT_EQ (getParam (processor, prefix + "lim"), 0.0f);
    }

    // A strip the main panel has not attached writes nothing.
    BandControlsPanel loose (0, meters[0], meters[1], false);
    // A synchronous notification would reach any listener before the next line reads the
    // parameter.
    loose.getKnob (0).setValue (0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (getParam (processor, "low_bandctrl_in"), 0.5f);
}

TEST_F (BandPanelTest, LockingMidIsStoredAndKeepsItsStripOnTheNextLoad)
{
    // The host's first state restore also restores the locks; later loads never do.
    auto initial = processor.createStateXml();
    // Loading once here uses up the first restore, so the preset load below is a later load that
    // leaves the locks alone.
    processor.loadStateFromXml (initial.get());

    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& strip = editor->getMainPanel()->getBandPanel (1)->getControls();

    auto& lock = strip.getLockButton();
    lock.setToggleState (true, juce::sendNotificationSync);
    // One field per lock. Band 1's lock sets the second field.
    EXPECT_EQ (processor.getLockStates(), "0_1_0_0");

    // A preset with other strip values for every band.
    auto preset = processor.createStateXml();
    for (auto* prefix : prefixes)
        for (auto* suffix : { "in", "wid", "pan", "out" })
            preset->setAttribute (juce::String (prefix) + suffix, 0.75);

    // The mid strip's knobs move to 0.3 after the preset was taken. The preset holds 0.75 for all
    // three bands, so only a locked strip can keep 0.3.
    for (int knob = 0; knob < BandControlsPanel::numKnobs; ++knob)
        strip.getKnob (knob).setValue (0.3, juce::sendNotificationSync);

    processor.loadStateFromXml (preset.get());
    for (auto* suffix : { "in", "wid", "pan", "out" })
    {
        EXPECT_FLOAT_EQ (getParam (processor, juce::String ("mid_bandctrl_") + suffix), 0.3f) << suffix;
        EXPECT_FLOAT_EQ (getParam (processor, juce::String ("low_bandctrl_") + suffix), 0.75f) << suffix;
        EXPECT_FLOAT_EQ (getParam (processor, juce::String ("high_bandctrl_") + suffix), 0.75f) << suffix;
    }
    // The preset was captured after the lock went on, and the lock string is still unchanged after
    // the load.
    EXPECT_EQ (processor.getLockStates(), "0_1_0_0");

    // Unlocking writes the flag back; the lock changes no control by itself.
    lock.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (processor.getLockStates(), "0_0_0_0");
    // The knob is still at the 0.3 set before the load.
    EXPECT_FLOAT_EQ ((float) strip.getKnob (0).getValue(), 0.3f);
}

TEST_F (BandPanelTest, LockClickOutsideAnEditorWritesNothing)
{
    testing_support::RecordingEditor editor (processor);
    BandControlsPanel strip (2, meters[4], meters[5], false);
    // The strip has no editor parent yet, so the click reaches neither the services nor the
    // processor.
    strip.getLockButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.getLockStates(), "0_0_0_0");

    // Under an editor, the click goes through the editor's services to the processor.
    editor.addAndMakeVisible (strip);
    strip.getLockButton().setToggleState (false, juce::sendNotificationSync);
    // Exactly one record: the earlier click, made outside the editor, was not recorded.
    ASSERT_EQ (editor.services.locks.size(), 1u);
    EXPECT_EQ (editor.services.locks[0].strip, 2);
    EXPECT_FALSE (editor.services.locks[0].locked);
    strip.getLockButton().setToggleState (true, juce::sendNotificationSync);
    // The RecordingEditor also passes the lock to the processor, and strip 2 sets the third field.
    EXPECT_EQ (processor.getLockStates(), "0_0_1_0");
}

TEST_F (BandPanelTest, BandLayoutFollowsItsFractions)
{
    auto band = makeBand (0);
    band->setSize (287, 292);
    const auto& l = band->getLayout();

    EXPECT_NEAR (l.background.getX(), 1.435f, 1e-4f);
    EXPECT_NEAR (l.background.getY(), 2.1525f, 1e-4f);
    EXPECT_NEAR (l.background.getWidth(), 284.13f, 1e-3f);
    EXPECT_NEAR (l.background.getHeight(), 287.695f, 1e-3f);
    // The viewport starts at y 89, below the control strip, which ends at 6 + 75 = 81.
    EXPECT_EQ (l.viewport, juce::Rectangle<int> (5, 89, 277, 194));
    EXPECT_EQ (l.openHeight, 176);
    EXPECT_EQ (l.collapsedHeight, 12);
    EXPECT_EQ (l.control, juce::Rectangle<int> (5, 6, 276, 75));

    EXPECT_EQ (band->getControls().getBounds(), l.control);
    EXPECT_EQ (band->getViewport().getBounds(), l.viewport);

    // The single unit is open and the four missing ones count as open.
    ASSERT_EQ (l.units.size(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (l.units[k], juce::Rectangle<int> (1, 1 + k * (176 + 3), 275, 176)) << "slot " << k;
    auto* list = band->getUnitList();
    // 12 + 5 × 176 = 892 px, far taller than the 194 px viewport. The scrolling test relies on
    // this.
    EXPECT_EQ (list->getHeight(), 12 + 5 * 176);
    EXPECT_EQ (list->getWidth(), 277);
    EXPECT_EQ (list->getPosition(), juce::Point<int> (0, 0)) << "the list sits at the top of the viewport";
    EXPECT_EQ (list->getUnitPanel (0)->getBounds(), juce::Rectangle<int> (1, 1, 275, 176));
    EXPECT_EQ (list->getUnitRectangles(), l.units);
    EXPECT_EQ (band->getViewport().getScrollBarThickness(), 8);
}

TEST_F (BandPanelTest, TheUnitViewportNeverScrolls)
{
    auto band = makeBand (0);
    band->setSize (287, 292);
    auto& viewport = band->getViewport();

    EXPECT_FALSE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_EQ (viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::never);
    EXPECT_NE (dynamic_cast<ScrollbarLook*> (&viewport.getLookAndFeel()), nullptr);
    // bandIndex carries the panel's band number, here 0.
    EXPECT_EQ (viewport.bandIndex, 0);

    // A mouse wheel over the list, taller than the viewport, moves nothing.
    ASSERT_GT (band->getUnitList()->getHeight(), viewport.getHeight());
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewport, &viewport,
                                  juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 0, false);
    juce::MouseWheelDetails wheel { 0.0f, -1.0f, false, false, false };
    // The viewport does not consume the wheel, and its view position stays at the top.
    EXPECT_FALSE (viewport.useMouseWheelMoveIfNeeded (event, wheel));
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST_F (BandPanelTest, StoresTheViewPositionAfterLayoutsAndOnCloseOnceReady)
{
    testing_support::RecordingEditor editor (processor);
    {
        // ReadyBandPanel is built with the same strings as makeBand, but for band 2, so markReady
        // can be called.
        auto band = std::make_unique<ReadyBandPanel> (2, tree(), meters[4], meters[5], "0_1_2_3_4", "0_1_1_1_1", 0.0, false);
        editor.addAndMakeVisible (*band);
        // A freshly built panel is not ready, which is what the closed-early test depends on.
        EXPECT_FALSE (band->isReady());

        // The first layout moves the viewport's scroll range: the store waits 300 ms.
        band->setSize (287, 292);
        EXPECT_TRUE (band->isTimerRunning());
        EXPECT_EQ (band->getTimerInterval(), BandPanel::viewPositionStoreDelayMs);

        // Calling the callback directly stands in for the delay. It stops the timer and records
        // one position for band 2: 0.0, since the list sits at the top.
        band->timerCallback();
        EXPECT_FALSE (band->isTimerRunning());
        ASSERT_EQ (editor.services.viewPositions.size(), 1u);
        EXPECT_EQ (editor.services.viewPositions[0].band, 2);
        EXPECT_EQ (editor.services.viewPositions[0].position, 0.0);

        // Once ready, destroying the panel at the end of this scope stores the position a second
        // time.
        band->markReady();
    }
    ASSERT_EQ (editor.services.viewPositions.size(), 2u) << "closing once ready stores again";
    EXPECT_EQ (editor.services.viewPositions[1].band, 2);
}

TEST_F (BandPanelTest, ABandClosedWithinItsReadyDelayStoresNothing)
{
    testing_support::RecordingEditor editor (processor);
    {
        auto band = makeBand (1);
        editor.addAndMakeVisible (*band);
        // The panel is destroyed at the closing brace while the timer is still pending and before
        // it is ready, so no store reaches the services.
        band->setSize (287, 292);
    }
    EXPECT_TRUE (editor.services.viewPositions.empty());

    // Outside an editor the timer stores nothing either.
    auto band = makeBand (1);
    band->setSize (287, 292);
    // Without an editor parent, even a fired timer leaves the processor's stored position for band
    // 1 at 0.0.
    band->timerCallback();
    EXPECT_EQ (processor.getBandViewPos (1), 0.0);
}

TEST_F (BandPanelTest, AcceptsAnyDragAndIgnoresIt)
{
    auto band = makeBand (0);
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails lfo ("lfo1", &source, { 3, 4 });
    // The drag "lfo1" is accepted, but dropping it leaves the unit list in defaultUnitOrder.
    EXPECT_TRUE (band->isInterestedInDragSource (lfo));
    band->itemDropped (lfo);
    EXPECT_EQ (band->getUnitList()->getOrder(), defaultUnitOrder);
}
