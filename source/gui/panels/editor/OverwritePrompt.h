#pragma once

#include "gui/panels/editor/TopBar.h"
#include "gui/toolkit/ButtonLooks.h"

namespace mbfx::gui
{

// The Save prompt: a question and the choices "Overwrite" and "Save as new", shown in a call-out
// box by the top bar's Save button. A choice goes to the editor above the top bar as Save or
// Save as and closes the box. Message thread only.
class OverwritePrompt : public PanelBase
{
    // Before the buttons that use it.
    juce::SharedResourcePointer<FlatButtonLook> flatButtonLook;

public:
    enum Command
    {
        overwriteCommand = 0,
        saveAsNewCommand = 1
    };

    OverwritePrompt (TopBar& owner, const juce::String& message, juce::Colour background, juce::Colour text);
    ~OverwritePrompt() override;

    // Clicks on the prompt itself do nothing; only its buttons choose.
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void updateLayout() override;
    void buttonClicked (juce::Button* button) override { buttonChosen (button); }

    void buttonChosen (juce::Button* button);

    juce::Rectangle<int> getMessageArea() const { return messageArea; }

    juce::TextButton overwriteButton, saveAsNewButton;

private:
    void setUpButton (juce::TextButton& button, const juce::String& text, Command command);

    juce::Rectangle<int> messageArea;
    juce::Array<juce::Rectangle<int>> buttonAreas;
    const juce::String message;
    const juce::Colour backgroundColour, textColour;
    juce::Component::SafePointer<TopBar> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwritePrompt)
};

} // namespace mbfx::gui
