#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{
// Fills an effect-type selector from the effect-type table's menu: "------------" (type 0),
// then one sub-menu per type group. Item number = type + 1, and since the selector counts its
// items through the sub-menus in this order, the selected item index is the type: 23 items.
void addEffectTypeItems (juce::ComboBox& selector);

// The effect-type selector: a combo box whose popup belongs to the editor it sits in.
class EffectTypeSelector : public juce::ComboBox
{
public:
    void showPopup() override;
};

// Binds an effect-type selector to a unit's "fxtype" parameter as the framework's combo-box
// attachment does (item index = the normalised value times the item count less one, rounded;
// a choice in the selector goes to the parameter as one undoable gesture), and tells the two
// directions apart: while the binding shows a change of the parameter (undo, redo, the host,
// a state or preset load) in the selector, isApplyingParameter() holds, so the selector's own
// change handler knows the user made no choice. Message thread; the parameter may change on
// any thread (the selector follows on the message thread).
class EffectTypeBinding : private juce::ComboBox::Listener
{
public:
    // Shows the parameter's type in the selector at once.
    EffectTypeBinding (juce::RangedAudioParameter& parameter, juce::ComboBox& selector, juce::UndoManager* undoManager);
    ~EffectTypeBinding() override;

    bool isApplyingParameter() const { return applyingParameter; }

private:
    void applyParameterValue (float plainValue);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& selector;
    juce::RangedAudioParameter& parameter;
    bool applyingParameter = false;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (EffectTypeBinding)
};
}
