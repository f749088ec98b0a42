#pragma once

#include "gui/toolkit/BaseLook.h"
#include "gui/toolkit/CentreSnapKnobNames.h"

#include <map>

namespace mbfx::gui
{
    // Looks of the rotary knobs and level sliders. Each kind exists once per process, held
    // through juce::SharedResourcePointer of its class.

    // Knobs of the effect units, LFOs and envelope followers.
    class UnitKnobLook : public BaseLook
    {
    private:
        juce::SharedResourcePointer<CentreSnapKnobNames> centreSnapNames;
    };

    class MacroKnobLook : public BaseLook
    {
    private:
        juce::SharedResourcePointer<CentreSnapKnobNames> centreSnapNames;
    };

    class EqKnobLook : public BaseLook
    {
    private:
        juce::SharedResourcePointer<CentreSnapKnobNames> centreSnapNames;
    };

    // Knobs of the band and master control strips.
    class BandKnobLook : public BaseLook
    {
    };

    class CrossoverKnobLook : public BaseLook
    {
    };

    // Depth knob of a modulation slot; shows the number of the assigned source.
    class ModDepthKnobLook : public BaseLook
    {
    public:
        ModDepthKnobLook();

        // The digit shown for a source tag ("L1" .. "L4", "E1", "E2", "M1" .. "M4"); empty for
        // any other tag, such as the "-" of a slot without a source.
        juce::String digitForSource (const juce::String& tag) const;

        const float ringInnerProportion = 0.72f;

    private:
        std::map<juce::String, juce::String> sourceDigits;
    };

    // The smoothing control of the LFO and envelope-follower panels, drawn as two lines of text.
    class SmoothingSliderLook : public BaseLook
    {
    };

    // Vertical mix and level sliders.
    class MixSliderLook : public BaseLook
    {
    };
}
