#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{
namespace
{
    const float kKnobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    const float kKnobEndAngle = 2.8f * juce::MathConstants<float>::pi;

    // Single-precision bounds compared as double: 0.47f lies just below 0.47, 0.53f just below 0.53.
    constexpr float kCentreSnapLow = 0.47f, kCentreSnapHigh = 0.53f;
}

double PanelBase::CentreSnapSlider::snapValue (double attemptedValue, DragMode)
{
    return attemptedValue > kCentreSnapLow && attemptedValue < kCentreSnapHigh ? 0.5 : attemptedValue;
}

void PanelBase::setupSlider (juce::Slider& knob, juce::LookAndFeel* look, juce::String name,
                             juce::String tooltip)
{
    addAndMakeVisible (knob);
    knob.setName (name);
    knob.setTooltip (tooltip);

    // Setting a look makes the framework tell the knob and its children; skip it when unchanged.
    if (&knob.getLookAndFeel() != look)
        knob.setLookAndFeel (look);

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    knob.setRotaryParameters (kKnobStartAngle, kKnobEndAngle, true);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff000000));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcccccc));
}

void PanelBase::recordLayoutArea()
{
    layoutArea = getLocalBounds();
    layoutAreaF = layoutArea.toFloat();
}
}
