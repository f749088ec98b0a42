#pragma once

#include "gui/toolkit/BaseLook.h"

namespace mbfx::gui
{
    // Each kind exists once per process, held through juce::SharedResourcePointer of its class.

    // Scroll bar of a band's effect-unit list.
    class ScrollbarLook : public BaseLook
    {
    };

    // Effect-type selector of an effect unit.
    class ComboBoxLook : public BaseLook
    {
    };
}
