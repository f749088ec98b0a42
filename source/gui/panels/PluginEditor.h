#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/SignalView.h"

class Zuzuroze2_freeAudioProcessor;

// The plug-in window. Opens at 1150 x 370 times the stored scale.
class Zuzuroze2_freeAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int baseWidth = 1150, baseHeight = 370;

    Zuzuroze2_freeAudioProcessorEditor (Zuzuroze2_freeAudioProcessor& processor,
                                        VoMeter& outputLeft, VoMeter& outputRight,
                                        VoMeter& lowLeft, VoMeter& lowRight,
                                        VoMeter& midLeft, VoMeter& midRight,
                                        VoMeter& highLeft, VoMeter& highRight,
                                        WaveformViewComponent& view, int (&fxOrder)[3][5]);
    ~Zuzuroze2_freeAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    Zuzuroze2_freeAudioProcessor& audioProcessor;
    VoMeter* meters[8];
    WaveformViewComponent& signalView;
    int (&fxOrderTable)[3][5];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zuzuroze2_freeAudioProcessorEditor)
};
