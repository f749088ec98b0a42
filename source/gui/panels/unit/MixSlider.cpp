/*
 * Builds the mix column from a vertical slider, two modulation slots and a caption, colouring the
 * slider and caption backgrounds with colour-scheme entry 2. attachToParameters binds the slider
 * and the slots to the tree. The value operations move the five KnobValues entries through the
 * slider and the slots, with synchronous notifications so the bindings write the parameters at
 * once. updateLayout computes the rectangles into layout, resized applies them, and paint fills
 * the panel with the same scheme entry.
 */
#include "gui/panels/unit/MixSlider.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"

namespace mbfx::gui
{
namespace
{
    using Ids = core::ParameterIds;

    const juce::Colour kIdleAccent { 0xff87ceeb };
    const juce::Colour kOutline { 0xff232323 };
    const juce::Colour kCaptionText { 0xffdddddd };

    const char* const kTooltip = "Dry/Wet Mix Control :  controls the mix balance of dry and wet signal,  all the way "
                                 "down = dry only,  all the way up = wet only";

}

MixSlider::MixSlider()
{
    // Entry 2 is also what paint fills the panel with, so the opaque slider and caption blend into
    // the panel background.
    const auto scheme2 = (*colourScheme)[2];

    addAndMakeVisible (slider);
    slider.setName ("Mix/Lev");
    slider.setTooltip (kTooltip);
    slider.setLookAndFeel (sliderLook);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    slider.setOpaque (true);
    slider.setColour (juce::Slider::backgroundColourId, scheme2);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, kOutline);
    slider.setColour (juce::Slider::trackColourId, kIdleAccent);
    slider.setColour (juce::Slider::thumbColourId, kIdleAccent);

    for (auto& slot : slots)
        addAndMakeVisible (slot);
    addAndMakeVisible (caption);

    caption.setText ("Mix", juce::dontSendNotification);
    caption.setEditable (false);
    caption.setJustificationType (juce::Justification::centred);
    caption.setLookAndFeel (captionLook);
    caption.setOpaque (true);
    caption.setColour (juce::Label::textColourId, kCaptionText);
    caption.setColour (juce::Label::backgroundColourId, scheme2);

    setOpaque (true);
}

MixSlider::~MixSlider()
{
    // The attachment listens to the slider, so it is released first, while the slider still
    // exists.
    sliderBinding.reset();
}

void MixSlider::attachToParameters (juce::AudioProcessorValueTreeState& tree, int band, int unit)
{
    // The slider parameter is bound only when the tree has this ID; otherwise the slider stays
    // free. The slots get knob index 4, which their IDs turn into knob number 5.
    const auto id = Ids::unitControl (band, unit, Ids::UnitControl::slider);
    if (tree.getParameter (id) != nullptr)
        sliderBinding = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, slider);

    for (int s = 0; s < (int) slots.size(); ++s)
        slots[(size_t) s].attachToParameters (tree, band, unit, mixKnobIndex, s);
}

void MixSlider::setAccentColour (juce::Colour colour)
{
    slider.setColour (juce::Slider::trackColourId, colour);
    slider.setColour (juce::Slider::thumbColourId, colour);
}

KnobValues MixSlider::getValues() const
{
    // The entries follow the KnobValues order: mix value, then depth and source of slot 1, then of
    // slot 2.
    return { slider.getValue(), slots[0].getDepth(), slots[0].getSource(), slots[1].getDepth(), slots[1].getSource() };
}

void MixSlider::setValues (const KnobValues& values)
{
    slider.setValue (values[0], juce::sendNotificationSync);
    setSlotValues (slots[0], values[1], values[2]);
    setSlotValues (slots[1], values[3], values[4]);
}

void MixSlider::initValues (double mixValue)
{
    slider.setValue (mixValue, juce::sendNotificationSync);
    for (auto& slot : slots)
        slot.resetAssignment();
}

// Any `which` other than 0, 1 or 2 changes nothing, and a slot depth is left alone while its
// source is 0.
void MixSlider::setSliderOrAssignedDepth (int which, double value)
{
    if (which == 0)
        slider.setValue (value, juce::sendNotificationSync);
    else if ((which == 1 || which == 2) && slots[(size_t) which - 1].hasSource())
        slots[(size_t) which - 1].setDepth (value);
}

void MixSlider::updateLayout()
{
    recordLayoutArea();
    const int w = layoutArea.getWidth();
    const int h = layoutArea.getHeight();

    auto sliderArea = layoutArea;
    // a is the height of the bottom strip for the slots, 22% of h. For example, h = 210 gives a =
    // trunc(46.2) = 46.
    const int a = juce::jmin (h, truncToInt ((float) h * 0.22f));
    sliderArea.removeFromBottom (a);

    int side = a;
    // The slots shrink until two squares fit side by side with at least two pixels between them.
    // For example, with w = 40 and a = 46, side drops to 19, giving squares at x 0 and 21.
    while (2 * side >= w - 1)
        --side;

    const juce::Rectangle<int> candidates[] = { { 0, h - side, side, side }, { w - side, h - side, side, side } };
    layout.slots.clearQuick();
    for (const auto& r : candidates)
        if (r.getWidth() >= 1 && r.getHeight() >= 1)
            layout.slots.add (r);

    // A gap of 3% of the remaining height is left above the slot strip. With h = 210 the remaining
    // 164 loses trunc(4.92) = 4.
    sliderArea.removeFromBottom (juce::jmin (sliderArea.getHeight(), truncToInt ((float) sliderArea.getHeight() * 0.03f)));
    layout.caption = { 0, 0, w, truncToInt ((float) h * 0.13f) };
    // The slider starts one pixel below the caption, clamped so its top never passes its bottom.
    // With h = 210 the caption is 27 high and the slider spans y 28 to 160.
    sliderArea.setTop (juce::jmin (layout.caption.getBottom() + 1, sliderArea.getBottom()));
    layout.slider = sliderArea;
}

void MixSlider::resized()
{
    updateLayout();
    slider.setBounds (layout.slider);

    // A slot without a rectangle keeps its bounds.
    for (int s = 0; s < juce::jmin ((int) slots.size(), layout.slots.size()); ++s)
        slots[(size_t) s].setBounds (layout.slots.getReference (s));

    caption.setBounds (layout.caption);
}

void MixSlider::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[2]);
}
}
