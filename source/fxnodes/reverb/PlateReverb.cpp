#include "fxnodes/reverb/PlateReverb.h"

namespace mbfx::nodes::reverb
{

PlateReverb::PlateReverb() = default;

PlateReverb::~PlateReverb() = default;

void PlateReverb::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    diffuser.prepare (spec);
    tank.prepare (spec);

    outputGain.reset (spec.sampleRate, (double) gainRampSeconds);
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());

    reset();
}

void PlateReverb::reset()
{
    diffuser.reset();
    tank.reset();
}

void PlateReverb::setControls (float pre, float decayKnob, float hiDamp, float gainKnob)
{
    diffuser.preDelaySmoother.setTargetValue (pre);
    tank.setDecay (decayKnob);
    tank.setDamping (hiDamp);
    outputGain.setTargetValue (gainKnobToLinear (gainKnob));
}

void PlateReverb::process (juce::dsp::ProcessContextReplacing<float>& context,
                               const juce::dsp::AudioBlock<float>& lanes,
                               const FxNodeParams& params,
                               const bool laneActive[5],
                               int numSamples)
{
    auto block = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());

    if (n <= 0)
        return;

    setControls (readKnobWithLane (params, lanes, laneActive, 0, n, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, 1, n, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, 2, n, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, 3, n, knobLow, knobHigh));

    auto sub = block.getSubBlock (0, (size_t) n);
    juce::dsp::ProcessContextReplacing<float> kernel (sub);

    sub.multiplyBy (inputFactor);
    diffuser.process (kernel);
    tank.process (kernel);
    sub.multiplyBy (outputFactor);
    sub.multiplyBy (outputGain);
}

void PlateReverb::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4>)
{
    setControls (knobValues[0], knobValues[1], knobValues[2], knobValues[3]);
}

} // namespace mbfx::nodes::reverb
