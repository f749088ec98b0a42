/*
 * A gate node using the same follower-block detector as the compressor. Each block,
 * updateParameters smooths the threshold, attack and release positions into a linear threshold,
 * per-sample level steps and a hold length. process applies the fade-in, fills the detector, runs
 * a four-state gate over every sample and applies the smoothed makeup gain. level, holdCounter and
 * state persist across blocks, so an opening or closing continues over a block boundary. reset
 * closes the gate fully.
 */
#include "VoFxNode_Gate.h"

#include "DspMappings.h"
#include "DynamicsDetector.h"
#include "StateFlush.h"

namespace
{
    // Ramp lengths of the four parameter smoothers, in seconds.
    constexpr float kThresholdRampSeconds = 0.001f;
    constexpr float kMakeupRampSeconds = 0.001f;
    constexpr float kTimeRampSeconds = 0.002f;

    // The detector block comes from the base's follower set-up; the follower itself never runs.
    constexpr float kFollowerRiseSeconds = 0.1f;
    constexpr float kFollowerFallSeconds = 0.35f;

    // Gate level per sample for a linear ramp over `seconds`.
    float stepPerSample (float seconds, double sampleRate) noexcept
    {
        // At 48 kHz, 10 ms gives 1/480 = 0.00208 per sample, so a full 0-to-1 ramp takes 480
        // samples.
        return (float) (1.0 / ((double) seconds * sampleRate));
    }
}

VoFxNode_Gate::VoFxNode_Gate()
{
    setThresholdFromPosition (thresholdSmoother.getTargetValue());
    setAttackFromPosition (attackSmoother.getTargetValue());
    setReleaseFromPosition (releaseSmoother.getTargetValue());
}

VoFxNode_Gate::~VoFxNode_Gate() = default;

void VoFxNode_Gate::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // spec is stored first because the follower set-up and the step setters read spec.sampleRate.
    spec = newSpec;
    prepareSlewFollower (spec, kFollowerRiseSeconds, kFollowerFallSeconds);

    const double fs = spec.sampleRate;
    thresholdSmoother.reset (fs, kThresholdRampSeconds);
    makeupSmoother.reset (fs, kMakeupRampSeconds);
    attackSmoother.reset (fs, kTimeRampSeconds);
    releaseSmoother.reset (fs, kTimeRampSeconds);

    // The fade-in is restarted on every prepare; process applies it while it ramps.
    restartFadeIn (fadeIn, fs);

    reset();
}

void VoFxNode_Gate::reset()
{
    // Closed with a zero level and no hold left: the gate mutes until the detector reaches the
    // threshold.
    level = 0.0f;
    holdCounter = 0;
    state = Closed;
}

void VoFxNode_Gate::setThresholdFromPosition (float v) noexcept
{
    // -60 dB at 0, -23.07 dB at 0.5, 0 dB at 1.
    threshold = decibelsToGainWithFloor (60.0f * std::pow (v, 0.7f) - 60.0f);
}

void VoFxNode_Gate::setAttackFromPosition (float v) noexcept
{
    const float attackMs = 0.5f + 499.5f * expCurve01 (v);
    // The curve value scales the span above the 0.5 ms minimum.
    attackStep = stepPerSample (attackMs * 0.001f, spec.sampleRate);
}

void VoFxNode_Gate::setReleaseFromPosition (float v) noexcept
{
    const float releaseMs = 15.0f + 1485.0f * expCurve01 (v);
    // The release length in samples sets both the closing step and the hold. At 15 ms and 48 kHz
    // that is 720 samples: a step of 1/720 and a hold of 720.
    const double releaseSamples = (double) (releaseMs * 0.001f) * spec.sampleRate;
    releaseStep = (float) (1.0 / releaseSamples);
    holdLength = juce::roundToInt (releaseSamples);
}

void VoFxNode_Gate::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                      const bool laneActive[5], int numSamples)
{
    // The flag is read before it is cleared below; the first update recomputes every derived
    // value.
    const bool recomputeAll = coefficientsPending;

    // Each of the first three knobs moves one smoother step per block, and its derived value is
    // recomputed only while it ramps.
    thresholdSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 0, numSamples, 0.0f, 1.0f));
    if (recomputeAll || thresholdSmoother.isSmoothing())
        setThresholdFromPosition (thresholdSmoother.getNextValue());

    attackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 1, numSamples, 0.0f, 1.0f));
    if (recomputeAll || attackSmoother.isSmoothing())
        setAttackFromPosition (attackSmoother.getNextValue());

    releaseSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 2, numSamples, 0.0f, 1.0f));
    if (recomputeAll || releaseSmoother.isSmoothing())
        setReleaseFromPosition (releaseSmoother.getNextValue());

    // Makeup is smoothed in linear gain and advanced per sample by multiplyBy in process.
    makeupSmoother.setTargetValue (gainKnobToLinear (readKnobWithLane (params, lanes, laneActive, 3, numSamples, 0.0f, 1.0f)));

    coefficientsPending = false;
}

void VoFxNode_Gate::processSamples (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    // The count is capped by both blocks, so the detector is never read past its end.
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples(), (int) followerBlock.getNumSamples());
    if (numSamples <= 0 || block.getNumChannels() == 0)
        return;

    const float* detector = followerBlock.getChannelPointer (0);
    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    // Local copies of the gate state; they are written back after the loop.
    const float t0 = threshold, sa = attackStep, sr = releaseStep;
    const int hold = holdLength;
    float l = level;
    int counter = holdCounter;
    int s = state;

    // Raises the level by one attack step. Only when it passes 1 does the gate become Open, with a
    // full hold. A level of exactly 1 stays Opening for one more sample.
    auto attack = [&]() -> float
    {
        l += sa;
        if (l > 1.0f)
        {
            l = 1.0f;
            s = Open;
            counter = hold;
            return 1.0f;
        }
        return l;
    };

    // Lowers the level by one release step. Going below 0 clamps it and closes the gate; the hold
    // counter is left as it is.
    auto release = [&]() -> float
    {
        l -= sr;
        if (l < 0.0f)
        {
            l = 0.0f;
            s = Closed;
            return 0.0f;
        }
        return l;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // A detector value equal to the threshold counts as above.
        const bool above = detector[i] >= t0;
        float g;

        switch (s)
        {
            case Closed:
                // The first sample above the threshold already takes one attack step, so its gain
                // is attackStep rather than 0.
                if (above) { s = Opening; g = attack(); }
                else       { g = 0.0f; }
                break;

            case Opening:
                // Once opening, the gate keeps rising whatever the detector does, until it is
                // fully open.
                g = attack();
                break;

            case Open:
                // Each sample above the threshold reloads the hold. With a 720-sample hold, the
                // gate stays at 1 for 720 samples below the threshold, then starts closing.
                if (above)            { counter = hold; g = 1.0f; }
                else if (counter > 0) { --counter; g = 1.0f; }
                else                  { s = Closing; g = release(); }
                break;

            case Closing:
            default:
                // A signal returning while the gate closes turns it back to Opening from the
                // current level, without a jump. default also catches any unexpected state value.
                if (above) { s = Opening; g = attack(); }
                else       { g = release(); }
                break;
        }

        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    // Only the level is flushed; the counter and state are integers.
    flushStateToZero (l);
    level = l;
    holdCounter = counter;
    state = s;
}

void VoFxNode_Gate::process (juce::dsp::ProcessContextReplacing<float>& context,
                             const juce::dsp::AudioBlock<float>& lanes,
                             const FxNodeParams& params,
                             const bool laneActive[5],
                             int numSamples)
{
    // Parameters are updated before the size check, so the smoothers step even on a skipped block.
    updateParameters (lanes, params, laneActive, numSamples);

    auto& output = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) output.getNumSamples(), (int) followerBlock.getNumSamples());
    if (n <= 0 || output.getNumChannels() == 0)
        return;

    auto block = output.getSubBlock (0, (size_t) n);

    // Before detection, so that the fade-in also lowers the detected level.
    if (fadeIn.isSmoothing())
        block.multiplyBy (fadeIn);

    // Detection runs after the fade-in and before the gate stage, so the gate sees the faded
    // level.
    fillSumDetector (block, followerBlock.getChannelPointer (0), n);
    processSamples (block, n);

    // Makeup comes after the gate, so it never changes the detected level.
    block.multiplyBy (makeupSmoother);
}

void VoFxNode_Gate::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    // The gate has no toggles.
    juce::ignoreUnused (toggleValues);

    thresholdSmoother.setCurrentAndTargetValue (knobValues[0]);
    attackSmoother.setCurrentAndTargetValue (knobValues[1]);
    releaseSmoother.setCurrentAndTargetValue (knobValues[2]);
    makeupSmoother.setCurrentAndTargetValue (gainKnobToLinear (knobValues[3]));

    // Derived values are recomputed at once from the new positions, with no ramp.
    setThresholdFromPosition (knobValues[0]);
    setAttackFromPosition (knobValues[1]);
    setReleaseFromPosition (knobValues[2]);
}
