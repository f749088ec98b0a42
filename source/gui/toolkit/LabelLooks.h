#pragma once

#include "gui/toolkit/BaseLook.h"

namespace mbfx::gui
{
    // Looks of the editor's labels. Each kind exists once per process, held through
    // juce::SharedResourcePointer of its class.

    // Title and maker labels of the main panel.
    class LogoLabelLook : public BaseLook
    {
    };

    // Crossover frequency read-outs.
    class CrossoverLabelLook : public BaseLook
    {
    };

    // Section captions: band titles, "Master", "Mod".
    class SectionLabelLook : public BaseLook
    {
    };

    // Captions beside the sliders.
    class SliderLabelLook : public BaseLook
    {
    };

    // The editor's tooltip line.
    class TooltipLabelLook : public BaseLook
    {
    };

    // Information icon of the editor.
    class InfoIconLook : public BaseLook
    {
    };

    // Band labels of the equaliser ("low", "mid", "high"), drawn as icons.
    class EqLabelLook : public BaseLook
    {
    public:
        EqLabelLook();

        // A stem from the right forking into two branches running left (the low band; the high
        // band shows it turned by half a turn).
        const juce::Path forkIcon;
        // A baseline with a bump up and a bump down between x = 15 and x = 85 (the mid band).
        const juce::Path peakIcon;
    };
}
