#include "fxnodes/dynamics/DynamicsNodeBase.h"

#include "fxnodes/dynamics/DynamicsDetector.h"

namespace mbfx::nodes::dynamics
{

namespace
{
    // The detector block comes from the base's follower set-up; the follower itself never runs.
    constexpr float kFollowerRiseSeconds = 0.1f;
    constexpr float kFollowerFallSeconds = 0.35f;
}

DynamicsNodeBase::DynamicsNodeBase (float initialThresholdPosition, bool fadeInputBeforeDetection)
    : thresholdSmoother (initialThresholdPosition),
      fadesInput (fadeInputBeforeDetection)
{
}

DynamicsNodeBase::~DynamicsNodeBase() = default;

void DynamicsNodeBase::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSlewFollower (spec, kFollowerRiseSeconds, kFollowerFallSeconds);

    const double fs = spec.sampleRate;
    thresholdSmoother.reset (fs, thresholdRampSeconds);
    makeupSmoother.reset (fs, makeupRampSeconds);
    attackSmoother.reset (fs, timeRampSeconds);
    releaseSmoother.reset (fs, timeRampSeconds);

    restartFadeIn (fadeIn, fs);

    reset();
}

void DynamicsNodeBase::process (juce::dsp::ProcessContextReplacing<float>& context,
                                  const juce::dsp::AudioBlock<float>& lanes,
                                  const FxNodeParams& params,
                                  const bool laneActive[5],
                                  int numSamples)
{
    updateParameters (lanes, params, laneActive, numSamples);

    auto& output = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) output.getNumSamples(), (int) followerBlock.getNumSamples());
    if (n <= 0 || output.getNumChannels() == 0)
        return;

    auto block = output.getSubBlock (0, (size_t) n);

    // Before detection, so that the fade-in also lowers the detected level.
    if (fadesInput && fadeIn.isSmoothing())
        block.multiplyBy (fadeIn);

    fillSumDetector (block, followerBlock.getChannelPointer (0), n);
    processSamples (block, n);

    block.multiplyBy (makeupSmoother);
}

void DynamicsNodeBase::processSamples (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples(), (int) followerBlock.getNumSamples());
    if (numSamples <= 0 || block.getNumChannels() == 0)
        return;

    applyGain (followerBlock.getChannelPointer (0), block.getChannelPointer (0),
               block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr, numSamples);
}

void DynamicsNodeBase::setControlsNow (const std::array<float, 5>& knobValues) noexcept
{
    thresholdSmoother.setCurrentAndTargetValue (knobValues[0]);
    attackSmoother.setCurrentAndTargetValue (knobValues[1]);
    releaseSmoother.setCurrentAndTargetValue (knobValues[2]);
    makeupSmoother.setCurrentAndTargetValue (gainKnobToLinear (knobValues[3]));
}

} // namespace mbfx::nodes::dynamics
