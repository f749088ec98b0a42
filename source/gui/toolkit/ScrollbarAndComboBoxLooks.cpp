/*
 * Draws the scroll bar's thumb and the combo box's body and arrows, and places the combo box's
 * label. Both drawing methods first take a drawing::WidgetClip of the widget and return without
 * drawing when it is empty. Colours come from each widget's own colour ids, and the label's font
 * follows the box height through getComboBoxFont.
 */
#include "gui/toolkit/ScrollbarAndComboBoxLooks.h"

#include "gui/toolkit/LookDrawing.h"

namespace mbfx::gui
{
namespace
{
    constexpr float kArrowAlphaEnabled = 0.6f;
    constexpr float kArrowAlphaDisabled = 0.3f;
    constexpr int kTextLeftPixels = 2;
    constexpr float kArrowAreaPerWidth = 0.25f;
    constexpr float kFontPointsPerHeight = 0.67f;
}

int ScrollbarLook::getDefaultScrollbarWidth()
{
    return defaultWidth;
}

// Only x, width and the thumb's start and size are used. The thumb is inset 1 pixel, 3 narrower
// than the bar and 2 shorter than thumbSize, floored at 0: width 8, x 0, start 10 and size 40 give
// (1, 11, 5, 38).
void ScrollbarLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int,
                                   bool, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                   bool isMouseDown)
{
    const drawing::WidgetClip clip (g, bar);

    if (clip.isEmpty())
        return;

    const auto thumb = bar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (isMouseOver || isMouseDown ? thumb.brighter (0.5f) : thumb.darker (0.95f));

    const juce::Rectangle<float> area ((float) (x + 1), (float) (thumbStartPosition + 1),
                                       (float) juce::jmax (width - 3, 0), (float) juce::jmax (thumbSize - 2, 0));

    if (! area.isEmpty())
        g.fillRoundedRectangle (area, 1.0f);
}

void ComboBoxLook::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW,
                                 int buttonH, juce::ComboBox& box)
{
    const drawing::WidgetClip clip (g, box);

    if (clip.isEmpty())
        return;

    drawing::fillWidget (g, box, box.findColour (juce::ComboBox::backgroundColourId));

    const auto ax = (float) buttonX;
    const auto ay = (float) buttonY;
    const auto aw = (float) buttonW;
    const auto ah = (float) buttonH;

    juce::Path arrows;
    // An up triangle (apex at a quarter of the height, base at 45%) sits over a down one (apex at
    // three quarters, base at 55%), both across the middle third of the width.
    arrows.addTriangle (ax + 0.5f * aw, ay + 0.25f * ah, ax + 0.67f * aw, ay + 0.45f * ah, ax + 0.33f * aw,
                        ay + 0.45f * ah);
    arrows.addTriangle (ax + 0.5f * aw, ay + 0.75f * ah, ax + 0.67f * aw, ay + 0.55f * ah, ax + 0.33f * aw,
                        ay + 0.55f * ah);

    // A disabled box draws its arrows at half the enabled alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withMultipliedAlpha (box.isEnabled() ? kArrowAlphaEnabled : kArrowAlphaDisabled));
    g.fillPath (arrows);
}

juce::Font ComboBoxLook::getComboBoxFont (juce::ComboBox& box)
{
    // A 24-pixel box gets 16 (0.67 * 24 = 16.08, rounded).
    return drawing::keywordFont ("Medium", (float) juce::roundToInt (kFontPointsPerHeight * (float) box.getHeight()));
}

void ComboBoxLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A quarter of the width, rounded, is left for the arrows: a 100-pixel box puts the label from
    // x 2 to 77.
    const auto arrowArea = juce::roundToInt (kArrowAreaPerWidth * (float) box.getWidth());
    label.setBounds (kTextLeftPixels, 0, box.getWidth() - arrowArea, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
    label.setMinimumHorizontalScale (0.1f);
}
}
