#pragma once

#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{

// The bar of buttons along the top of the editor: the version label, Menu, the Preset button
// that shows the current preset's name, the two preset arrows, Save, Save as, and Undo and Redo
// at its right end. The buttons act through the editor the bar sits in; outside an editor a
// click does nothing. Save opens the Save prompt in a call-out box. Message thread only.
class TopBar : public PanelBase
{
    // Before the buttons that use it.
    juce::SharedResourcePointer<PresetButtonLook> presetButtonLook;

public:
    TopBar();
    ~TopBar() override;

    // Makes the bar's preset-name value refer to the processor's and shows a non-empty name.
    void attachPresetName (const juce::Value& processorPresetName);
    const juce::Value& getPresetName() const { return presetName; }

    // Opens the Save prompt beside the Save button; without a parent the prompt is not shown.
    void showOverwritePrompt();

    // The prompt's call-out box while it is open.
    juce::CallOutBox* getOverwritePromptBox() const { return promptBox.getComponent(); }

    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button* button) override;
    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    struct Layout
    {
        juce::Rectangle<int> inner, version, menu, preset, previous, next, save, saveAs, undo, redo;
    };
    const Layout& getLayout() const { return layout; }

    juce::TextButton versionLabel, menuButton, presetButton, previousButton, nextButton, saveButton, saveAsButton,
        undoButton, redoButton;

private:
    void setUpButton (juce::TextButton& button, const juce::String& text, const juce::String& componentId,
                      const juce::String& tooltip, int connectedEdges);
    void undoOrRedo (bool redo);

    juce::Value presetName;
    Layout layout;
    juce::Component::SafePointer<juce::CallOutBox> promptBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};

} // namespace mbfx::gui
