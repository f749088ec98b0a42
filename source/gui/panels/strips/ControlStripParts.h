#pragma once

#include "gui/toolkit/ColourScheme.h"
#include "gui/toolkit/StereoLevelMeter.h"

namespace mbfx::gui
{

// The set-up and layout that the band and master control strips share: their knobs, toggle
// buttons, title, lock button and meter pair look and behave alike, and sit in the same places
// but for a few proportions of each strip's own. Each set-up function makes the control a
// visible child of strip. Message thread only.
namespace controlstrip
{
    enum class Strip
    {
        band,
        master
    };

    // The proportions in which the strips differ; indexed by Strip.
    struct Fractions
    {
        float knobWidth;  // of the knob area's width
        float knobGap;    // of a knob's width
        float titleWidth; // of the title row's width
    };

    inline constexpr Fractions stripFractions[] = {
        { 0.225f, 0.085f, 0.33f }, // band: four knobs
        { 0.265f, 0.2f, 0.253f },  // master: three knobs
    };

    // The rectangles every strip has. buttonRow is what the title leaves of the title row: each
    // strip places its own buttons.
    struct Frame
    {
        juce::Rectangle<int> inner, meter, title, lock, knobArea, buttonRow;
    };

    // Lays out a strip in area: the meter column on the right, the title row with the title and
    // the lock button beside it, and below it the knob area with numKnobs knobs in a centred row.
    // A strip too small for its margins gets no negative sizes.
    void layOut (juce::Rectangle<int> area, Strip strip, Frame& frame, juce::Rectangle<int>* knobs, int numKnobs);

    template<size_t numKnobs>
    void layOut (juce::Rectangle<int> area, Strip strip, Frame& frame, juce::Rectangle<int> (&knobs)[numKnobs])
    {
        layOut (area, strip, frame, knobs, (int) numKnobs);
    }

    // A rotary knob dragged either way, without a text box, on the 1.2 pi..2.8 pi arc.
    void setUpKnob (juce::Component& strip, juce::Slider& knob, juce::LookAndFeel& look, const ColourScheme& scheme,
                    const juce::String& name, const juce::String& tooltip);

    // A button that toggles on click.
    void setUpButton (juce::Component& strip, juce::TextButton& button, juce::LookAndFeel& look, const ColourScheme& scheme,
                      const juce::String& text, juce::Colour onColour, const juce::String& tooltip);

    // The strip's caption: left-aligned and transparent to the mouse.
    void setUpTitle (juce::Component& strip, juce::Label& title, juce::LookAndFeel& look, const juce::String& text);

    // A toggle without text that starts in the given state without notifying.
    void setUpLockButton (juce::Component& strip, juce::TextButton& lock, juce::LookAndFeel& look, const ColourScheme& scheme,
                          const juce::String& tooltip, bool locked);

    // Shows the pair and draws both meters' separators and outline in the strip's shade.
    void setUpMeters (juce::Component& strip, StereoLevelMeter& pair, LevelMeter& left, LevelMeter& right,
                      const ColourScheme& scheme);
}

} // namespace mbfx::gui
