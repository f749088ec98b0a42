/*
 * Tests the modulation drag handle and the selector buttons that forward drags to it. DragHandle
 * paints its source colour darkened, with an arrow icon fitted into its area, keeps a snapshot at
 * 0.8 opacity as its drag image, and starts a drag only inside a DragAndDropContainer.
 * ModSelectorButton maps its selector index and the pointer position to a handle index. It
 * forwards a drag to the handle that its DragHandleOwner parent returns for that index, but only
 * once more than 10 ms have passed since the press. HandleSection plays that owner with counting
 * handles, so each case can check which handle, if any, received the drag.
 */
#include "GuiTestSupport.h"
#include "MouseEvents.h"

#include "gui/toolkit/DragHandle.h"
#include "gui/toolkit/ModSelectorButton.h"

using namespace mbfx::gui;

namespace
{
    class DragHandleTest : public testing_support::GuiTest
    {
    };

    const juce::Colour kLfoColour { 0xff00a3a7 };  // scheme colour 15
    const juce::Colour kLfoIdle { 0xff007d80 };    // each of red, green, blue / 1.3, truncated
    const juce::Colour kHandleBody { 0xff4b4b48 }; // scheme colour 1

    // One description for each handle index from 0 to 9; HandleSection reads them by index, so it
    // can hold at most ten handles.
    const char* const kHandleDescriptions[] = { "lfo1", "lfo2", "lfo3", "lfo4", "env1",
                                                "env2", "macro1", "macro2", "macro3", "macro4" };

    // Counts the drags a selector button forwards to it instead of starting one.
    struct CountingHandle : DragHandle
    {
        using DragHandle::DragHandle;
        // Counts instead of calling the base, so no real drag starts during a test.
        void mouseDrag (const juce::MouseEvent&) override { ++drags; }
        int drags = 0;
    };

    // Stands in for the modulation section: its handles in their order, the selector buttons inside.
    struct HandleSection : juce::Component, DragHandleOwner
    {
        // Handle i gets the i-th description and the shared LFO colour.
        explicit HandleSection (int numHandles)
        {
            for (int i = 0; i < numHandles; ++i)
                handles.add (new CountingHandle (kHandleDescriptions[i], kLfoColour));
        }

        int getNumDragHandles() const override { return handles.size(); }
        // OwnedArray returns nullptr for an index out of range or a cleared slot, which the tests
        // with missing handles rely on.
        DragHandle* getDragHandle (int index) override { return handles[index]; }

        int totalDrags() const
        {
            int n = 0;
            // Skips slots that have been set to nullptr.
            for (auto* h : handles)
                n += h != nullptr ? h->drags : 0;
            return n;
        }

        juce::OwnedArray<CountingHandle> handles;
    };

    juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
}

TEST_F (DragHandleTest, PaintsItsSourceColourDarkenedWithTheArrowInTheBodyColour)
{
    DragHandle handle ("lfo1", kLfoColour);
    handle.setSize (40, 30);

    EXPECT_EQ (handle.getDescription(), "lfo1");
    EXPECT_EQ (handle.getTooltip(), "Drag&Drop Item  :  you can drag&drop this to mod depth knob for modulation assign");

    // The arrow keeps its square proportions, centred: 30 x 30 from x = 5.
    const auto iconBounds = handle.getIcon().getBounds();
    EXPECT_NEAR (iconBounds.getX(), 5.0f, 1.0e-3f);
    EXPECT_NEAR (iconBounds.getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (iconBounds.getWidth(), 30.0f, 1.0e-3f);
    EXPECT_NEAR (iconBounds.getHeight(), 30.0f, 1.0e-3f);

    const auto image = handle.createComponentSnapshot (handle.getLocalBounds());
    // The darkened source colour fills everything outside the arrow, even inside the icon's box,
    // while the arrow's centre and heads take the handle body colour.
    const struct
    {
        int x, y;
        juce::Colour colour;
        const char* where;
    } probes[] = {
        { 1, 1, kLfoIdle, "corner of the handle" },
        { 38, 28, kLfoIdle, "opposite corner" },
        { 8, 3, kLfoIdle, "inside the icon's box, between two arms" },
        { 20, 15, kHandleBody, "centre of the arrow" },
        { 20, 2, kHandleBody, "upper arrow head" },
        { 32, 15, kHandleBody, "right arrow head" },
    };

    for (const auto& p : probes)
        EXPECT_EQ (pixel (image, p.x, p.y), p.colour) << p.where;
}

TEST_F (DragHandleTest, DragImageIsTheHandleAtItsLastResizeAtEightyPercentOpacity)
{
    DragHandle neverSized ("env1", kLfoColour);
    // No snapshot exists before the first resize.
    EXPECT_FALSE (neverSized.getDragImage().isValid());

    // The modulation section makes its handles opaque: the snapshot then has no alpha channel.
    DragHandle handle ("lfo1", kLfoColour);
    handle.setOpaque (true);
    handle.setSize (40, 30);

    const auto& image = handle.getDragImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    // The image has alpha although the handle is opaque, and every pixel carries the 0.8 opacity,
    // corner and arrow alike.
    EXPECT_TRUE (image.hasAlphaChannel());

    const auto corner = pixel (image, 1, 1);
    EXPECT_EQ (corner.getAlpha(), 204); // 255 x 0.8
    EXPECT_NEAR (corner.getRed(), kLfoIdle.getRed(), 1);
    EXPECT_NEAR (corner.getGreen(), kLfoIdle.getGreen(), 1);
    EXPECT_NEAR (corner.getBlue(), kLfoIdle.getBlue(), 1);
    EXPECT_EQ (pixel (image, 20, 15).getAlpha(), 204);

    // An empty size keeps the last image; the next area makes a new one.
    handle.setSize (0, 0);
    EXPECT_EQ (handle.getDragImage().getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    EXPECT_TRUE (handle.getIcon().isEmpty()) << "no icon fitted into an empty area";

    // A new non-empty size replaces the snapshot with one of that size.
    handle.setSize (20, 10);
    EXPECT_EQ (handle.getDragImage().getBounds(), juce::Rectangle<int> (0, 0, 20, 10));
}

TEST_F (DragHandleTest, HandleWithoutContainerOrAreaStartsNoDrag)
{
    // No container above it (its own does not count), and no area at all.
    DragHandle loose ("lfo1", kLfoColour);
    loose.setSize (20, 20);
    // A drag at (5, 5) inside a 20 x 20 handle with no container above it.
    loose.mouseDrag (testing_support::mouseEventOn (loose, { 5.0f, 5.0f }));
    EXPECT_FALSE (loose.isDragAndDropActive());

    struct Container : juce::Component, juce::DragAndDropContainer
    {
    } container;
    DragHandle empty ("env1", kLfoColour);
    container.addAndMakeVisible (empty);
    // A zero-size handle under a container: still no drag, and no snapshot is made.
    empty.mouseDrag (testing_support::mouseEventOn (empty, { 0.0f, 0.0f }));
    EXPECT_FALSE (container.isDragAndDropActive());
    EXPECT_FALSE (empty.getDragImage().isValid());
}

TEST_F (DragHandleTest, MacroButtonPicksTheHandleByTheQuarterUnderThePointer)
{
    const struct
    {
        int selector, x, width, handle;
    } cases[] = {
        // Buttons 0..5 forward to the handle of their own index wherever the pointer is.
        { 0, 10, 80, 0 },
        { 3, 70, 80, 3 },
        { 4, 0, 80, 4 },
        { 5, 79, 80, 5 },
        // Quarter bounds 20, 40, 60 of a button 80 wide.
        { 6, -4, 80, 6 },
        { 6, 0, 80, 6 },
        { 6, 19, 80, 6 },
        { 6, 20, 80, 7 },
        { 6, 39, 80, 7 },
        { 6, 40, 80, 8 },
        { 6, 59, 80, 8 },
        { 6, 60, 80, 9 },
        { 6, 79, 80, 9 },
        { 6, 120, 80, 9 },
        // Bounds truncated to whole pixels: 2, 5 and 7 for a width of 10.
        { 6, 1, 10, 6 },
        { 6, 2, 10, 7 },
        { 6, 4, 10, 7 },
        { 6, 5, 10, 8 },
        { 6, 6, 10, 8 },
        { 6, 7, 10, 9 },
    };

    // Selector 6 splits its width into quarters at width x k / 4, truncated, and maps them to
    // handles 6 to 9; positions left of 0 give 6 and those past the width give 9.
    for (const auto& c : cases)
        EXPECT_EQ (ModSelectorButton::handleIndexFor (c.selector, c.x, c.width), c.handle)
            << "selector " << c.selector << " x " << c.x << " width " << c.width;
}

TEST_F (DragHandleTest, SelectorButtonForwardsOnlyDragsThatComeMoreThanTenMillisecondsAfterThePress)
{
    HandleSection section (10);
    section.setSize (600, 100);

    // Seven buttons side by side, 80 pixels wide each, inside the section, with selector index
    // equal to position.
    ModSelectorButton buttons[7];
    for (int i = 0; i < 7; ++i)
    {
        section.addAndMakeVisible (buttons[i]);
        buttons[i].setSelectorIndex (i);
        buttons[i].setBounds (i * 80, 0, 80, 20);
    }

    const juce::Time down (5000);
    // Only gaps above 10 ms are forwarded: 10 ms is not, 11 is, and a negative gap never is;
    // selector 6 at x 10, 30, 50 and 70 hits quarters 0 to 3, and so handles 6 to 9.
    const struct
    {
        int button, pressMs, x, handle; // handle -1: nothing forwarded
    } cases[] = {
        { 0, 0, 10, -1 }, { 0, 5, 10, -1 }, { 0, 10, 10, -1 }, { 0, 11, 10, 0 }, { 0, 400, 10, 0 }, { 2, 11, 40, 2 }, { 4, 12, 40, 4 }, { 5, 50, 40, 5 }, { 6, 10, 70, -1 }, { 6, 11, 10, 6 }, { 6, 11, 30, 7 }, { 6, 11, 50, 8 }, { 6, 11, 70, 9 }, { 1, -20, 10, -1 }, // an event before its press
    };

    for (const auto& c : cases)
    {
        // Counters are reset so that each case sees only its own forward.
        for (auto* h : section.handles)
            h->drags = 0;

        auto& button = buttons[c.button];
        // The event carries both the press time and its own time, 5000 ms plus pressMs; the button
        // compares the two.
        button.mouseDrag (testing_support::mouseEventOn (button, { (float) c.x, 5.0f }, juce::ModifierKeys::leftButtonModifier,
                                                         down, down + juce::RelativeTime::milliseconds (c.pressMs)));

        EXPECT_EQ (section.totalDrags(), c.handle < 0 ? 0 : 1) << "button " << c.button << " after " << c.pressMs << " ms";
        if (c.handle >= 0)
        {
            EXPECT_EQ (section.handles[c.handle]->drags, 1) << "button " << c.button << " x " << c.x;
        }
    }

    // A press without a time is no press.
    buttons[0].mouseDrag (testing_support::mouseEventOn (buttons[0], { 10.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier,
                                                         juce::Time (0), juce::Time (500)));
    // A press time of 0 counts as no press, even though the event comes 500 ms after it.
    EXPECT_EQ (section.handles[0]->drags, 0);
}

TEST_F (DragHandleTest, SelectorButtonWithoutItsHandleForwardsNothing)
{
    const juce::Time down (5000), later = down + juce::RelativeTime::milliseconds (50);

    // Outside any section.
    ModSelectorButton loose;
    // With no section to ask for a handle, the drag must simply do nothing.
    loose.setSelectorIndex (6);
    loose.setSize (80, 20);
    loose.mouseDrag (testing_support::mouseEventOn (loose, { 70.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, down, later));

    // A section with fewer handles than the index, and one whose handle is missing.
    HandleSection shortSection (6);
    // Slot 2 is emptied, so selector 2 gets nullptr; selector 6 at x = 10 asks for handle 6,
    // beyond the six the section holds.
    shortSection.handles.set (2, nullptr);
    ModSelectorButton macro, third;
    macro.setSelectorIndex (6);
    third.setSelectorIndex (2);
    for (auto* b : { &macro, &third })
    {
        shortSection.addAndMakeVisible (b);
        b->setSize (80, 20);
        b->mouseDrag (testing_support::mouseEventOn (*b, { 10.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, down, later));
    }
    // No counting handle may have received a drag.
    EXPECT_EQ (shortSection.totalDrags(), 0);
}
