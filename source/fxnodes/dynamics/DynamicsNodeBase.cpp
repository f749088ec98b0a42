/*
 * Holds the once-per-block control path and the block processing that the compressor and the gate
 * share. prepare sizes the detector buffer, sets the smoother ramps for the new sample rate and
 * then calls the node's reset. updateParameters moves knob and lane values into the smoothers and
 * calls the node's position setters. processSamples fills the detector with |L + R| and passes it,
 * with both channel pointers, to the node's applyGain. Make-up gain is left to the block frame,
 * which reads it through the smoother pointer set in the constructor.
 */
#include "fxnodes/dynamics/DynamicsNodeBase.h"

#include "fxnodes/dynamics/DynamicsDetector.h"

namespace mbfx::nodes::dynamics
{

DynamicsNodeBase::DynamicsNodeBase (float initialThresholdPosition, TimeKnobBounds timeKnobBoundsToUse) noexcept
    : thresholdSmoother (initialThresholdPosition),
      timeKnobBounds (timeKnobBoundsToUse)
{
    // applyGain never applies make-up; the frame reads it from this smoother after the node's
    // gain.
    frame.outputGain = &makeupSmoother;
}

DynamicsNodeBase::~DynamicsNodeBase() = default;

void DynamicsNodeBase::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // This is one channel of maximumBlockSize samples, and processSamples writes numSamples values
    // into it, so a block must not be longer. maxBlock is set to the same length.
    detector.setSize (1, (int) spec.maximumBlockSize);
    detector.clear();
    maxBlock = detector.getNumSamples();

    const double fs = spec.sampleRate;
    thresholdSmoother.reset (fs, thresholdRampSeconds);
    makeupSmoother.reset (fs, makeupRampSeconds);
    attackSmoother.reset (fs, timeRampSeconds);
    releaseSmoother.reset (fs, timeRampSeconds);

    reset();
}

void DynamicsNodeBase::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                         const bool laneActive[5], int numSamples)
{
    // The flag is read before the updates and cleared at the end. While it is set, all three
    // setters run even when no smoother is ramping, so the coefficients match the targets.
    const bool recomputeAll = coefficientsPending;
    const auto& b = timeKnobBounds;

    thresholdSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::threshold, numSamples, 0.0f, 1.0f));
    // Each setter gets one smoother step per block, not one per sample, so a ramp advances one
    // step per block.
    if (recomputeAll || thresholdSmoother.isSmoothing())
        setThresholdFromPosition (thresholdSmoother.getNextValue());

    // Attack and release are clamped to the node's bounds; the compressor, for example, uses
    // 0.00001..0.999999 for attack.
    attackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::attack, numSamples, b.attackLow, b.attackHigh));
    if (recomputeAll || attackSmoother.isSmoothing())
        setAttackFromPosition (attackSmoother.getNextValue());

    releaseSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::release, numSamples, b.releaseLow, b.releaseHigh));
    if (recomputeAll || releaseSmoother.isSmoothing())
        setReleaseFromPosition (releaseSmoother.getNextValue());

    // Only the target is set here, because the frame steps this smoother.
    makeupSmoother.setTargetValue (gainKnobToLinear (readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, 0.0f, 1.0f)));

    coefficientsPending = false;
}

void DynamicsNodeBase::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                       const bool[5], int numSamples)
{
    float* detected = detector.getWritePointer (0);
    fillSumDetector (block, detected, numSamples);

    // A mono block passes a null right pointer, and applyGain then scales only the left channel.
    applyGain (detected, block.getChannelPointer (0),
               block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr, numSamples);
}

void DynamicsNodeBase::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);

    thresholdSmoother.setCurrentAndTargetValue (knobValues[Knob::threshold]);
    attackSmoother.setCurrentAndTargetValue (knobValues[Knob::attack]);
    releaseSmoother.setCurrentAndTargetValue (knobValues[Knob::release]);
    makeupSmoother.setCurrentAndTargetValue (gainKnobToLinear (knobValues[Knob::gain]));

    // The setters run directly from the knob values, whatever coefficientsPending holds. Toggles
    // are ignored here; the compressor reads its ratio before calling this.
    setThresholdFromPosition (knobValues[Knob::threshold]);
    setAttackFromPosition (knobValues[Knob::attack]);
    setReleaseFromPosition (knobValues[Knob::release]);
}

} // namespace mbfx::nodes::dynamics
