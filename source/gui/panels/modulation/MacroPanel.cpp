/*
 * Builds and lays out four macro knobs in a single row, centred inside a rounded inner panel. Each
 * knob is named and tooltipped by its number, 1 to 4. resized runs updateLayout and then places
 * the knobs. paint draws the frame, body and rim from the same stored layout and the colour
 * factors below.
 */
#include "gui/panels/modulation/MacroPanel.h"
#include "gui/toolkit/PixelTruncation.h"

namespace mbfx::gui
{
namespace
{
    const juce::Colour kLightText { 0xffdddddd };
    constexpr float kOutlineLightening = 1.0f / 1.15f;
    constexpr float kBodyLightening = 1.0f / 1.07f;
    // Factors passed to lightenedBy for the knob outline, the panel body and the inner rim.
    constexpr float kRimLightening = 1.0f / 1.29f;

}

MacroPanel::MacroPanel()
{
    const auto& scheme = *colourScheme;
    for (int i = 0; i < numMacros; ++i)
    {
        auto& knob = knobs[(size_t) i];
        // Numbers run 1..4, so knob index 0 is "Macro1".
        const juce::String number (i + 1);
        setupSlider (knob, &knobLook.get(), "Macro" + number, "Macro Knob" + number);
        knob.setOpaque (true);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (scheme[2], kOutlineLightening));
        knob.setColour (juce::Slider::backgroundColourId, lightenedBy (scheme[4], kBodyLightening));
        knob.setColour (juce::Slider::trackColourId, scheme[17]);
        knob.setColour (juce::Slider::textBoxTextColourId, kLightText);
    }

    setOpaque (true);
}

void MacroPanel::updateLayout()
{
    recordLayoutArea();

    layout.outer = layoutAreaF.reduced (1.0f);
    // The inner inset is 1.2% of the width, and never less than 1.
    layout.inner = layout.outer.reduced (juce::jmax (1.0f, layout.outer.getWidth() * 0.012f));

    const auto& inner = layout.inner;
    // The knob row is inset 1% across and 7% down, then rounded to whole pixels.
    const auto rowF = inner.reduced (0.01f * inner.getWidth(), 0.07f * inner.getHeight());
    const juce::Rectangle<int> row (juce::roundToInt (rowF.getX()), juce::roundToInt (rowF.getY()),
                                    juce::roundToInt (rowF.getWidth()), juce::roundToInt (rowF.getHeight()));

    // Example for a row 400 wide: kw = 84 and gap = 10. The row of 4·84 + 3·10 = 366 is centred
    // with an offset of 17.
    const int kw = truncToInt (0.21f * (float) row.getWidth());
    const int gap = truncToInt (0.13f * (float) kw);
    layout.knobs[0] = { row.getX() + truncToInt (0.5f * (float) (row.getWidth() - 4 * kw - 3 * gap)), row.getY(), kw,
                        row.getHeight() };
    for (int i = 1; i < numMacros; ++i)
        layout.knobs[i] = layout.knobs[i - 1].translated (kw + gap, 0);
}

void MacroPanel::resized()
{
    updateLayout();

    for (int i = 0; i < numMacros; ++i)
        knobs[(size_t) i].setBounds (layout.knobs[i]);
}

void MacroPanel::paint (juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    // The background uses colour 1, unlike the other panels, so the outer frame in colour 4 stands
    // out.
    g.fillAll (scheme[1]);
    g.setColour (scheme[4]);
    g.fillRoundedRectangle (layout.outer, 4.0f);
    g.setColour (lightenedBy (scheme[4], kBodyLightening));
    g.fillRoundedRectangle (layout.inner, 4.0f);
    g.setColour (lightenedBy (scheme[4], kRimLightening));
    g.drawRoundedRectangle (layout.inner, 4.0f, 1.0f);
}
}
