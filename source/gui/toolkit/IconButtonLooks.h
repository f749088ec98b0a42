#pragma once

#include "gui/toolkit/BaseLook.h"

namespace mbfx::gui
{
    // Looks of the buttons that show one icon and no caption. Each kind exists once per process,
    // held through juce::SharedResourcePointer of its class.

    // Collapse arrow of an effect unit.
    class CollapseArrowLook : public BaseLook
    {
    };

    // Up/down arrow that the effect-unit panel holds.
    class ArrowButtonLook : public BaseLook
    {
    };

    // Lock buttons of the band and master control strips.
    class LockButtonLook : public BaseLook
    {
    };

    // Randomize and initialize buttons of an effect unit.
    class RandomClearButtonLook : public BaseLook
    {
    };

    // Unit preset menu button.
    class MenuButtonLook : public BaseLook
    {
    };

    // Power buttons of the effect units and the equaliser.
    class PowerButtonLook : public BaseLook
    {
    };
}
