#include "EditorTestSupport.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"

#include "gui/panels/editor/MainPanel.h"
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

        // The editor's window as the X server knows it (on a bare server, a child of the root).
        void* editorWindow() const
        {
            auto* peer = editor->getPeer();
            return peer != nullptr ? peer->getNativeHandle() : nullptr;
        }

        // Brings the pointer over a component: the framework sees it there, and the X server has
        // the editor's window under it. A motion sent before the window was mapped is lost, so it
        // is sent again; a window of another test on the display may lie over ours, which is then
        // raised again.
        bool hover (juce::Component& c)
        {
            const auto centre = c.getScreenBounds().getCentre();
            int jiggle = 0;
            return pumpUntil ([&] { return c.isMouseOver() && pointer.isOverWindow (editorWindow()); },
                              [&] {
                                  if (! pointer.isOverWindow (editorWindow()))
                                      editor->toFront (false);
                                  pointer.moveTo (centre + juce::Point<int> (jiggle++ % 2, 0));
                              });
        }

        // Presses the pointer on a component and holds it; true once the component has the press.
        // A window of another test that maps over ours takes a press made there, while the
        // framework still takes the pointer to be over the component (a window covered under the
        // pointer hears only that the pointer left it where it was): such a press is released and
        // made again, a bounded number of times. One made with our window under the pointer must
        // reach the component.
        bool pressOn (juce::Component& c)
        {
            for (int attempt = 0; attempt < kPressAttempts; ++attempt)
            {
                if (! hover (c))
                    return false;
                pointer.press();
                if (pointer.isOverWindow (editorWindow()))
                    return pumpUntil ([&c] { return c.isMouseButtonDown(); });
                pointer.release();
                testing_support::pumpMessages (5);
            }
            return false;
        }

        // Opens the editor in a window at the screen's top left; false (with the reason in
        // skipReason) when the display cannot run these tests.
        bool showEditorOnScreen()
        {
            if (! testing_support::hasDisplay())
                return skip ("needs an X display");
            if (! pointer.isAvailable())
                return skip ("needs the X server's XTEST extension and libxtst6");

            openEditor();
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);

            const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            if (display == nullptr || ! display->totalArea.contains (editor->getScreenBounds()))
            {
                editor->removeFromDesktop();
                return skip ("the screen is smaller than the editor (test.sh runs a 1920 x 1080 display)");
            }
            return true;
        }

        // Presses on start, drags to the slot's depth knob and drops there; true once the slot
        // has taken a source.
        bool dragOntoSlot (juce::Component& start, ModSlotKnob& slot, MainPanel& main, const juce::String& description)
        {
            auto& depthKnob = slot.getDepthKnob();
            if (! pressOn (start))
                return false;

            const auto from = start.getScreenBounds().getCentre();
            const auto target = depthKnob.getScreenBounds().getCentre();
            glide (from, target);
            EXPECT_TRUE (pumpUntil ([&] { return main.isDragAndDropActive(); })) << "the drag runs through the main panel";
            EXPECT_EQ (main.getCurrentDragDescription().toString(), description);

            // Over the slot: highlighted while the accepted item hovers.
            int jiggle = 0;
            EXPECT_TRUE (pumpUntil ([&] { return depthKnob.findColour (juce::Slider::textBoxBackgroundColourId) == juce::Colour (0xffaaaaaa); },
                                    [&] { pointer.moveTo (target + juce::Point<int> (jiggle++ % 2, 0)); }));

            pointer.release();
            const bool dropped = pumpUntil ([&] { return slot.getSource() != 0.0; });
            EXPECT_TRUE (pumpUntil ([&] { return ! main.isDragAndDropActive(); }));
            return dropped;
        }

        bool skip (const char* reason)
        {
            skipReason = reason;
            return false;
        }

        // Presses that other windows took before one reaches ours: far beyond what windows of
        // tests sharing the display take.
        static constexpr int kPressAttempts = 20;

        testing_support::ScreenPointer pointer;
        juce::String skipReason;
    };

    const juce::Colour kLfo { 0xff00a3a7 };      // scheme colour 15
    const juce::Colour kEnvelope { 0xffe62f8b }; // scheme colour 16
}

TEST_F (ModSlotDragScreenTest, DraggingTheLfoHandleOntoAKnobSlotAssignsLfoOne)
{
    if (! showEditorOnScreen())
        GTEST_SKIP() << skipReason;
    auto& main = *editor->getMainPanel();

    // The section's own "lfo1" handle, dragging through the main panel.
    auto& handle = *main.getModulationPanel().getDragHandle (0);
    ASSERT_EQ (handle.getDescription(), "lfo1");
    ASSERT_FALSE (handle.getScreenBounds().isEmpty());

    auto* unit = main.getBandPanel (0)->getUnitList()->getUnitPanel (0);
    auto& slot = unit->getKnobPanel (0).getSlot (0);
    auto& depthKnob = slot.getDepthKnob();
    ASSERT_FALSE (depthKnob.getScreenBounds().isEmpty());
    ASSERT_EQ (slot.getSource(), 0.0);

    // Over the handle it shows its colour at full brightness.
    ASSERT_TRUE (hover (handle)) << "the pointer never reached the handle";
    EXPECT_EQ (handle.createComponentSnapshot (handle.getLocalBounds()).getPixelAt (1, 1), kLfo);

    ASSERT_TRUE (dragOntoSlot (handle, slot, main, "lfo1")) << "the drop never reached the slot";
    EXPECT_EQ (slot.getSource(), 1.0);
    EXPECT_EQ (depthKnob.getTextValueSuffix(), "L1");
    EXPECT_EQ (depthKnob.findColour (juce::Slider::trackColourId), kLfo);
    EXPECT_EQ (depthKnob.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0xff303030));
    EXPECT_EQ (testing_support::getParam (*processor, "low_unit1_modsrc11"), 1.0f);
    EXPECT_EQ (testing_support::getParam (*processor, "low_unit1_moddep11"), 0.5f) << "a drop leaves the depth";

    // Dragging the depth knob up sets a depth, without any value popup (its suffix holds the tag).
    const auto target = depthKnob.getScreenBounds().getCentre();
    ASSERT_TRUE (pressOn (depthKnob)) << "the press never reached the depth knob";
    glide (target, target - juce::Point<int> (0, 20), 4);
    EXPECT_TRUE (pumpUntil ([&] { return slot.getDepth() > 0.5; }));
    EXPECT_EQ (depthKnob.getCurrentPopupDisplay(), nullptr);
    pointer.release();
    EXPECT_TRUE (pumpUntil ([&] { return ! depthKnob.isMouseButtonDown(); }));

    EXPECT_GT (testing_support::getParam (*processor, "low_unit1_moddep11"), 0.5f);
    EXPECT_EQ (slot.getSource(), 1.0);

    editor->removeFromDesktop();
}

// Envelope follower 1 from its handle and from its "E1" selector button, which passes the drag
// to handle 4: either way the slot gets source 5 and shows "E1".
TEST_F (ModSlotDragScreenTest, DraggingEnvelopeOneFromItsHandleOrItsSelectorAssignsIt)
{
    if (! showEditorOnScreen())
        GTEST_SKIP() << skipReason;
    auto& main = *editor->getMainPanel();
    auto& section = main.getModulationPanel();
    auto* unit = main.getBandPanel (1)->getUnitList()->getUnitPanel (0);

    struct Case
    {
        juce::Component* start;
        int knob;
        const char* sourceId;
    };
    const Case cases[] = {
        { section.getDragHandle (ModulationPanel::envelope1), 1, "mid_unit1_modsrc21" },
        { &section.getSelectorButton (ModulationPanel::envelope1), 2, "mid_unit1_modsrc31" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start->getName() + " " + juce::String (c.knob));
        ASSERT_FALSE (c.start->getScreenBounds().isEmpty());
        auto& slot = unit->getKnobPanel (c.knob).getSlot (0);
        ASSERT_EQ (slot.getSource(), 0.0);

        ASSERT_TRUE (dragOntoSlot (*c.start, slot, main, "env1")) << "the drop never reached the slot";
        EXPECT_EQ (slot.getSource(), 5.0);
        EXPECT_EQ (slot.getDepthKnob().getTextValueSuffix(), "E1");
        EXPECT_EQ (slot.getDepthKnob().findColour (juce::Slider::trackColourId), kEnvelope);
        EXPECT_EQ (testing_support::getParam (*processor, c.sourceId), 5.0f);
    }

    editor->removeFromDesktop();
}
