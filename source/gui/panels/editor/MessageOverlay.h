#pragma once

#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{

// The editor's message window (About): darkens everything under it and shows a text in a
// coloured box in the middle, until a click anywhere on it asks the editor to close it. The
// editor gives it its full bounds. Message thread only.
class MessageOverlay : public PanelBase
{
public:
    static constexpr juce::uint32 shadeColour = 0x90000000;
    static constexpr int maximumLines = 10;

    MessageOverlay (const juce::String& text, juce::Colour boxColour, juce::Colour textColour);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The font the text is drawn in: its point height follows the text area's height.
    juce::Font getTextFont() const;

    const juce::String& getText() const { return text; }
    juce::Rectangle<int> getBox() const { return box; }
    juce::Rectangle<int> getTextArea() const { return textArea; }

private:
    juce::Rectangle<int> textArea, box;
    const juce::String text;
    const juce::Colour boxColour, textColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageOverlay)
};

} // namespace mbfx::gui
