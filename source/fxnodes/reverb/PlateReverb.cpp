/*
 * Runs the plate reverb as an effect node. Knob values, read from lanes or set at once, go through
 * setControls to the diffuser's pre-delay smoother, the tank's decay and damping targets, and the
 * output gain ramp. Each block runs in place through the diffuser and then the tank. prepare sizes
 * both stages for the sample rate and clears them.
 */
#include "fxnodes/reverb/PlateReverb.h"

namespace mbfx::nodes::reverb
{

PlateReverb::PlateReverb()
{
    frame.inputScale = inputFactor;
    frame.outputScale = outputFactor;
    // The frame holds a pointer to this smoother, so the gain targets set in setControls reach it.
    frame.outputGain = &outputGain;
}

PlateReverb::~PlateReverb() = default;

void PlateReverb::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    maxBlock = anyBlockLength;
    diffuser.prepare (spec);
    tank.prepare (spec);

    outputGain.reset (spec.sampleRate, (double) gainRampSeconds);
    // Keeps the latest target but ends any ramp, so prepare never leaves a fade running at the new
    // rate.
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

void PlateReverb::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                    const bool laneActive[5], int numSamples)
{
    setControls (readKnobWithLane (params, lanes, laneActive, Knob::preDelay, numSamples, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, Knob::decay, numSamples, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, Knob::highDamping, numSamples, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, knobLow, knobHigh));
}

void PlateReverb::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                  const bool[5], int)
{
    auto audio = block;
    juce::dsp::ProcessContextReplacing<float> kernel (audio);
    diffuser.referencePath = referencePath;
    tank.referencePath = referencePath;
    // The tank takes the diffuser's output in place, and leaves the block untouched unless it has
    // two channels and at least one sample.
    diffuser.process (kernel);
    tank.process (kernel);
}

void PlateReverb::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4>)
{
    setControls (knobValues[Knob::preDelay], knobValues[Knob::decay], knobValues[Knob::highDamping],
                 knobValues[Knob::gain]);
}

} // namespace mbfx::nodes::reverb
