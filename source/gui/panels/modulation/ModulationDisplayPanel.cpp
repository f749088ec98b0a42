#include "gui/panels/modulation/ModulationDisplayPanel.h"

namespace mbfx::gui
{

namespace
{
    constexpr float frameInsetPerWidth = 0.012f;
    constexpr float cornerSize = 4.0f;
    constexpr float innerBrightening = 0.07f, outlineBrightening = 0.29f;
}

ModulationDisplayPanel::ModulationDisplayPanel (SignalView& view) : signalView (view)
{
    // Set here rather than in the view's constructor: the processor that owns the view may be
    // built on a host thread, where a component must not repaint.
    signalView.setOpaque (true);
    addAndMakeVisible (signalView);
    setOpaque (true);
}

ModulationDisplayPanel::~ModulationDisplayPanel()
{
    setRunning (false);
}

void ModulationDisplayPanel::setRunning (bool shouldRun)
{
    if (shouldRun == running)
        return;
    running = shouldRun;

    if (shouldRun)
    {
        // Due at once: the thread's first call hands over what the view holds from before.
        thread.start ({ std::make_shared<OnScreenWatch::ThreadGate> (onScreen), signalView.getSliceClient() });
        startTimer (captureDelayMs);
        return;
    }

    signalView.setCaptureEnabled (false);
    stopTimer();
    thread.stop();
}

void ModulationDisplayPanel::timerCallback()
{
    stopTimer();
    if (running)
        signalView.setCaptureEnabled (true);
}

void ModulationDisplayPanel::updateLayout()
{
    recordLayoutArea();
    layout.outer = layoutAreaF.reduced (1.0f);
    layout.inner = layout.outer.reduced (juce::jmax (1.0f, layout.outer.getWidth() * frameInsetPerWidth));
    layout.view = layout.inner.reduced (1.0f);
}

void ModulationDisplayPanel::resized()
{
    updateLayout();
    const auto& v = layout.view;
    signalView.setBounds (juce::roundToInt (v.getX()), juce::roundToInt (v.getY()),
                          juce::roundToInt (v.getWidth()), juce::roundToInt (v.getHeight()));
}

void ModulationDisplayPanel::paint (juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    g.fillAll (scheme[1]);
    g.setColour (scheme[4]);
    g.fillRoundedRectangle (layout.outer, cornerSize);
    g.setColour (scheme[4].brighter (innerBrightening));
    g.fillRoundedRectangle (layout.inner, cornerSize);
    g.setColour (scheme[4].brighter (outlineBrightening));
    g.drawRoundedRectangle (layout.inner, cornerSize, 1.0f);
}

} // namespace mbfx::gui
