#pragma once

#include "gui/toolkit/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
// Base of every panel of the editor. Carries the listener, timer and asynchronous-update
// bases with empty callbacks, so a panel overrides only what it uses, and a reference to the
// shared colour scheme. A panel computes its children's rectangles in updateLayout, which it
// calls first thing in resized. Message thread only.
class PanelBase : public juce::Component,
                  public juce::AsyncUpdater,
                  public juce::Timer,
                  public juce::Slider::Listener,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::Value::Listener
{
public:
    // Knob of the band and master strips and the crossover: snaps to 0.5 near its centre.
    class CentreSnapSlider : public juce::Slider
    {
    public:
        double snapValue (double attemptedValue, DragMode) override;
    };

    PanelBase() = default;

    // The layout step. Overrides begin with recordLayoutArea() and compute everything else
    // from layoutArea and layoutAreaF.
    virtual void updateLayout() {}

    // Makes knob a visible rotary child of this panel, named name (the name selects a knob's
    // value text and centre snap), with range 0..1 and no text box.
    void setupSlider (juce::Slider& knob, juce::LookAndFeel* look, juce::String name, juce::String tooltip);

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void valueChanged (juce::Value&) override {}
    void handleAsyncUpdate() override {}
    void timerCallback() override {}

protected:
    // Stores the local bounds (0, 0, width, height) in layoutArea and layoutAreaF.
    void recordLayoutArea();

    juce::Rectangle<int> layoutArea;
    juce::Rectangle<float> layoutAreaF;

    juce::SharedResourcePointer<ColourScheme> colourScheme;

    // A unit control's parameter ID is bandPrefixes[band] + unitPrefixes[unit] + base name;
    // band controls use the band prefix alone.
    const juce::StringArray bandPrefixes { "low_", "mid_", "high_" };
    const juce::StringArray unitPrefixes { "unit1_", "unit2_", "unit3_", "unit4_",
                                           "unit5_", "unit6_", "unit7_", "unit8_" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelBase)
};
}
