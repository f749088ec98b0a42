/*
 * Builds one band's unit list, adds its single unit panel, then reads the band's order and
 * collapse-state texts into it.
 */
#include "gui/panels/UnitList.h"

namespace mbfx::gui
{

UnitList::UnitList (int band, juce::AudioProcessorValueTreeState& tree, const juce::String& orderText,
                    const juce::String& hideStateText)
    : bandIndex (band)
{
    // Added before the hide states are applied, because those only reach panels that already
    // exist.
    addAndMakeVisible (unitPanels.add (new UnitPanel (tree, band, 0)));

    applyOrderString (orderText);
    applyHideStateString (hideStateText);
    setOpaque (true);
}

juce::StringArray UnitList::splitNumbers (const juce::String& text)
{
    // Splits on underscores, and text inside double quotes stays one token.
    return juce::StringArray::fromTokens (text, "_", "\"");
}

void UnitList::applyOrderString (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto tokens = splitNumbers (text);
    // Missing tokens read as empty and give 0, so "2_0_1" sets the order to 2, 0, 1, 0, 0.
    for (int k = 0; k < numSlots; ++k)
        order[k] = tokens[k].getIntValue();
}

void UnitList::applyHideStateString (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto tokens = splitNumbers (text);
    for (int i = 0; i < juce::jmin (tokens.size(), unitPanels.size()); ++i)
        unitPanels[i]->collapseArrow.setToggleState (tokens[i].getIntValue() > 0, juce::dontSendNotification);
}

void UnitList::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[4]);
}

} // namespace mbfx::gui
