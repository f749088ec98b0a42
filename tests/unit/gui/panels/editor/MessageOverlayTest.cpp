/*
 * Tests of the message overlay that the editor's About shows. The overlay covers the whole editor
 * and darkens it, draws a centred box with text kept inside a smaller text area, and hides itself
 * on a click. The fixture's helpers count the overlays among the editor's children, check the
 * overlay's place in the z-order, and deliver a synthetic press straight to the overlay's
 * mouseDown. Layout is checked inside an opened editor and on standalone overlays sized by hand,
 * where the box and text area follow the size by truncating fractions.
 */
#include "EditorTestSupport.h"
#include "LookPainting.h"

using namespace mbfx::gui;
using testing_support::EditorTest;

namespace
{
    class MessageOverlayTest : public EditorTest
    {
    protected:
        // Counts every child of the editor that is a MessageOverlay, so a replaced overlay left
        // behind as a second child would show up as 2.
        int countOverlays() const
        {
            int count = 0;
            for (auto* child : editor->getChildren())
                if (dynamic_cast<MessageOverlay*> (child) != nullptr)
                    ++count;
            return count;
        }

        // Above the main panel and the bottom strip; only the framework's corner resizer, kept
        // always on top, may lie above it.
        bool isAboveTheEditorsOwnChildren (MessageOverlay& overlay) const
        {
            // The check fails if any ordinary child has a higher index than the overlay. Children
            // kept always on top are skipped, and the overlay must still sit above the main panel.
            const auto index = editor->getIndexOfChildComponent (&overlay);
            for (auto* child : editor->getChildren())
                if (child != &overlay && ! child->isAlwaysOnTop() && editor->getIndexOfChildComponent (child) > index)
                    return false;
            return index > editor->getIndexOfChildComponent (editor->getMainPanel());
        }

        static void clickAt (MessageOverlay& overlay, juce::Point<int> position)
        {
            // Builds a one-click press at the given point, with the overlay as both the event and
            // the originating component, and hands it to mouseDown directly. No hit test or real
            // pointer is involved.
            const auto p = position.toFloat();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &overlay,
                                      &overlay, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1,
                                      false);
            overlay.mouseDown (e);
        }
    };

    // One overlay size, with the box, text area and font point height the overlay is expected to
    // derive from it.
    struct OverlayLayoutCase
    {
        int w, h;
        juce::Rectangle<int> box, textArea;
        float pointHeight;
    };
}

TEST_F (MessageOverlayTest, AboutCoversTheEditorWithItsBoxInTheMiddle)
{
    openEditor();
    ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 1150, 370));
    EXPECT_EQ (editor->getOverlay(), nullptr);

    editor->showAbout();
    auto* overlay = editor->getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (isAboveTheEditorsOwnChildren (*overlay));

    // Box: 0.26 W and 0.25 H in from the sides; text area: the box less (int)(0.15 x 186) = 27 on
    // every side, then less a tenth of its height at the bottom.
    EXPECT_EQ (overlay->getBox(), juce::Rectangle<int> (299, 92, 552, 186));
    // Worked: the text area is 186 - 54 = 132 high, less (int)(13.2) = 13, giving 119.
    EXPECT_EQ (overlay->getTextArea(), juce::Rectangle<int> (326, 119, 498, 119));
    // In every case in this file the expected point height is 0.16 of the text area height: 119 x
    // 0.16 = 19.04.
    EXPECT_NEAR (overlay->getTextFont().getHeightInPoints(), 19.04f, 1.0e-3f);

    const auto text = overlay->getText();
    EXPECT_TRUE (text.contains ("VU-ZODOVA2_deza")) << text;
    EXPECT_TRUE (text.contains ("ver 1.2.0")) << text;
    EXPECT_TRUE (text.contains ("VI-Razarov")) << text;
    EXPECT_TRUE (text.contains ("SIL Open Font License")) << text;
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 4) << "name, version, maker and the fonts' licence";

    // The editor darkened by black at alpha 0x90, the box in scheme colour 19, the text in
    // scheme colour 20 and all of it inside the text area.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // (1100, 360) lies in the bottom strip, whose background is 0xff262624 in the editor tests; a
    // tolerance of 1 allows for rounding in the blend.
    const auto shaded = juce::Colour (0xff262624).overlaidWith (juce::Colour (0x90000000));
    EXPECT_TRUE (testing_support::nearColour (image.getPixelAt (1100, 360), shaded, 1))
        << image.getPixelAt (1100, 360).toDisplayString (true);
    // Both points lie in the box, 299..851 by 92..278, but outside the text area, so they show the
    // plain box colour.
    EXPECT_EQ (image.getPixelAt (305, 100), juce::Colour (0xff248984));
    EXPECT_EQ (image.getPixelAt (845, 271), juce::Colour (0xff248984));

    const juce::Rectangle<int> textArea (326, 119, 498, 119);
    // A pixel within 8 of white counts as text; the rectangle repeats the text area checked above.
    int white = 0, whiteOutside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (testing_support::nearColour (image.getPixelAt (x, y), juce::Colour (0xffffffff), 8))
                ++(textArea.contains (x, y) ? white : whiteOutside);
    EXPECT_GT (white, 200);
    EXPECT_EQ (whiteOutside, 0);
}

TEST_F (MessageOverlayTest, LayoutFollowsTheEditorSize)
{
    // Cases at 1x, 2x, 0.5x and zero size. The zero case has no font check and paints into a 1 x 1
    // image.
    const OverlayLayoutCase cases[] = {
        { 1150, 370, { 299, 92, 552, 186 }, { 326, 119, 498, 119 }, 19.04f },
        // 2x: e = (int)(0.15 x 370) = 55; the text area loses (int)(26.0) of its 260.
        { 2300, 740, { 598, 185, 1104, 370 }, { 653, 240, 994, 234 }, 37.44f },
        // 0.5x: 0.26 x 575 = 149.5 and 0.25 x 185 = 46.25 truncate; e = (int)(13.95) = 13.
        { 575, 185, { 149, 46, 277, 93 }, { 162, 59, 251, 61 }, 9.76f },
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // A standalone overlay with no editor parent; its box is painted in the first colour
        // given.
        MessageOverlay overlay ("text", juce::Colour (0xff248984), juce::Colour (0xffffffff));
        overlay.setSize (c.w, c.h);
        EXPECT_EQ (overlay.getBox(), c.box);
        EXPECT_EQ (overlay.getTextArea(), c.textArea);
        // No font height is checked for the zero-size case, whose text area is empty.
        if (c.pointHeight > 0.0f)
        {
            EXPECT_NEAR (overlay.getTextFont().getHeightInPoints(), c.pointHeight, 1.0e-3f);
        }

        // The box in its colour, the rest darkened; an empty overlay paints without failing.
        const auto image = testing_support::paint (juce::jmax (c.w, 1), juce::jmax (c.h, 1), [&] (juce::Graphics& g) {
            overlay.paintEntireComponent (g, false);
        });
        if (! c.box.isEmpty())
        {
            EXPECT_EQ (image.getPixelAt (c.box.getX() + 1, c.box.getY() + 1), juce::Colour (0xff248984));
            // One pixel up and left of the box, only the translucent darkening is drawn, since the
            // overlay is painted with nothing beneath it.
            EXPECT_EQ (image.getPixelAt (c.box.getX() - 1, c.box.getY() - 1), juce::Colour (0x90000000));
        }
    }
}

TEST_F (MessageOverlayTest, AboutAgainReplacesTheOverlay)
{
    openEditor();
    editor->showAbout();
    // The SafePointer turns null once the component it refers to is deleted, which the check after
    // the next About relies on.
    juce::Component::SafePointer<MessageOverlay> first (editor->getOverlay());
    // Closing only hides the overlay; the editor keeps holding it until the next About.
    editor->closeOverlay();

    editor->showAbout();
    EXPECT_EQ (first, nullptr) << "the previous overlay is deleted";
    EXPECT_EQ (countOverlays(), 1);
    ASSERT_NE (editor->getOverlay(), nullptr);
    EXPECT_TRUE (editor->getOverlay()->isVisible());
    EXPECT_TRUE (isAboveTheEditorsOwnChildren (*editor->getOverlay()));

    // A second About with no close in between still leaves exactly one overlay.
    editor->showAbout();
    EXPECT_EQ (countOverlays(), 1);
}

TEST_F (MessageOverlayTest, AClickAnywhereOnItHidesIt)
{
    openEditor();

    // Inside the text area, inside the box beside it, and on the darkened editor.
    for (const auto point : { juce::Point<int> (575, 180), juce::Point<int> (305, 100), juce::Point<int> (3, 3),
                              juce::Point<int> (1149, 369) })
    {
        SCOPED_TRACE (point.toString());
        editor->showAbout();
        auto* overlay = editor->getOverlay();
        ASSERT_NE (overlay, nullptr);

        // The press goes straight to the overlay, so all four points, from the text to the far
        // corner, must hide it the same way.
        clickAt (*overlay, point);
        EXPECT_FALSE (overlay->isVisible());
        // A hidden overlay is moved to index 0, behind every sibling.
        EXPECT_EQ (editor->getIndexOfChildComponent (overlay), 0) << "behind its siblings";
        EXPECT_EQ (editor->getOverlay(), overlay) << "kept until the next About";
    }

    // Closing again, or with no overlay at all, changes nothing.
    editor->closeOverlay();
    EXPECT_FALSE (editor->getOverlay()->isVisible());
}

TEST_F (MessageOverlayTest, AClickOutsideAnEditorDoesNothing)
{
    // This overlay is not added to any editor, and the click leaves it visible, so hiding depends
    // on having an editor parent.
    MessageOverlay overlay ("text", juce::Colour (0xff248984), juce::Colour (0xffffffff));
    overlay.setSize (200, 100);
    overlay.setVisible (true);
    clickAt (overlay, { 100, 50 });
    EXPECT_TRUE (overlay.isVisible());
}
