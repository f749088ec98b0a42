/*
 * Tests the scrollbar and combo box looks by painting them into images and reading pixels. The
 * scrollbar test covers the thumb colour for each pointer state, where the thumb sits, that
 * orientation makes no difference, and the sizes below which nothing is drawn. The combo box tests
 * cover the label bounds and font derived from the box size, and the arrow alpha when the box or
 * its parent is disabled.
 */
#include "GuiTestSupport.h"
#include "LookPainting.h"

#include "gui/toolkit/ScrollbarAndComboBoxLooks.h"

using namespace mbfx::gui;
using namespace testing_support;

namespace
{
    class ScrollbarAndComboBoxLooksTest : public GuiTest
    {
    protected:
        juce::SharedResourcePointer<ScrollbarLook> scrollbarLook;
        juce::SharedResourcePointer<ComboBoxLook> comboBoxLook;
    };
}

TEST_F (ScrollbarAndComboBoxLooksTest, ScrollbarDrawsOnlyItsThumb)
{
    EXPECT_EQ (scrollbarLook->getDefaultScrollbarWidth(), 8);

    const auto thumb = juce::Colour (0xff909090);
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&*scrollbarLook);
    bar.setSize (8, 80);
    bar.setColour (juce::ScrollBar::thumbColourId, thumb);

    // Paints an 8 x 80 image with the given track width, thumb span and flags; the height passed
    // is always 80.
    const auto paintBar = [&] (int width, int thumbStart, int thumbSize, bool vertical, bool over, bool down) {
        return paint (8, 80, [&] (juce::Graphics& g) {
            scrollbarLook->drawScrollbar (g, bar, 0, 0, width, 80, vertical, thumbStart, thumbSize, over, down);
        });
    };

    // Brightened while the pointer is over it or holds it, darkened otherwise.
    const struct
    {
        bool over, down;
        juce::Colour colour;
    } cases[] = {
        { false, false, thumb.darker (0.95f) },
        { true, false, thumb.brighter (0.5f) },
        { false, true, thumb.brighter (0.5f) },
    };

    for (const auto& c : cases)
    {
        // The thumb starts at 20 and is 30 long, in a track 8 wide.
        const auto image = paintBar (8, 20, 30, true, c.over, c.down);

        // The thumb (1, 21, 5, 28); the track is left to the parent.
        EXPECT_EQ (image.getPixelAt (3, 35), c.colour);
        EXPECT_EQ (image.getPixelAt (0, 35).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (7, 35).getAlpha(), 0);
        // Rows 19 and 51 lie outside the thumb's rows 21 to 48.
        EXPECT_EQ (image.getPixelAt (3, 19).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (3, 51).getAlpha(), 0);

        // Along the vertical axis whatever the flag says.
        EXPECT_EQ (countDifferences (image, paintBar (8, 20, 30, false, c.over, c.down)), 0);
    }

    const auto empty = juce::Colours::transparentBlack;
    // The limits: a 2 pixel thumb or a 3 pixel track draws nothing, while a 4 pixel track with a 3
    // pixel thumb draws something.
    EXPECT_EQ (countPixelsUnlike (paintBar (8, 20, 2, true, false, false), { 0, 0, 8, 80 }, empty), 0);
    EXPECT_EQ (countPixelsUnlike (paintBar (3, 20, 30, true, false, false), { 0, 0, 8, 80 }, empty), 0);
    EXPECT_GT (countPixelsUnlike (paintBar (4, 20, 3, true, false, false), { 0, 0, 8, 80 }, empty), 0);

    bar.setLookAndFeel (nullptr);
}

TEST_F (ScrollbarAndComboBoxLooksTest, ComboBoxTextLeavesAQuarterForTheArrows)
{
    juce::ComboBox box;
    box.setLookAndFeel (&*comboBoxLook);

    const struct
    {
        int w, h;
        int labelWidth;
        float points;
    } cases[] = {
        // Text from x = 2, w - round(0.25 w) wide; font of round(0.67 h) points.
        { 160, 40, 120, 27.0f },
        { 110, 20, 82, 13.0f },
        { 101, 17, 76, 11.0f },
    };

    for (const auto& c : cases)
    {
        // For 110 x 20, round (27.5) = 28 leaves 82 pixels of text, and 0.67 x 20 = 13.4 rounds to
        // 13 points.
        box.setSize (c.w, c.h);

        juce::Label* label = nullptr;

        // The label is found among the box's children; if there were several, the last one would
        // be used.
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                label = l;

        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (2, 0, c.labelWidth, c.h)) << c.w;

        const auto font = label->getFont();
        EXPECT_EQ (font.getTypefaceName(), "Medium");
        EXPECT_TRUE (font.isBold());
        EXPECT_NEAR (font.getHeightInPoints(), c.points, 1.0e-3f) << c.w;
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (label->getMinimumHorizontalScale(), 0.1f);
    }

    box.setLookAndFeel (nullptr);
}

TEST_F (ScrollbarAndComboBoxLooksTest, ComboBoxArrowsFadeWhenDisabled)
{
    const auto background = juce::Colour (0xff272726);
    const auto arrows = juce::Colour (0xffffffff);

    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setLookAndFeel (&*comboBoxLook);
    box.setSize (160, 40);
    box.setColour (juce::ComboBox::backgroundColourId, background);
    box.setColour (juce::ComboBox::arrowColourId, arrows);

    // The arrow area the framework passes: right of the text, 38 pixels wide.
    const auto paintBox = [&] {
        // The arrow area starts at x 122 and is 38 wide, so it reaches the right edge at 160; its
        // centre column is 141.
        return paint (160, 40, [&] (juce::Graphics& g) { comboBoxLook->drawComboBox (g, 160, 40, false, 122, 0, 38, 40, box); });
    };

    const struct
    {
        bool boxEnabled, parentEnabled;
        float alpha;
    } cases[] = { { true, true, 0.6f }, { false, true, 0.3f }, { true, false, 0.3f } };

    for (const auto& c : cases)
    {
        box.setEnabled (c.boxEnabled);
        parent.setEnabled (c.parentEnabled);
        const auto image = paintBox();
        // Expected arrow colour is white at the case's alpha over the background: 0.6 when
        // enabled, 0.3 when either the box or its parent is disabled.
        const auto arrowColour = background.overlaidWith (arrows.withAlpha (c.alpha));

        // Inside the up and the down triangle, between them, and no outline.
        EXPECT_TRUE (nearColour (image.getPixelAt (141, 16), arrowColour, 2)) << image.getPixelAt (141, 16).toDisplayString (true);
        EXPECT_TRUE (nearColour (image.getPixelAt (141, 24), arrowColour, 2));
        // Row 20, midway down the box, lies in the gap between the two triangles.
        EXPECT_EQ (image.getPixelAt (141, 20), background);
        // The corners show plain background, so no outline is drawn.
        EXPECT_EQ (image.getPixelAt (0, 0), background);
        EXPECT_EQ (image.getPixelAt (159, 39), background);
    }

    // Detaches the look before the box is destroyed.
    box.setLookAndFeel (nullptr);
}
