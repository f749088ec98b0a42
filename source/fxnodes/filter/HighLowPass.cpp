#include "fxnodes/filter/HighLowPass.h"

namespace mbfx::nodes::filter
{

HighLowPass::HighLowPass()
{
    gain.setCurrentAndTargetValue (1.0f);
}

HighLowPass::~HighLowPass() = default;

void HighLowPass::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    invSampleRate = 1.0f / juce::jmax ((float) spec.sampleRate, 1.0f);
    gain.reset (spec.sampleRate, gainRampSeconds);
    filters.prepareFilters (*this, highpassBottomHz, topHz, lowpassBottomHz, topHz);
}

void HighLowPass::reset()
{
    resetTptFilterStates();
}

void HighLowPass::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                      const bool laneActive[5], int numSamples)
{
    const float hp = readKnobWithLane (params, lanes, laneActive, 0, numSamples, positionLaneLow, positionLaneHigh);
    const float lp = readKnobWithLane (params, lanes, laneActive, 1, numSamples, positionLaneLow, positionLaneHigh);

    const float v = readKnobWithLane (params, lanes, laneActive, 2, numSamples, 0.0f, 1.0f);
    const float newGain = gainKnobToLinear (v);
    if (newGain != gain.getTargetValue())
        gain.setTargetValue (newGain);

    filters.update (*this, hp, lp);
}

void HighLowPass::process (juce::dsp::ProcessContextReplacing<float>& context,
                             const juce::dsp::AudioBlock<float>& lanes,
                             const FxNodeParams& params,
                             const bool laneActive[5],
                             int numSamples)
{
    if (highpass == nullptr || lowpass == nullptr || numSamples <= 0)
        return;

    updateParameters (lanes, params, laneActive, numSamples);

    auto block = context.getOutputBlock().getSubBlock (0, (size_t) numSamples);
    processTptFilters (block, numSamples);
    block.multiplyBy (gain);
}

void HighLowPass::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);
    filters.setPositionsNow (*this, knobValues[0], knobValues[1]);
    gain.setCurrentAndTargetValue (gainKnobToLinear (juce::jlimit (0.0f, 1.0f, knobValues[2])));
}

} // namespace mbfx::nodes::filter
