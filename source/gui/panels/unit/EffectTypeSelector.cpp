/*
 * Gives the effect-type combo box a popup that runs through the editor's popups, fills the box
 * from the effect-type table, and binds it to a parameter. showPopup falls back to the framework
 * popup when it finds no editor popups or no text label child. Otherwise it copies the root menu,
 * ticks the selected item and shows the copy asynchronously inside keepMenuOpenedBy.
 * EffectTypeBinding maps between the parameter and the selected item index in both directions, and
 * applyingParameter stops a selection made by the parameter from being sent back to it.
 */
#include "gui/panels/unit/EffectTypeSelector.h"
#include "gui/panels/editor/EditorPopups.h"

#include "fxnodes/EffectTypeTable.h"

namespace mbfx::gui
{
void EffectTypeSelector::showPopup()
{
    auto* popups = findEditorPopups (*this);
    // The combo box's first child is taken as its text label, which the popup options need.
    auto* shownText = dynamic_cast<juce::Label*> (getChildComponent (0));
    if (popups == nullptr || shownText == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    // The framework's combo-box popup, as one of the editor's popups: it ends the same way
    // however it ends, but a choice counts only while the editor's popups are open.
    auto menu = *getRootMenu();
    // Works on a copy, so the ticks set here leave the selector's own menu untouched.
    const auto selectedId = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        if (item.getItem().itemID != 0)
            item.getItem().isTicked = item.getItem().itemID == selectedId;

    auto& look = getLookAndFeel();
    menu.setLookAndFeel (&look);
    popups->keepMenuOpenedBy ([&] {
        menu.showMenuAsync (look.getOptionsForComboBoxPopupMenu (*this, *shownText),
                            [self = SafePointer<EffectTypeSelector> (this), wanted = popups->resultGuard()] (int result) {
                                const EditorPopups::Delivering scope;
                                // The selector may be deleted before the async menu ends, so the
                                // callback returns early if it has been.
                                if (self == nullptr)
                                    return;
                                self->hidePopup();
                                // A result of 0 means the menu closed without a choice.
                                if (result != 0 && wanted())
                                    self->setSelectedId (result);
                            });
    });
}

void addEffectTypeItems (juce::ComboBox& selector)
{
    using Table = nodes::EffectTypeTable;

    auto& root = *selector.getRootMenu();
    // The placeholder for type 0 sits at the top level, before any group.
    root.addItem (Table::menuItemIdForType (0), "------------");

    for (int g = 0; g < Table::numGroups; ++g)
    {
        const auto& group = Table::getGroup (g);
        juce::PopupMenu groupMenu;
        // Group ranges include both firstType and lastType.
        for (int type = group.firstType; type <= group.lastType; ++type)
            groupMenu.addItem (Table::menuItemIdForType (type), Table::getTypeName (type));
        root.addSubMenu (group.name, groupMenu);
    }
}

EffectTypeBinding::EffectTypeBinding (juce::RangedAudioParameter& p, juce::ComboBox& c, juce::UndoManager* undoManager)
    : selector (c), parameter (p), attachment (
                                       p, [this] (float value) { applyParameterValue (value); }, undoManager)
{
    // Shows the current value before the listener is added, so this first selection never reaches
    // comboBoxChanged.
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
    // With 23 items, a normalised value of 0.5 gives round(0.5 × 22) = index 11.
    const auto index = juce::roundToInt (normalised * (float) (selector.getNumItems() - 1));
    // Skips an unchanged index, so no change notification is sent for it.
    if (index == selector.getSelectedItemIndex())
        return;

    const juce::ScopedValueSetter<bool> applying (applyingParameter, true);
    // A synchronous notification runs comboBoxChanged inside this scope while applyingParameter is
    // true, so the value is not written back.
    selector.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void EffectTypeBinding::comboBoxChanged (juce::ComboBox*)
{
    if (applyingParameter)
        return;

    const auto numItems = selector.getNumItems();
    // The inverse mapping: index 11 of 23 gives 0.5, and a selector with 0 or 1 items sends 0
    // instead of dividing by zero.
    const auto normalised = numItems > 1 ? (float) selector.getSelectedItemIndex() / (float) (numItems - 1) : 0.0f;
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (normalised));
}
}
