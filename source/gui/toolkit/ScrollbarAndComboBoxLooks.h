#pragma once

#include "gui/toolkit/BaseLook.h"

namespace mbfx::gui
{
// Each kind exists once per process, held through juce::SharedResourcePointer of its class.
// Both take their colours from the widget's colour ids.

// Scroll bar of a band's effect-unit list: a thumb only, along the vertical axis, over the
// track the parent painted.
class ScrollbarLook : public BaseLook
{
public:
    static constexpr int defaultWidth = 8;

    int getDefaultScrollbarWidth() override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
};

// Effect-type selector of an effect unit: a flat box with its text centred and a pair of
// arrows, no outline; the popup menu is the base look's.
class ComboBoxLook : public BaseLook
{
public:
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
};
}
