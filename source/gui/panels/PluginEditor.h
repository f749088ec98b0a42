/*
 * Declares the plug-in window, which keeps references to objects its creator owns, so it must be
 * destroyed before any of them.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

// The plug-in window. Opens at 1150 x 370 times the scale it is given (the stored one).
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int baseWidth = 1150, baseHeight = 370;

    PluginEditor (juce::AudioProcessor& processor, float scale,
                                        LevelMeter& outputLeft, LevelMeter& outputRight,
                                        LevelMeter& lowLeft, LevelMeter& lowRight,
                                        LevelMeter& midLeft, LevelMeter& midRight,
                                        LevelMeter& highLeft, LevelMeter& highRight,
                                        SignalView& view, int (&fxOrder)[3][5]);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;

private:
    juce::AudioProcessor& audioProcessor;
    // The editor does not own these pointers; they are in the constructor's order: output, low,
    // mid, high, each left then right.
    LevelMeter* meters[8];
    SignalView& signalView;
    // A reference to the caller's table of three rows of five ints; nothing is copied, so a change
    // on either side is seen by both.
    int (&fxOrderTable)[3][5];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace mbfx::gui
