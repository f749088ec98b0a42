#pragma once

#include "gui/toolkit/BaseLook.h"
#include "gui/toolkit/IconSet.h"

namespace mbfx::gui
{
// Looks of the buttons that show one icon on a plain body in the button colour, and no
// caption. Each kind exists once per process, held through juce::SharedResourcePointer of its
// class; what one paint computes stays in that paint.

// Collapse arrow of an effect unit: down while open, right while toggled (collapsed).
class CollapseArrowLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Up/down arrow that the effect-unit panel holds.
class ArrowButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Lock buttons of the band and master control strips: the closed padlock exactly while
// toggled; the pointer only adds a frame.
class LockButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Randomize and initialize buttons of an effect unit: the caption "R" shows a die, any other
// caption an eraser.
class RandomClearButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Unit preset menu button.
class MenuButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    juce::SharedResourcePointer<IconSet> icons;
};

// Power buttons of the effect units and the equaliser.
class PowerButtonLook : public BaseLook
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    juce::SharedResourcePointer<IconSet> icons;
};
}
