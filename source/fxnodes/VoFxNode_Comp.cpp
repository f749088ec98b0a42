/*
 * A feed-forward compressor node. Each block, updateParameters smooths the threshold, attack,
 * release and makeup positions. It turns them into a linear threshold, a gain exponent and
 * one-pole coefficients. process then fills the base's follower block with fillSumDetector and
 * runs processSamples, which derives and applies a per-sample gain. Last, it multiplies by the
 * smoothed makeup gain. envelope and gain carry over from block to block. button1 picks a 4:1 or
 * 16:1 ratio.
 */
#include "VoFxNode_Comp.h"

#include "DspMappings.h"
#include "DynamicsDetector.h"
#include "StateFlush.h"

namespace
{
    using FastMath = juce::dsp::FastMathApproximations;

    // Ramp lengths of the four parameter smoothers, in seconds.
    constexpr float kThresholdRampSeconds = 0.001f;
    constexpr float kMakeupRampSeconds = 0.001f;
    constexpr float kTimeRampSeconds = 0.002f;

    // The detector block comes from the base's follower set-up; the follower itself never runs.
    constexpr float kFollowerRiseSeconds = 0.1f;
    constexpr float kFollowerFallSeconds = 0.35f;

    // The two ratios the first toggle chooses between.
    constexpr float kLowRatio = 4.0f;
    constexpr float kHighRatio = 16.0f;

    // Scale of the one-pole time constants: c = exp (-scale / (seconds x fs)).
    constexpr double kBallisticsScale = 1.0023934841156006;

    // The quotient in double precision from the time in single precision, rounded to float
    // before the rational exponential.
    float ballisticsCoefficient (float seconds, double sampleRate) noexcept
    {
        // For 10 ms at 48 kHz the quotient is about -1.0024 / 480 = -0.002088, giving c of about
        // 0.99791. Longer times push c toward 1 and slow the one-pole.
        return FastMath::exp ((float) (-kBallisticsScale / ((double) seconds * sampleRate)));
    }
}

VoFxNode_Comp::VoFxNode_Comp()
{
    // setRatio recomputes thresholdFactor from the threshold set just before. The factor therefore
    // matches 4:1 whatever ratio held when the threshold was first set.
    setThresholdFromPosition (thresholdSmoother.getTargetValue());
    setRatio (false);
    setAttackFromPosition (attackSmoother.getTargetValue());
    setReleaseFromPosition (releaseSmoother.getTargetValue());
}

VoFxNode_Comp::~VoFxNode_Comp() = default;

void VoFxNode_Comp::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // spec is stored first because the follower set-up and the coefficient setters read
    // spec.sampleRate.
    prepareSlewFollower (spec, kFollowerRiseSeconds, kFollowerFallSeconds);

    const double fs = spec.sampleRate;
    thresholdSmoother.reset (fs, kThresholdRampSeconds);
    makeupSmoother.reset (fs, kMakeupRampSeconds);
    attackSmoother.reset (fs, kTimeRampSeconds);
    releaseSmoother.reset (fs, kTimeRampSeconds);

    restartFadeIn (fadeIn, fs);

    // reset clears only the detector envelope; the smoothed gain g keeps its last value.
    reset();
}

void VoFxNode_Comp::reset()
{
    envelope = 0.0f;
}

void VoFxNode_Comp::setThresholdFromPosition (float v) noexcept
{
    // -60 dB at 0, -19.37 dB at 0.5, +6 dB at 1.
    threshold = decibelsToGainWithFloor (66.0f * std::pow (v, 0.7f) - 60.0f);
    // With exponent = 1/R - 1, the target gain env^exponent x T^(1 - 1/R) equals (env/T)^(1/R -
    // 1). At 4:1 and env = 2T (6 dB over), the gain is 2^-0.75 = 0.595, so the output sits 1.5 dB
    // over the threshold.
    thresholdFactor = std::pow (threshold, 1.0f - 1.0f / ratio);
}

void VoFxNode_Comp::setRatio (bool high) noexcept
{
    ratio = high ? kHighRatio : kLowRatio;
    // The exponent is -0.75 at 4:1 and -0.9375 at 16:1. thresholdFactor is redone here because it
    // depends on the ratio.
    exponent = 1.0f / ratio - 1.0f;
    thresholdFactor = std::pow (threshold, 1.0f - 1.0f / ratio);
}

void VoFxNode_Comp::setAttackFromPosition (float v) noexcept
{
    // The curve value scales the span above the 0.3 ms minimum; the coefficient follows from the
    // time in seconds.
    const float attackMs = 0.3f + 99.7f * expCurve01 (v);
    attackCoefficient = ballisticsCoefficient (attackMs * 0.001f, spec.sampleRate);
}

void VoFxNode_Comp::setReleaseFromPosition (float v) noexcept
{
    const float releaseMs = 8.0f + 992.0f * expCurve01 (v);
    releaseCoefficient = ballisticsCoefficient (releaseMs * 0.001f, spec.sampleRate);
    // The detector releases four times faster than the gain.
    detectorCoefficient = ballisticsCoefficient (0.25f * releaseMs * 0.001f, spec.sampleRate);
}

void VoFxNode_Comp::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                      const bool laneActive[5], int numSamples)
{
    // The flag is read once, before it is cleared below. On the first update all three
    // coefficients are recomputed even though no smoother ramps.
    const bool recomputeAll = coefficientsPending;

    thresholdSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 0, numSamples, 0.0f, 1.0f));
    // getNextValue runs once per block. A 1 ms ramp at 48 kHz has 48 steps, so it spans 48 blocks
    // rather than 1 ms.
    if (recomputeAll || thresholdSmoother.isSmoothing())
        setThresholdFromPosition (thresholdSmoother.getNextValue());

    // The ratio is read every block without smoothing; any button value above 0 selects 16:1.
    setRatio (params.button1.load (std::memory_order_relaxed) > 0.0f);

    attackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 1, numSamples, 0.00001f, 0.999999f));
    if (recomputeAll || attackSmoother.isSmoothing())
        setAttackFromPosition (attackSmoother.getNextValue());

    releaseSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 2, numSamples, 0.0001f, 0.99999f));
    if (recomputeAll || releaseSmoother.isSmoothing())
        setReleaseFromPosition (releaseSmoother.getNextValue());

    // Makeup is smoothed in linear gain and not stepped here: multiplyBy in process advances it
    // per sample.
    makeupSmoother.setTargetValue (gainKnobToLinear (readKnobWithLane (params, lanes, laneActive, 3, numSamples, 0.0f, 1.0f)));

    coefficientsPending = false;
}

void VoFxNode_Comp::processSamples (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    // The count is capped by both the audio block and the detector block, so neither is read past
    // its end.
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples(), (int) followerBlock.getNumSamples());
    if (numSamples <= 0 || block.getNumChannels() == 0)
        return;

    // Only channels 0 and 1 are touched; a mono block leaves right null and is still compressed.
    const float* detector = followerBlock.getChannelPointer (0);
    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    // Local copies keep the per-sample loop off the members; the members are written back after
    // the loop.
    const float t0 = threshold, k = exponent, f = thresholdFactor;
    const float ca = attackCoefficient, cr = releaseCoefficient, cd = detectorCoefficient;
    float env = envelope, g = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        const float d = detector[i];

        // Instant rise, release toward the detector with cd.
        env = d >= env ? d : d + (env - d) * cd;

        // (env / T)^(1/R - 1) above the threshold; the power only runs while compressing.
        const float target = env > t0 ? std::pow (env, k) * f : 1.0f;

        // A gain above its target must drop (more compression) and uses the attack coefficient. A
        // gain below its target recovers toward 1 with the release coefficient.
        g = target + (g - target) * (g > target ? ca : cr);

        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    // Flushing the envelope keeps tiny values from lingering across silent blocks.
    flushStateToZero (env);
    envelope = env;
    gain = g;
}

void VoFxNode_Comp::process (juce::dsp::ProcessContextReplacing<float>& context,
                             const juce::dsp::AudioBlock<float>& lanes,
                             const FxNodeParams& params,
                             const bool laneActive[5],
                             int numSamples)
{
    // Parameters are updated before the size check, so the smoothers step even on a block that is
    // skipped.
    updateParameters (lanes, params, laneActive, numSamples);

    auto& output = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) output.getNumSamples(), (int) followerBlock.getNumSamples());
    if (n <= 0 || output.getNumChannels() == 0)
        return;

    auto block = output.getSubBlock (0, (size_t) n);

    // The detector must be filled from this block before processSamples reads it.
    fillSumDetector (block, followerBlock.getChannelPointer (0), n);
    processSamples (block, n);

    // Makeup is applied after the gain stage, so it never reaches the detector.
    block.multiplyBy (makeupSmoother);
}

// Jumps the smoothers and recomputes the coefficients at once, with no ramp. setRatio runs first
// so that setThresholdFromPosition computes thresholdFactor with the new ratio. knobValues[4] is
// not used.
void VoFxNode_Comp::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    thresholdSmoother.setCurrentAndTargetValue (knobValues[0]);
    attackSmoother.setCurrentAndTargetValue (knobValues[1]);
    releaseSmoother.setCurrentAndTargetValue (knobValues[2]);
    makeupSmoother.setCurrentAndTargetValue (gainKnobToLinear (knobValues[3]));

    setRatio (toggleValues[0] > 0.0f);
    setThresholdFromPosition (knobValues[0]);
    setAttackFromPosition (knobValues[1]);
    setReleaseFromPosition (knobValues[2]);
}
