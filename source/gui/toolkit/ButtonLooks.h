#pragma once

#include "gui/toolkit/BaseLook.h"

namespace mbfx::gui
{
    // Looks of the captioned and glossy buttons. Each kind exists once per process, held through
    // juce::SharedResourcePointer of its class.

    // Knob toggles of an effect unit.
    class UnitButtonLook : public BaseLook
    {
    };

    // LIM, M, S, B and BYP buttons of the band and master control strips.
    class BandButtonLook : public BaseLook
    {
    };

    // Buttons of the top bar.
    class PresetButtonLook : public BaseLook
    {
    };

    // Buttons of the Save prompt.
    class FlatButtonLook : public BaseLook
    {
    };

    // Option buttons of the LFO and envelope-follower panels.
    class LfoOptionButtonLook : public BaseLook
    {
    };

    // Source selector buttons of the modulation section.
    class ModSelectorButtonLook : public BaseLook
    {
    };

    // LFO waveform buttons: the caption picks the waveform icon of the same position.
    class WaveformButtonLook : public BaseLook
    {
    public:
        const juce::StringArray waveformNames { "Sin", "Tri", "ExpLog", "Up", "UpC1", "UpDown", "RectUp", "Rnd" };
    };
}
