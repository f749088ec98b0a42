#pragma once

#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{
    // The panel of one effect unit of a band, as its unit list and the main panel use it: the
    // drag description, the collapse arrow (a toggle whose on state means collapsed; it is given
    // no bounds) and the loading flag, set while a load is under way so that the unit takes the
    // loaded values instead of resetting them. The unit's own controls are not built yet; it
    // shows an empty unit frame. Message thread only.
    class UnitPanel : public PanelBase
    {
    public:
        UnitPanel (juce::AudioProcessorValueTreeState& tree, int band, int unit);

        void setLoadingFlag (bool loading) { loadingFlag = loading; }
        bool isLoading() const { return loadingFlag; }

        bool isCollapsed() const { return collapseArrow.getToggleState(); }

        // The band's name followed by the unit number: "low1" for unit 0 of the low band.
        const juce::String& getDescription() const { return description; }

        void paint (juce::Graphics& g) override;

        juce::TextButton collapseArrow;

    private:
        // Relays the band's list out and stores the band's collapse states.
        void collapseClicked();

        juce::AudioProcessorValueTreeState& parameters;
        const int bandIndex, unitIndex;
        const juce::String description;
        bool loadingFlag = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPanel)
    };

    // "low", "mid", "high", "master" (band 3), empty for any other band, followed by unit + 1.
    juce::String unitDescription (int band, int unit);
}
