#include "gui/panels/unit/EffectTypeSelector.h"

#include "fxnodes/EffectTypeTable.h"

namespace mbfx::gui
{
void addEffectTypeItems (juce::ComboBox& selector)
{
    using Table = nodes::EffectTypeTable;

    auto& root = *selector.getRootMenu();
    root.addItem (Table::menuItemIdForType (0), "------------");

    for (int g = 0; g < Table::numGroups; ++g)
    {
        const auto& group = Table::getGroup (g);
        juce::PopupMenu groupMenu;
        for (int type = group.firstType; type <= group.lastType; ++type)
            groupMenu.addItem (Table::menuItemIdForType (type), Table::getTypeName (type));
        root.addSubMenu (group.name, groupMenu);
    }
}

EffectTypeBinding::EffectTypeBinding (juce::RangedAudioParameter& p, juce::ComboBox& c, juce::UndoManager* undoManager)
    : selector (c), parameter (p), attachment (
                                       p, [this] (float value) { applyParameterValue (value); }, undoManager)
{
    attachment.sendInitialUpdate();
    selector.addListener (this);
}

EffectTypeBinding::~EffectTypeBinding()
{
    selector.removeListener (this);
}

void EffectTypeBinding::applyParameterValue (float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);
    const auto index = juce::roundToInt (normalised * (float) (selector.getNumItems() - 1));
    if (index == selector.getSelectedItemIndex())
        return;

    const juce::ScopedValueSetter<bool> applying (applyingParameter, true);
    selector.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void EffectTypeBinding::comboBoxChanged (juce::ComboBox*)
{
    if (applyingParameter)
        return;

    const auto numItems = selector.getNumItems();
    const auto normalised = numItems > 1 ? (float) selector.getSelectedItemIndex() / (float) (numItems - 1) : 0.0f;
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (normalised));
}
}
