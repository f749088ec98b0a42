/*
 * Lays out and paints the message overlay. updateLayout derives a centred box and a text area from
 * the recorded layout area. paint shades the whole area, fills the box and fits the text into it.
 * A mouse press hands closing to the enclosing editor. The layout is redone on every resize, so
 * the box and the font follow the editor's size.
 */
#include "gui/panels/editor/MessageOverlay.h"
#include "gui/toolkit/PixelTruncation.h"
#include "gui/panels/editor/PluginEditor.h"

namespace mbfx::gui
{

namespace
{
    constexpr float kBoxSideProportion = 0.26f;
    constexpr float kBoxTopProportion = 0.25f;
    constexpr float kTextInsetPerBoxHeight = 0.15f;
    constexpr float kTextBottomLossProportion = 0.1f;
    constexpr float kPointsPerTextHeight = 0.16f;
    constexpr float kMinimumTextScale = 0.1f;

}

MessageOverlay::MessageOverlay (const juce::String& messageText, juce::Colour boxCol, juce::Colour textCol)
    : text (messageText), boxColour (boxCol), textColour (textCol)
{
}

void MessageOverlay::updateLayout()
{
    recordLayoutArea();
    const int w = layoutArea.getWidth();
    const int h = layoutArea.getHeight();

    const int side = truncToInt (kBoxSideProportion * (float) w);
    const int top = truncToInt (kBoxTopProportion * (float) h);
    // For a width of 1000 the side margin is 260 and the box is 480 wide; jmax keeps both sizes
    // from going negative.
    box = { side, top, juce::jmax (w - 2 * side, 0), juce::jmax (h - 2 * top, 0) };

    textArea = box.reduced (truncToInt (kTextInsetPerBoxHeight * (float) box.getHeight()));
    const int textHeight = textArea.getHeight();
    // The bottom tenth of the text area is cut away: a text area 100 high loses 10 rows.
    textArea.removeFromBottom (juce::jmin (textHeight, truncToInt (kTextBottomLossProportion * (float) textHeight)));
}

void MessageOverlay::resized()
{
    updateLayout();
}

juce::Font MessageOverlay::getTextFont() const
{
    return juce::Font ("SemiBold", 1.0f, juce::Font::bold)
        .withPointHeight (kPointsPerTextHeight * (float) textArea.getHeight());
}

void MessageOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (shadeColour));

    g.setColour (boxColour);
    g.fillRect (box);

    g.setColour (textColour);
    g.setFont (getTextFont());
    g.drawFittedText (text, textArea, juce::Justification::centred, maximumLines, kMinimumTextScale);
}

void MessageOverlay::mouseDown (const juce::MouseEvent&)
{
    // The editor only hides the overlay and sends it to the back; the overlay stays owned by the
    // editor.
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
        editor->closeOverlay();
}

} // namespace mbfx::gui
