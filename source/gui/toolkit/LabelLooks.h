#pragma once

#include "gui/toolkit/BaseLook.h"
#include "gui/toolkit/IconSet.h"

namespace mbfx::gui
{
// Looks of the editor's labels. Each kind exists once per process, held through
// juce::SharedResourcePointer of its class. Every look fills the label with its background
// colour first; the text looks then draw the label's text on one line, squeezed when too
// wide. The label's own font and border are not used for drawing.

// Title and maker labels of the main panel.
class LogoLabelLook : public BaseLook
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

// Crossover frequency read-outs.
class CrossoverLabelLook : public BaseLook
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

// Section captions: band titles, "Master", "Mod".
class SectionLabelLook : public BaseLook
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

// Captions beside the sliders: always centred, opaque while enabled and faint while not,
// whatever the alpha of the text colour.
class SliderLabelLook : public BaseLook
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

// The editor's tooltip line.
class TooltipLabelLook : public BaseLook
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;
};

// Information icon of the editor; the text is never drawn.
class InfoIconLook : public BaseLook
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Band labels of the equaliser ("low", "mid", "high"), drawn as icons in the text colour; the
// text is never drawn, and any other text shows only the background.
class EqLabelLook : public BaseLook
{
public:
    EqLabelLook();

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    // A stem from the right forking into two branches running left (the low band; the high
    // band shows it turned by half a turn).
    const juce::Path forkIcon;
    // A baseline with a bump up and a bump down between x = 15 and x = 85 (the mid band).
    const juce::Path peakIcon;
};
}
