/*
 * Keeps a band's unit panels, the order of its units and a description for each of the five units.
 * The enclosing band panel supplies one rectangle per display slot through setUnitRectangles, and
 * placeUnits gives rectangle k to the panel of unit order[k]. Order changes come from an order
 * text or from moveUnit, which also stores the order through the editor services. Both end in
 * relayout, which asks the BandPanel ancestor to lay out again.
 */
#include "gui/panels/unit/UnitList.h"

#include "gui/panels/strips/BandPanel.h"
#include "gui/panels/editor/PluginEditor.h"
#include "gui/toolkit/OnScreenFocus.h"

#include <vector>

namespace mbfx::gui
{
UnitList::UnitList (int band, juce::AudioProcessorValueTreeState& tree, const juce::String& orderText,
                    const juce::String& hideStateText)
    : bandIndex (band)
{
    // Every unit the order names has its description, also those without a panel.
    for (int u = 0; u < numSlots; ++u)
        descriptions.add (unitDescription (band, u));

    // Only unit 0 gets a panel. The OwnedArray returns nullptr for any other unit index, which
    // placeUnits and isUnitCollapsed check for.
    addAndMakeVisible (unitPanels.add (new UnitPanel (tree, band, 0)));

    // An empty text keeps defaultUnitOrder.
    if (orderText.isNotEmpty())
        order = unitOrderFromText (orderText);
    applyHideStates (hideStateText);

    setOpaque (true);
}

void UnitList::applyOrderString (const juce::String& text)
{
    if (text.isNotEmpty())
        order = unitOrderFromText (text);
    relayout();
}

void UnitList::applyHideStateString (const juce::String& text)
{
    applyHideStates (text);
    relayout();
}

void UnitList::applyHideStates (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto tokens = guiStateTokens (text);
    // Token i belongs to unit i; tokens beyond the existing panels are ignored.
    for (int i = 0; i < juce::jmin (tokens.size(), unitPanels.size()); ++i)
        unitPanels[i]->collapseArrow.setToggleState (guiStateTokenValue (tokens[i]) > 0, juce::dontSendNotification);
}

void UnitList::moveUnit (const juce::String& targetDescription, const juce::String& draggedDescription)
{
    // For example, with order {0,1,2,3,4}, dragging unit 3 onto unit 1 gives target slot 1 and
    // rest {0,1,2,4}, so the new order is {0,3,1,2,4}.
    const int target = descriptions.indexOf (targetDescription);
    const int dragged = descriptions.indexOf (draggedDescription);
    // Only units of this band move; another band's description changes nothing.
    if (target < 0 || dragged < 0)
        return;

    int targetSlot = -1;
    for (int k = 0; k < numSlots && targetSlot < 0; ++k)
        if (order[(size_t) k] == target)
            targetSlot = k;

    std::vector<int> rest;
    for (int u : order)
        if (u != dragged)
            rest.push_back (u);

    // A target that is not in the order puts the dragged unit last; only the first numSlots
    // entries are then copied into the order.
    if (targetSlot < 0 || targetSlot > (int) rest.size())
        rest.push_back (dragged);
    else
        rest.insert (rest.begin() + targetSlot, dragged);

    std::copy (rest.begin(), rest.begin() + numSlots, order.begin());

    // Without editor services the new order changes the display only.
    if (auto* services = findEditorServices (*this))
        services->setFxOrder (bandIndex, order.data());

    relayout();
}

void UnitList::relayout()
{
    // Without a BandPanel ancestor, nothing is laid out again.
    if (auto* band = findParentComponentOfClass<BandPanel>())
        band->resized();

    // A collapsed unit keeps its knobs, toggles and mix, out of sight.
    giveUpFocusOutOfSight (*this);
}

void UnitList::setUnitRectangles (const juce::Array<juce::Rectangle<int>>& rectangles)
{
    unitRectangles = rectangles;
    placeUnits();
}

bool UnitList::isUnitCollapsed (int unit) const
{
    // An index with no panel gives nullptr and so counts as open.
    auto* panel = unitPanels[unit];
    return panel != nullptr && panel->isCollapsed();
}

void UnitList::resized()
{
    placeUnits();
}

void UnitList::placeUnits()
{
    // Display slots beyond the given rectangles, and units without a panel, are left untouched.
    for (int k = 0; k < juce::jmin (numSlots, unitRectangles.size()); ++k)
        if (auto* panel = unitPanels[order[(size_t) k]])
            panel->setBounds (unitRectangles.getReference (k));
}

void UnitList::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[4]);
}
}
