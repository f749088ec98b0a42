/*
 * Builds the editor at its scaled size, keeps references to the processor, the eight level meters,
 * the signal view and the effect-order table, and paints a plain background.
 */
#include "gui/panels/PluginEditor.h"

namespace mbfx::gui
{

PluginEditor::PluginEditor (
    juce::AudioProcessor& p, float scale,
    LevelMeter& outputLeft, LevelMeter& outputRight, LevelMeter& lowLeft, LevelMeter& lowRight,
    LevelMeter& midLeft, LevelMeter& midRight, LevelMeter& highLeft, LevelMeter& highRight,
    SignalView& view, int (&fxOrder)[3][5])
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      meters { &outputLeft, &outputRight, &lowLeft, &lowRight, &midLeft, &midRight, &highLeft, &highRight },
      signalView (view),
      fxOrderTable (fxOrder)
{
    // A scale of 1.5 gives 1725 x 555, and rounding keeps fractional scales in whole pixels.
    setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
}

PluginEditor::~PluginEditor() = default;

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f24));
}

} // namespace mbfx::gui
