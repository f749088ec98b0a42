/*
 * Builds the panel of one effect unit, names it from its band and unit, and passes each
 * collapse-toggle click to the band's list and to the stored states.
 */
#include "gui/panels/UnitPanel.h"

#include "gui/panels/PluginEditor.h"
#include "gui/panels/UnitList.h"

namespace mbfx::gui
{
    juce::String unitDescription (int band, int unit)
    {
        static const char* const bandNames[] = { "low", "mid", "high", "master" };
        // Band 1, unit 2 gives "mid3", and band 7 gives just "3".
        const juce::String name = juce::isPositiveAndBelow (band, 4) ? bandNames[band] : "";
        return name + juce::String (unit + 1);
    }

    UnitPanel::UnitPanel (juce::AudioProcessorValueTreeState& tree, int band, int unit)
        : parameters (tree), bandIndex (band), unitIndex (unit), description (unitDescription (band, unit))
    {
        addAndMakeVisible (collapseArrow);
        // The toggle state flips before onClick runs, so collapseClicked reads the new state.
        collapseArrow.setClickingTogglesState (true);
        collapseArrow.onClick = [this] { collapseClicked(); };
        setOpaque (true);
    }

    void UnitPanel::collapseClicked()
    {
        // Each step is skipped when the panel has no list parent or no editor above it.
        if (auto* list = findParentComponentOfClass<UnitList>())
            list->relayout();

        if (auto* services = findEditorServices (*this))
            services->setFxHideStates (bandIndex, unitIndex, collapseArrow.getToggleState());
    }

    void UnitPanel::paint (juce::Graphics& g)
    {
        g.fillAll ((*colourScheme)[6]);
        // Inset by half a pixel so that the one-pixel outline stays inside the bounds.
        const auto frame = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour ((*colourScheme)[5]);
        g.fillRoundedRectangle (frame, 2.0f);
        g.setColour ((*colourScheme)[14].withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (frame, 2.0f, 1.0f);
    }
}
