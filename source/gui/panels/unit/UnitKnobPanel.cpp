/*
 * Implements a unit's knob column: a knob, whose name and tooltip text setupSlider sets, with two
 * modulation slots side by side below it. The bindings and value operations follow the same
 * pattern as the mix slider, each value set with a synchronous notification. updateLayout puts the
 * knob at the top and centres a row of two square slots in the space beneath it. The file also
 * defines setSlotValues, which both this panel and the mix slider use.
 */
#include "gui/panels/unit/UnitKnobPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"

namespace mbfx::gui
{
namespace
{
    using Ids = core::ParameterIds;

    const juce::Colour kUnitKnobIdleTrack { 0xff87ceeb };
    const juce::Colour kUnitKnobTextColour { 0xffececec };
    constexpr float kUnitKnobOutlineLightening = 0.862069f;
    constexpr int kPopupHoverMs = 2000;

}

void setSlotValues (ModSlotKnob& slot, double depth, double source)
{
    // The float cast rounds to single precision. For example, 0.3 becomes 0.30000001192092896.
    slot.setDepth ((double) (float) depth);
    slot.setSource (source);
    slot.updateSourceLook();
}

UnitKnobPanel::UnitKnobPanel()
{
    // The name "Test" stays until setKnobName replaces it.
    setupSlider (knob, knobLook, "Test", "FX Knob  :  ");

    const auto scheme2 = (*colourScheme)[2];
    knob.setColour (juce::Slider::backgroundColourId, scheme2);
    knob.setColour (juce::Slider::trackColourId, kUnitKnobIdleTrack);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (scheme2, kUnitKnobOutlineLightening));
    knob.setColour (juce::Slider::textBoxTextColourId, kUnitKnobTextColour);

    for (auto& slot : slots)
        addAndMakeVisible (slot);

    setOpaque (true);
}

UnitKnobPanel::~UnitKnobPanel()
{
    // The attachment listens to the knob, so it is released first, while the knob still exists.
    knobBinding.reset();
}

void UnitKnobPanel::attachToParameters (juce::AudioProcessorValueTreeState& tree, int band, int unit, int knobIndex)
{
    // The knob is bound only when the tree has this ID; the slots bind their own IDs
    // independently.
    const auto id = Ids::unitControl (band, unit, Ids::knob (knobIndex));
    if (tree.getParameter (id) != nullptr)
        knobBinding = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, knob);

    for (int s = 0; s < (int) slots.size(); ++s)
        slots[(size_t) s].attachToParameters (tree, band, unit, knobIndex, s);
}

void UnitKnobPanel::setKnobName (const juce::String& name)
{
    knob.setName (name);
}

void UnitKnobPanel::setAccentColour (juce::Colour colour)
{
    knob.setColour (juce::Slider::trackColourId, colour);
}

void UnitKnobPanel::setValuePopup (bool on)
{
    if (! on)
    {
        knob.setPopupDisplayEnabled (false, false, nullptr, kPopupHoverMs);
        return;
    }

    // With no parent the call does nothing, so it has to be made again once the panel has been
    // added to one.
    if (auto* parent = getParentComponent())
        knob.setPopupDisplayEnabled (true, true, parent, kPopupHoverMs);
}

void UnitKnobPanel::setSyncFlag (bool on)
{
    knob.setTempoSync (on);
}

KnobValues UnitKnobPanel::getValues() const
{
    return { knob.getValue(), slots[0].getDepth(), slots[0].getSource(), slots[1].getDepth(), slots[1].getSource() };
}

void UnitKnobPanel::setValues (const KnobValues& values)
{
    knob.setValue (values[0], juce::sendNotificationSync);
    setSlotValues (slots[0], values[1], values[2]);
    setSlotValues (slots[1], values[3], values[4]);
}

void UnitKnobPanel::initValues (double knobValue)
{
    knob.setValue (knobValue, juce::sendNotificationSync);
    for (auto& slot : slots)
        slot.resetAssignment();
}

void UnitKnobPanel::setKnobOrAssignedDepth (int which, double value)
{
    // Same rules as in the mix slider: `which` outside 0 to 2, or a slot without a source, changes
    // nothing.
    if (which == 0)
        knob.setValue (value, juce::sendNotificationSync);
    else if ((which == 1 || which == 2) && slots[(size_t) which - 1].hasSource())
        slots[(size_t) which - 1].setDepth (value);
}

void UnitKnobPanel::updateLayout()
{
    recordLayoutArea();
    const int w = layoutArea.getWidth();
    const int h = layoutArea.getHeight();

    // The knob is full width and 1.17 times as tall. For example, w = 60 gives a height of
    // trunc(70.2) = 70.
    layout.knob = { 0, 0, w, truncToInt ((float) w * 1.17f) };
    const int kb = layout.knob.getBottom();

    const int h96 = truncToInt ((float) h * 0.962f);
    // cy lies midway between the knob bottom and 96.2% of the height, or at that 96.2% mark when
    // the knob reaches past it. With w = 60 and h = 120, kb = 70 and h96 = 115, so cy = 70 + 22 =
    // 92.
    const int cy = juce::jmin (kb, h96) + juce::jmax (0, h96 - kb) / 2;

    const int rh = juce::jmax (0, h - 1 - kb);
    const int d = truncToInt ((float) rh * 0.15f);
    // rh is the space below the knob; 15% is trimmed from each end of it, and only the resulting
    // height serves as the starting square size. With rh = 49 and d = 7, the height is 35.
    const juce::Rectangle<int> row (0, cy - rh / 2 + d, w, juce::jmax (0, rh - 2 * d));

    int side = row.getHeight();
    // The squares shrink until two fit in w - 2. With w = 60, side drops from 35 to 28.
    while (2 * side >= w - 2)
        --side;

    // dx centres the pair with a gap of 0.1 of a side between them. With side 28, dx = trunc(0.6)
    // = 0, so the squares sit at x 0 and 32.
    const int dx = truncToInt (((float) w - (float) side * 2.1f) * 0.5f);
    const juce::Rectangle<int> candidates[] = { { dx, cy - side / 2, side, side },
                                                { w - dx - side, cy - side / 2, side, side } };

    layout.slots.clearQuick();
    for (const auto& r : candidates)
        if (r.getWidth() >= 1 && r.getHeight() >= 1)
            layout.slots.add (r);
}

void UnitKnobPanel::resized()
{
    updateLayout();
    knob.setBounds (layout.knob);
    for (int s = 0; s < (int) slots.size(); ++s)
        slots[(size_t) s].setBounds (s < layout.slots.size() ? layout.slots.getReference (s) : juce::Rectangle<int>());
}

void UnitKnobPanel::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[2]);
}
}
