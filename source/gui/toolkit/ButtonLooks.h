#pragma once

#include "gui/toolkit/BaseLook.h"
#include "gui/toolkit/IconSet.h"
#include "gui/toolkit/WaveformIconSet.h"

namespace mbfx::gui
{
// Looks of the captioned and glossy buttons. Each kind exists once per process, held through
// juce::SharedResourcePointer of its class. They draw with literal colours and the four
// TextButton colours the panels set; what one paint computes stays in that paint, since a look
// serves every button of its kind.
//
// Terms: enabled means the button and all its parents are; live means enabled with a caption
// other than "----", the caption of a knob toggle that an effect type does not use.

// Knob toggles of an effect unit. A caption of two words ("LP/HP") shows both, the one in
// force lit on its half of the button.
class UnitButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

// LIM, M, S, B and BYP buttons of the band and master control strips.
class BandButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

// Buttons of the top bar: a caption, or an icon for "<", "Undo", "Redo" and "Menu".
class PresetButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Buttons of the Save prompt.
class FlatButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

// Option buttons of the LFO and envelope-follower panels: an icon for "Sync", "Phi", "Exp",
// "Sat" and "SC", nothing for any other caption.
class LfoOptionButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Source selector buttons of the modulation section.
class ModSelectorButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

// LFO waveform buttons: the caption picks the waveform icon of the same position, the first
// one for any other caption.
class WaveformButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    const juce::StringArray waveformNames { "Sin", "Tri", "ExpLog", "Up", "UpC1", "UpDown", "RectUp", "Rnd" };

private:
    juce::SharedResourcePointer<WaveformIconSet> waveforms;
};
}
