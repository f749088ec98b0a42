#pragma once

#include "gui/toolkit/BaseLook.h"
#include "gui/toolkit/CentreSnapKnobNames.h"
#include "gui/toolkit/HoverCornerPaths.h"

#include <map>

namespace mbfx::gui
{
// Looks of the rotary knobs and level sliders. Each kind exists once per process, held
// through juce::SharedResourcePointer of its class, so what one paint computes stays in that
// paint. Colours come from the slider's colour ids, which the panels fill; the knobs show
// their component name as caption, never their value.
//
// Each look also takes the pointer state as an argument (mouse over the slider or dragging
// it), which the framework's override reads from the slider: that lets the gallery and the
// tests draw the hovered state without a mouse.

// The five knob looks share one drawing: caption on top, then track arcs, value arc, body
// discs and pointer, hover brackets and marks; a Style holds what differs.
class RotaryKnobLook : public BaseLook
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider& slider, bool mouseOverOrDragging);

    // Which arcs a track or a value arc takes.
    enum class Arcs
    {
        byName,    // bipolar names around the narrow centre gap; "Type" none; others the full sweep
        full,      // the full sweep
        narrowGap, // around the narrow centre gap; a value arc runs from the gap by proportion
        wideGap    // around the wide centre gap; a value arc runs from the gap by slider value
    };

    enum class Marks
    {
        none,
        centre, // "-" and "+" under bipolar knobs while the pointer is away
        ends    // "-" and "+" (or "L" and "R" for "Pan") under the knob, always
    };

    struct Style
    {
        float gapPerHeight = 0.03f;
        float trackPerWidth = 0.0f, valuePerWidth = 0.0f;
        Arcs track = Arcs::full, value = Arcs::full;
        bool faintTrack = false; // the track in the value colour at alpha 0.2
        float valueBrighter = 0.0f;
        float darkDiscRadius = 0.0f;   // per knob radius; 0 for none
        float shadedDiscRadius = 0.0f; // per knob radius; 0 for none
        juce::uint32 shadeTop = 0, shadeBottom = 0;
        bool shadedDiscWhenActiveOnly = false;
        float pointerOffset = 0.0f, pointerLength = 0.0f, pointerWidth = 0.0f; // per knob radius
        float pointerCorner = 2.0f;
        juce::uint32 pointerFill = 0; // 0 for the slider's track colour
        juce::uint32 pointerOutline = 0;
        float pointerOutlineThickness = 0.0f; // 0 for no outline
        float captionPointsPerHeight = 0.0f;  // 0 for no caption and no caption area
        bool captionOneDown = false;
        bool knowsEffectNames = false; // "----" is inactive and "Type" gets no brackets
        bool typeSelector = false;     // "Type" draws selector tags, no track, arc or caption
        Marks marks = Marks::none;
    };

protected:
    explicit RotaryKnobLook (const Style& style);

    virtual bool isBipolar (const juce::String&) const { return false; }

private:
    const Style style;
    const HoverCornerPaths corners;
};

// A knob look that draws the knobs named in CentreSnapKnobNames as bipolar.
class CentreSnapKnobLook : public RotaryKnobLook
{
protected:
    using RotaryKnobLook::RotaryKnobLook;

    bool isBipolar (const juce::String& name) const override { return centreSnapNames->contains (name); }

private:
    juce::SharedResourcePointer<CentreSnapKnobNames> centreSnapNames;
};

// Knobs of the effect units, LFOs and envelope followers.
class UnitKnobLook : public CentreSnapKnobLook
{
public:
    UnitKnobLook();
};

class MacroKnobLook : public CentreSnapKnobLook
{
public:
    MacroKnobLook();
};

class EqKnobLook : public CentreSnapKnobLook
{
public:
    EqKnobLook();
};

// Knobs of the band and master control strips.
class BandKnobLook : public RotaryKnobLook
{
public:
    BandKnobLook();
};

// Crossover frequency knobs: no caption.
class CrossoverKnobLook : public RotaryKnobLook
{
public:
    CrossoverKnobLook();
};

// Depth knob of a modulation slot: a ring with gaps at twelve and six o'clock, a segment
// from the top gap to the depth, and the number of the assigned source, whose tag the slot
// sets as the slider's text value suffix.
class ModDepthKnobLook : public BaseLook
{
public:
    ModDepthKnobLook();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider& slider, bool mouseOverOrDragging);

    // The digit shown for a source tag ("L1" .. "L4", "E1", "E2", "M1" .. "M4"); empty for
    // any other tag, such as the "-" of a slot without a source.
    juce::String digitForSource (const juce::String& tag) const;

    const float ringInnerProportion = 0.72f;

private:
    const HoverCornerPaths corners;
    std::map<juce::String, juce::String> sourceDigits;
};

// The smoothing control of the LFO and envelope-follower panels, drawn as two lines of text:
// "Smooth :" and the value in whole percent.
class SmoothingSliderLook : public BaseLook
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider& slider, bool mouseOverOrDragging);

    // The value as |floor(100 x value)| with at least three digits and " %": the whole
    // percent below the value, so a parameter's 0.29f (just under 0.29) reads "028 %".
    static juce::String valueText (double value);
};

// Vertical mix and level sliders.
class MixSliderLook : public BaseLook
{
public:
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider, bool mouseOverOrDragging);

private:
    const HoverCornerPaths corners;
};
}
