#include "EditorTestSupport.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"

#include "gui/panels/MainPanel.h"
#include "gui/toolkit/DragHandle.h"

using namespace mbfx::gui;

namespace
{
    // The editor in a window of its own on the virtual display, worked with the X server's pointer.
    class ModSlotDragScreenTest : public testing_support::EditorTest
    {
    protected:
        // Runs the message loop (where the pointer's events arrive) until done() holds, calling
        // turn() between rounds.
        static bool pumpUntil (const std::function<bool()>& done, const std::function<void()>& turn = {})
        {
            return testing_support::waitUntil (done, [&turn] {
                if (turn)
                    turn();
                testing_support::pumpMessages (5);
            });
        }

        // Moves the pointer in steps, letting the framework see each one.
        void glide (juce::Point<int> from, juce::Point<int> to, int steps = 12)
        {
            for (int i = 1; i <= steps; ++i)
            {
                pointer.moveTo (from + (to - from) * i / steps);
                testing_support::pumpMessages (5);
            }
        }

        // Brings the pointer over a component; a motion sent before the window was mapped is
        // lost, so it is sent again until the framework sees the pointer there.
        bool hover (juce::Component& c)
        {
            const auto centre = c.getScreenBounds().getCentre();
            int jiggle = 0;
            return pumpUntil ([&c] { return c.isMouseOver(); },
                              [&] { pointer.moveTo (centre + juce::Point<int> (jiggle++ % 2, 0)); });
        }

        testing_support::ScreenPointer pointer;
    };

    const juce::Colour kLfo { 0xff00a3a7 }; // scheme colour 15
}

TEST_F (ModSlotDragScreenTest, DraggingTheLfoHandleOntoAKnobSlotAssignsLfoOne)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    if (! pointer.isAvailable())
        GTEST_SKIP() << "needs the X server's XTEST extension and libxtst6";

    openEditor();
    auto& main = *editor->getMainPanel();

    // The modulation section's handles are not built on this base: an "lfo1" handle as the
    // section makes it, inside the section, so that it drags through the main panel.
    DragHandle handle ("lfo1", kLfo);
    handle.setOpaque (true);
    handle.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    main.getModulationPanel().addAndMakeVisible (handle);
    handle.setBounds (10, 10, 24, 24);

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || ! display->totalArea.contains (editor->getScreenBounds()))
    {
        editor->removeFromDesktop();
        GTEST_SKIP() << "the screen is smaller than the editor (test.sh runs a 1920 x 1080 display)";
    }

    auto* unit = main.getBandPanel (0)->getUnitList()->getUnitPanel (0);
    auto& slot = unit->getKnobPanel (0).getSlot (0);
    auto& depthKnob = slot.getDepthKnob();
    ASSERT_FALSE (depthKnob.getScreenBounds().isEmpty());
    ASSERT_EQ (slot.getSource(), 0.0);

    // Over the handle it shows its colour at full brightness.
    ASSERT_TRUE (hover (handle)) << "the pointer never reached the handle";
    EXPECT_EQ (handle.createComponentSnapshot (handle.getLocalBounds()).getPixelAt (1, 1), kLfo);

    pointer.press();
    ASSERT_TRUE (pumpUntil ([&] { return handle.isMouseButtonDown(); }));

    const auto start = handle.getScreenBounds().getCentre();
    const auto target = depthKnob.getScreenBounds().getCentre();
    glide (start, target);
    EXPECT_TRUE (pumpUntil ([&] { return main.isDragAndDropActive(); })) << "the handle drags through the main panel";
    EXPECT_EQ (main.getCurrentDragDescription().toString(), "lfo1");

    // Over the slot: highlighted while the accepted item hovers.
    int jiggle = 0;
    EXPECT_TRUE (pumpUntil ([&] { return depthKnob.findColour (juce::Slider::textBoxBackgroundColourId) == juce::Colour (0xffaaaaaa); },
                            [&] { pointer.moveTo (target + juce::Point<int> (jiggle++ % 2, 0)); }));

    pointer.release();
    ASSERT_TRUE (pumpUntil ([&] { return slot.getSource() == 1.0; })) << "the drop never reached the slot";

    EXPECT_EQ (depthKnob.getTextValueSuffix(), "L1");
    EXPECT_EQ (depthKnob.findColour (juce::Slider::trackColourId), kLfo);
    EXPECT_EQ (depthKnob.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0xff303030));
    EXPECT_EQ (testing_support::getParam (*processor, "low_unit1_modsrc11"), 1.0f);
    EXPECT_EQ (testing_support::getParam (*processor, "low_unit1_moddep11"), 0.5f) << "a drop leaves the depth";
    EXPECT_TRUE (pumpUntil ([&] { return ! main.isDragAndDropActive(); }));

    // Dragging the depth knob up sets a depth, without any value popup (its suffix holds the tag).
    ASSERT_TRUE (hover (depthKnob));
    pointer.press();
    ASSERT_TRUE (pumpUntil ([&] { return depthKnob.isMouseButtonDown(); }));
    glide (target, target - juce::Point<int> (0, 20), 4);
    EXPECT_TRUE (pumpUntil ([&] { return slot.getDepth() > 0.5; }));
    EXPECT_EQ (depthKnob.getCurrentPopupDisplay(), nullptr);
    pointer.release();
    EXPECT_TRUE (pumpUntil ([&] { return ! depthKnob.isMouseButtonDown(); }));

    EXPECT_GT (testing_support::getParam (*processor, "low_unit1_moddep11"), 0.5f);
    EXPECT_EQ (slot.getSource(), 1.0);

    editor->removeFromDesktop();
}
