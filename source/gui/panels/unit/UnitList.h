#pragma once

#include "gui/panels/unit/UnitOrder.h"
#include "gui/panels/unit/UnitPanel.h"

namespace mbfx::gui
{
// The effect-unit panels of one band and the band's unit order: order[k] is the unit shown in
// display slot k (slot 0 at the top). Places each unit panel in the rectangle of its slot,
// which the enclosing BandPanel computes, and moves a unit to another slot when one unit is
// dropped on another. Laid out for five units; holds one unit panel, unit 0. Message thread
// only.
class UnitList : public PanelBase
{
public:
    static constexpr int numSlots = 5;

    // The order and collapse texts are the GUI-state texts "fxOrder<n>" and "fxHideStates<n>".
    UnitList (int band, juce::AudioProcessorValueTreeState& tree, const juce::String& orderText,
              const juce::String& hideStateText);

    // Takes a new order from an order text (an empty one keeps the order), then relays out.
    void applyOrderString (const juce::String& text);

    // Collapses (a number above 0) or opens each unit that has a panel (an empty text changes
    // nothing), then relays out. The arrows change without notification, so nothing is
    // written back.
    void applyHideStateString (const juce::String& text);

    // The dragged unit takes the target unit's slot; the units between move one slot towards
    // the dragged unit's old slot. Stores the new order through the editor.
    void moveUnit (const juce::String& targetDescription, const juce::String& draggedDescription);

    // Lets the enclosing band panel compute the unit rectangles again and resize this list.
    void relayout();

    // One rectangle per display slot, from the band panel's layout. Places the unit panels at
    // once: a new order often leaves the list's size, and so its resized call, unchanged.
    void setUnitRectangles (const juce::Array<juce::Rectangle<int>>& rectangles);
    const juce::Array<juce::Rectangle<int>>& getUnitRectangles() const { return unitRectangles; }

    int getBandIndex() const { return bandIndex; }
    int getOrder (int slot) const { return order[(size_t) slot]; }
    const UnitOrder& getOrder() const { return order; }
    int getNumUnitPanels() const { return unitPanels.size(); }
    UnitPanel* getUnitPanel (int unit) const { return unitPanels[unit]; }

    // Whether unit u is collapsed; a unit without a panel counts as open.
    bool isUnitCollapsed (int unit) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void applyHideStates (const juce::String& text);
    void placeUnits();

    const int bandIndex;
    UnitOrder order = defaultUnitOrder;
    juce::StringArray descriptions;
    juce::Array<juce::Rectangle<int>> unitRectangles;
    juce::OwnedArray<UnitPanel> unitPanels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitList)
};
}
