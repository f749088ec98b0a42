#pragma once

#include "gui/panels/UnitPanel.h"

namespace mbfx::gui
{

// The effect-unit panels of one band and the band's unit order: order[k] is the unit shown in
// display slot k. Takes the order and the collapse states from the GUI-state texts ("fxOrder",
// "fxHideStates": numbers joined by "_"). Holds one unit panel, unit 0. Message thread only.
class UnitList : public PanelBase
{
public:
    static constexpr int numSlots = 5;

    UnitList (int band, juce::AudioProcessorValueTreeState& tree, const juce::String& orderText,
              const juce::String& hideStateText);

    // Takes a new order from an order text; an empty text keeps the order.
    void applyOrderString (const juce::String& text);

    // Collapses (a number above 0) or opens each unit that has a panel; an empty text changes
    // nothing. The arrows change without notification, so nothing is written back.
    void applyHideStateString (const juce::String& text);

    int getOrder (int slot) const { return order[slot]; }
    int getNumUnitPanels() const { return unitPanels.size(); }
    UnitPanel* getUnitPanel (int unit) const { return unitPanels[unit]; }

    void paint (juce::Graphics& g) override;

private:
    static juce::StringArray splitNumbers (const juce::String& text);

    const int bandIndex;
    int order[numSlots] { 0, 1, 2, 3, 4 };
    juce::OwnedArray<UnitPanel> unitPanels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitList)
};

} // namespace mbfx::gui
