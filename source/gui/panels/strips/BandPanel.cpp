/*
 * Lays out one band panel and keeps its viewport position in the editor's GUI state. updateLayout
 * splits the area into a background, a control-strip rectangle above a frame, and a viewport
 * inside the frame. It also gives each list slot a rectangle whose height depends on whether its
 * unit is collapsed and passes those rectangles to the unit list. Scroll-bar moves restart a
 * one-shot timer whose callback stores the position. The destructor stores it too, but only after
 * the delayed ready callback has run.
 */
#include "gui/panels/strips/BandPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "gui/panels/editor/PluginEditor.h"

namespace mbfx::gui
{
namespace
{

    // The vertical pixels between consecutive unit rectangles.
    constexpr int kUnitGap = 3;
    // Added once to the list height on top of the unit heights.
    constexpr int kListExtraHeight = 12;
}

BandPanel::BandPanel (int band, juce::AudioProcessorValueTreeState& tree, LevelMeter& meterLeft,
                      LevelMeter& meterRight, const juce::String& orderText, const juce::String& hideStateText,
                      double storedViewPosition, bool locked)
    : bandIndex (band),
      viewPosition ((int) juce::jlimit (-1.0e9, 1.0e9, std::isfinite (storedViewPosition) ? storedViewPosition : 0.0)),
      controls (band, meterLeft, meterRight, locked)
{
    viewport.bandIndex = band;

    addAndMakeVisible (controls);
    unitList = std::make_unique<UnitList> (band, tree, orderText, hideStateText);
    addAndMakeVisible (*unitList);
    addAndMakeVisible (viewport);

    viewport.setLookAndFeel (scrollbarLook);
    viewport.setScrollBarsShown (false, false, false, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    viewport.getVerticalScrollBar().addListener (this);
    // false: the viewport does not delete the list; unitList owns it.
    viewport.setViewedComponent (unitList.get(), false);

    setOpaque (true);

    // The SafePointer turns the callback into a no-op when the panel is deleted within the delay.
    juce::Timer::callAfterDelay (readyDelayMs, [safe = juce::Component::SafePointer<BandPanel> (this)] {
        if (safe != nullptr)
            safe->markReady();
    });
}

BandPanel::~BandPanel()
{
    stopTimer();
    // Before ready is set, the position is left as it is in the GUI state.
    if (ready)
        storeViewPosition();

    viewport.getVerticalScrollBar().removeListener (this);
    unitList.reset();
    viewport.setLookAndFeel (nullptr);
}

void BandPanel::storeViewPosition()
{
    // Without editor services, neither the member nor the GUI state changes.
    if (auto* services = findEditorServices (*this))
    {
        viewPosition = viewport.getViewPositionY();
        services->setBandViewPos (bandIndex, (double) viewPosition);
    }
}

void BandPanel::scrollBarMoved (juce::ScrollBar*, double)
{
    // Each move restarts the timer, so the store happens 300 ms after the last move of a burst.
    startTimer (viewPositionStoreDelayMs);
}

void BandPanel::timerCallback()
{
    stopTimer();
    storeViewPosition();
}

void BandPanel::updateLayout()
{
    recordLayoutArea();

    // For a 400-wide area: a = 2 and b = 3; a and b are clamped to 1..3 and 1..3.5.
    const float a = juce::jlimit (1.0f, 3.0f, layoutAreaF.getWidth() * 0.005f);
    const float b = juce::jlimit (1.0f, 3.5f, a * 1.5f);
    layout.background = layoutAreaF.reduced (a, b);

    const float c = juce::jlimit (1.3f, 3.5f, layout.background.getWidth() * 0.009f);
    auto frame = layout.background.reduced (c, c);
    // The strip's height is 29% of the frame's width, capped at the frame's height, so the frame
    // never goes negative.
    const float d = juce::jmin (frame.getHeight(), frame.getWidth() * 0.29f);
    frame.removeFromTop (d);
    layout.frame = frame;

    auto v = frame.toNearestInt();
    v.removeFromTop (3);
    v.removeFromBottom (5);
    v.removeFromLeft (1);
    v.removeFromRight (1);
    layout.viewport = v;

    layout.openHeight = juce::jmax (0, truncToInt ((float) v.getHeight() * 0.91f));
    layout.collapsedHeight = juce::jmax (0, truncToInt ((float) v.getHeight() * 0.065f));
    const int slotWidth = juce::jmax (0, v.getWidth() - 2);

    auto heightOf = [this] (int unit) {
        return unitList->isUnitCollapsed (unit) ? layout.collapsedHeight : layout.openHeight;
    };

    layout.units.clearQuick();
    int y = 1;
    // Slot k shows unit getOrder(k); starting at y = 1, each slot's top is the previous top plus
    // its height plus kUnitGap.
    for (int k = 0; k < UnitList::numSlots; ++k)
    {
        const int h = heightOf (unitList->getOrder (k));
        layout.units.add ({ 1, y, slotWidth, h });
        y += h + kUnitGap;
    }

    int total = kListExtraHeight;
    // Sums heights by unit index 0..numSlots-1, plus kListExtraHeight.
    for (int u = 0; u < UnitList::numSlots; ++u)
        total += heightOf (u);
    layout.list = { v.getX(), v.getY(), v.getWidth(), juce::jmax (0, total) };

    unitList->setUnitRectangles (layout.units);
    viewport.setScrollBarThickness (scrollbarLook->getDefaultScrollbarWidth());

    // The part of the background above the frame, shrunk by 5% of its height and at least 1 pixel,
    // holds the control strip.
    auto control = layout.background.withBottom (layout.frame.getY()).toNearestInt();
    layout.control = control.reduced (juce::jmax (1, truncToInt ((float) control.getHeight() * 0.05f)));
}

void BandPanel::resized()
{
    updateLayout();
    controls.setBounds (layout.control);
    viewport.setBounds (layout.viewport);
    unitList->setBounds (layout.list);
}

void BandPanel::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[0]);
    g.setColour ((*colourScheme)[1]);
    // Scheme entry 0 fills the panel, entry 1 fills the rounded background, and entry 4 fills the
    // frame, which gets a faint white outline.
    g.fillRoundedRectangle (layout.background, 4.0f);
    g.setColour ((*colourScheme)[4]);
    g.fillRect (layout.frame);
    g.setColour (juce::Colour (0x30ffffff));
    g.drawRect (layout.frame, 1.0f);
}
}
