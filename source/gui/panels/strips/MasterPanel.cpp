/*
 * Lays out the master section: a rounded background inset from the area, the master controls in
 * the band above a lower frame, and the equaliser as a child that resized never sizes.
 * updateLayout stores the rectangles, and resized and paint read them.
 */
#include "gui/panels/strips/MasterPanel.h"
#include "gui/toolkit/PixelTruncation.h"

namespace mbfx::gui
{

namespace
{
}

MasterPanel::MasterPanel (LevelMeter& outputLeft, LevelMeter& outputRight, bool locked)
    : controls (outputLeft, outputRight, locked)
{
    addAndMakeVisible (controls);
    addAndMakeVisible (equaliser);
    setOpaque (true);
}

void MasterPanel::updateLayout()
{
    recordLayoutArea();

    const float a = juce::jlimit (1.0f, 3.0f, layoutAreaF.getWidth() * 0.005f);
    const float b = juce::jlimit (1.0f, 3.5f, a * 1.5f);
    layout.background = layoutAreaF.reduced (a, b);

    const float c = juce::jlimit (1.3f, 3.5f, layout.background.getWidth() * 0.009f);
    auto frame = layout.background.reduced (c, c);
    // The frame starts 29% of the width below its top: a width of 200 takes off 58 px, or the
    // whole height when the frame is shorter than that.
    frame.removeFromTop (juce::jmin (frame.getHeight(), frame.getWidth() * 0.29f));
    layout.frame = frame;

    const auto control = layout.background.withBottom (frame.getY()).toNearestInt();
    // The controls sit in the band above the frame, inset by 5% of its height and by at least 1
    // px.
    layout.control = control.reduced (juce::jmax (1, truncToInt ((float) control.getHeight() * 0.05f)));
}

void MasterPanel::resized()
{
    updateLayout();
    controls.setBounds (layout.control);
    // The equaliser is left at zero size: it has no parameters to show.
}

void MasterPanel::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[0]);
    g.setColour ((*colourScheme)[1]);
    g.fillRoundedRectangle (layout.background, 4.0f);
}

} // namespace mbfx::gui
