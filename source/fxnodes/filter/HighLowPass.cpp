/*
 * Runs a high-pass and a low-pass filter pair and supplies a smoothed output gain to the frame.
 * updateParameters reads the two position controls and the gain, each with its lane, once per
 * block and hands the positions to the pair. processSamples only runs the pair over the block.
 */
#include "fxnodes/filter/HighLowPass.h"

#include "dsp/Ramps.h"

namespace mbfx::nodes::filter
{

HighLowPass::HighLowPass()
{
    gain.setCurrentAndTargetValue (1.0f);
    frame.outputGain = &gain;
}

HighLowPass::~HighLowPass() = default;

void HighLowPass::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    maxBlock = anyBlockLength;
    gain.reset (spec.sampleRate, gainRampSeconds);
    filters.prepare (spec, dsp::FilterPair::Ranges::heldToNyquist (spec.sampleRate, highpassBottomHz, topHz, lowpassBottomHz, topHz));
    filters.restAtTargets();
}

void HighLowPass::reset()
{
    filters.resetStates();
}

void HighLowPass::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                    const bool laneActive[5], int numSamples)
{
    const float hp = readKnobWithLane (params, lanes, laneActive, Knob::highpass, numSamples, positionLaneLow, positionLaneHigh);
    const float lp = readKnobWithLane (params, lanes, laneActive, Knob::lowpass, numSamples, positionLaneLow, positionLaneHigh);

    const float v = readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, 0.0f, 1.0f);
    dsp::setTargetIfChanged (gain, gainKnobToLinear (v));

    // The pending flag is passed with the positions and cleared straight after, so the pair sees
    // each pending request in one update only.
    filters.update (hp, lp, coefficientsPending);
    coefficientsPending = false;
}

void HighLowPass::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                  const bool[5], int numSamples)
{
    filters.process (block, numSamples);
}

void HighLowPass::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);
    filters.setPositionsNow (knobValues[Knob::highpass], knobValues[Knob::lowpass]);
    // The gain knob is clamped to 0..1 here, the same range that updateParameters reads it within.
    gain.setCurrentAndTargetValue (gainKnobToLinear (juce::jlimit (0.0f, 1.0f, knobValues[Knob::gain])));
}

} // namespace mbfx::nodes::filter
