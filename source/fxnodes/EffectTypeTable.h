#pragma once

#include <juce_core/juce_core.h>
#include "fxnodes/EffectType.h"

namespace mbfx::nodes
{

// For each of the 23 effect types: the labels of the four knobs and their toggles, the
// defaults of the four knobs and the mix, the value-popup flags, and the type's place in the
// effect-type menu. One instance per process, shared by reference count:
//     juce::SharedResourcePointer<EffectTypeTable> table;
// Filled in the constructor and constant afterwards.
class EffectTypeTable
{
public:
    static constexpr int numTypes = numEffectTypes;
    static constexpr int numKnobs = 4;
    static constexpr int numValues = 5; // four knobs and the mix
    static constexpr int numGroups = 7;

    EffectTypeTable();

    // Indexed [type][knob]; "----" means the knob or toggle has no function for the type.
    juce::String knobLabels[numTypes][numKnobs];
    juce::String toggleLabels[numTypes][numKnobs];

    // Normalised defaults [type][knob 0..3, mix 4].
    float defaultValues[numTypes][numValues];

    // Knob 0..3 shows a value popup; the fifth (mix) flag is always false.
    bool popupFlags[numTypes][numValues];

    //==============================================================================
    // The effect-type menu: one root item ("------------", type 0) and seven sub-menus, the
    // groups, holding consecutive types. Item number = type + 1.

    struct MenuGroup
    {
        const char* name;
        int firstType;
        int lastType;
    };

    // Menu text of a type ("" outside 0..22).
    static juce::String getTypeName (int type);

    // The seven groups in menu order.
    static const MenuGroup& getGroup (int groupIndex);

    // Group index 0..6 of a type, -1 for type 0 and types outside 1..22.
    static int getGroupOfType (int type) noexcept;

    // Menu item number of a type (type + 1) and back.
    static int menuItemIdForType (int type) noexcept { return type + 1; }
    static int typeForMenuItemId (int itemId) noexcept { return itemId - 1; }

    JUCE_DECLARE_NON_COPYABLE (EffectTypeTable)
};

} // namespace mbfx::nodes
