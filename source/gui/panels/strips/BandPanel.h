#pragma once

#include "gui/panels/strips/BandControlsPanel.h"
#include "gui/panels/unit/UnitList.h"
#include "gui/panels/unit/UnitListViewport.h"
#include "gui/toolkit/ScrollbarAndComboBoxLooks.h"

namespace mbfx::gui
{
// The panel of one band (0 low, 1 mid, 2 high): the band's control strip on top and, below
// it, the band's unit list in a viewport that cannot be scrolled. Computes the rectangles of
// the units for the list and stores the viewport's position in the GUI state
// ("bandViewPos<n>") 300 ms after the viewport reports a change, and when it goes (once
// 3000 ms have passed since it was built). The stored position is never applied. Message
// thread only.
class BandPanel : public PanelBase,
                  public juce::DragAndDropTarget,
                  public juce::ScrollBar::Listener
{
public:
    static constexpr int viewPositionStoreDelayMs = 300;
    static constexpr int readyDelayMs = 3000;

    BandPanel (int band, juce::AudioProcessorValueTreeState& tree, LevelMeter& meterLeft, LevelMeter& meterRight,
               const juce::String& orderText, const juce::String& hideStateText, double viewPosition, bool locked);
    ~BandPanel() override;

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // Any drag may end here; it changes nothing.
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragMove (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}

    void scrollBarMoved (juce::ScrollBar*, double) override;
    void timerCallback() override;

    struct Layout
    {
        juce::Rectangle<float> background, frame;
        juce::Rectangle<int> control, viewport, list;
        juce::Array<juce::Rectangle<int>> units;
        int openHeight = 0, collapsedHeight = 0;
    };
    const Layout& getLayout() const { return layout; }

    int getBandIndex() const { return bandIndex; }
    BandControlsPanel& getControls() { return controls; }
    UnitListViewport& getViewport() { return viewport; }
    UnitList* getUnitList() const { return unitList.get(); }
    bool isReady() const { return ready; }

protected:
    void markReady() { ready = true; }

private:
    void storeViewPosition();

    juce::SharedResourcePointer<ScrollbarLook> scrollbarLook;
    Layout layout;
    const int bandIndex;
    int viewPosition;
    BandControlsPanel controls;
    UnitListViewport viewport;
    std::unique_ptr<UnitList> unitList;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};
}
