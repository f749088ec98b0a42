#include "gui/panels/PluginEditor.h"

Zuzuroze2_freeAudioProcessorEditor::Zuzuroze2_freeAudioProcessorEditor (
    juce::AudioProcessor& p, float scale,
    VoMeter& outputLeft, VoMeter& outputRight, VoMeter& lowLeft, VoMeter& lowRight,
    VoMeter& midLeft, VoMeter& midRight, VoMeter& highLeft, VoMeter& highRight,
    WaveformViewComponent& view, int (&fxOrder)[3][5])
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      meters { &outputLeft, &outputRight, &lowLeft, &lowRight, &midLeft, &midRight, &highLeft, &highRight },
      signalView (view),
      fxOrderTable (fxOrder)
{
    setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
}

Zuzuroze2_freeAudioProcessorEditor::~Zuzuroze2_freeAudioProcessorEditor() = default;

void Zuzuroze2_freeAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f24));
}
