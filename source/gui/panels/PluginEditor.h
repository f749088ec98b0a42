#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/SignalView.h"

// The plug-in window. Opens at 1150 x 370 times the scale it is given (the stored one).
class Zuzuroze2_freeAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int baseWidth = 1150, baseHeight = 370;

    Zuzuroze2_freeAudioProcessorEditor (juce::AudioProcessor& processor, float scale,
                                        VoMeter& outputLeft, VoMeter& outputRight,
                                        VoMeter& lowLeft, VoMeter& lowRight,
                                        VoMeter& midLeft, VoMeter& midRight,
                                        VoMeter& highLeft, VoMeter& highRight,
                                        WaveformViewComponent& view, int (&fxOrder)[3][5]);
    ~Zuzuroze2_freeAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    juce::AudioProcessor& audioProcessor;
    VoMeter* meters[8];
    WaveformViewComponent& signalView;
    int (&fxOrderTable)[3][5];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zuzuroze2_freeAudioProcessorEditor)
};
