/*
 * Shapes transients with four peak followers on |L + R|. updateParameters sends the knobs and
 * lanes into smoothers. It recomputes the attack pair (A1, A2) or the sustain pair (S1, S2) only
 * while the matching smoother ramps. The decay, rise and pre-filter constants are fixed by
 * initDetectorCoefficients. processSamples runs the followers and adds (e1 − e2) + (e3 − e4) times
 * a one-pole filtered copy of each channel to that channel. It then saves the states, or clears
 * them all on silence or on a value that is not finite. The fade-in and gain smoothers are handed
 * to the block frame.
 */
#include "fxnodes/dynamics/EnvelopeShaper.h"

namespace mbfx::nodes::dynamics
{

namespace
{
    constexpr float kShapeRampSeconds = 0.0001f;
    constexpr float kGainRampSeconds = 0.001f;

    // Below this the attack follower counts as silent and every state restarts from zero.
    constexpr double kSilentFollower = 1.0e-10;
}

EnvelopeShaper::EnvelopeShaper()
{
    updateAttackCoefficients();
    updateSustainCoefficients();
    initDetectorCoefficients();

    frame.fadeIn = &fadeIn;
    frame.outputGain = &gainSmoother;
}

EnvelopeShaper::~EnvelopeShaper() = default;

void EnvelopeShaper::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    maxBlock = anyBlockLength;

    const double fs = spec.sampleRate;
    gainSmoother.reset (fs, kGainRampSeconds);
    attackSmoother.reset (fs, kShapeRampSeconds);
    sustainSmoother.reset (fs, kShapeRampSeconds);

    restartFadeIn (fadeIn, fs);

    // None of the follower coefficients uses the sample rate, so their times in seconds change
    // with it.
    initDetectorCoefficients();
    reset();
}

void EnvelopeShaper::reset()
{
    for (auto& e : followers)
        e = 0.0f;

    preFilter[0] = preFilter[1] = 0.0f;
}

void EnvelopeShaper::updateAttackCoefficients() noexcept
{
    const float v = attackSmoother.getNextValue();
    // Below 0.5 the position is squeezed into 0.005..0.5, so v = 0 gives c = 0.005. At c = 0.5
    // both branches give 10^-1.5 for A1 and A2, so the curve has no jump there.
    const float c = v >= 0.5f ? v : 0.99f * v + 0.005f;

    // Above 0.5 the first follower rises faster than the second, below it more slowly.
    if (c >= 0.5f)
    {
        attack1 = std::pow (10.0f, -1.5f);
        attack2 = std::pow (10.0f, 1.0f - 5.0f * c);
    }
    else
    {
        // At v = 0, A1 = 10^-3.975 ≈ 0.0001 against A2 ≈ 0.0316, so e1 lags e2 and softens onsets.
        // At v = 1, A2 = 10^-4 instead.
        attack1 = std::pow (10.0f, 5.0f * c - 4.0f);
        attack2 = std::pow (10.0f, -1.5f);
    }
}

void EnvelopeShaper::updateSustainCoefficients() noexcept
{
    const float v = sustainSmoother.getNextValue();
    // Both branches meet at c = 0.5 with 1 − 10^-4.5. At v = 0, c = 0.01 and S1 = 1 − 10^-3.177, a
    // faster decay than S2.
    const float c = v >= 0.5f ? v : 0.98f * v + 0.01f;

    // Above 0.5 the third follower decays more slowly than the fourth, below it faster.
    if (c >= 0.5f)
    {
        sustain1 = 1.0f - std::pow (10.0f, -4.5f);
        sustain2 = 1.0f - std::pow (10.0f, 2.7f * c - 5.85f);
    }
    else
    {
        sustain1 = 1.0f - std::pow (10.0f, -3.15f - 2.7f * c);
        sustain2 = 1.0f - std::pow (10.0f, -4.5f);
    }
}

void EnvelopeShaper::initDetectorCoefficients() noexcept
{
    // e1 and e2 always decay by 1 − 10^-3.4 per sample, and e3 and e4 always rise by 10^-1.4 of
    // the gap. The pre-filter has b + a = 1, so its gain at DC is one.
    attackDecay = 1.0f - std::pow (10.0f, -3.4f);
    sustainRise = std::pow (10.0f, -1.4f);
    preFilterInput = 0.982f;
    preFilterState = 0.018f;
    outputFactor = 1.0f;
}

void EnvelopeShaper::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                       const bool laneActive[5], int numSamples)
{
    attackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::attack, numSamples, 0.0f, 1.0f));
    // Only while ramping: the constructor and setParametersNow set the coefficients for a steady
    // knob.
    if (attackSmoother.isSmoothing())
        updateAttackCoefficients();

    sustainSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::sustain, numSamples, 0.0f, 1.0f));
    if (sustainSmoother.isSmoothing())
        updateSustainCoefficients();

    // The gain position is clamped to 0.00001..0.999999 before the gain law.
    gainSmoother.setTargetValue (gainKnobToLinear (readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, 0.00001f, 0.999999f)));
}

void EnvelopeShaper::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                     const bool[5], int numSamples)
{
    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    const float a1 = attack1, a2 = attack2, s1 = sustain1, s2 = sustain2;
    const float decay = attackDecay, rise = sustainRise;
    const float b = preFilterInput, a = preFilterState, out = outputFactor;

    float e1 = followers[0], e2 = followers[1], e3 = followers[2], e4 = followers[3];
    float p0 = preFilter[0], p1 = preFilter[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const float x0 = left[i];
        const float x1 = right != nullptr ? right[i] : 0.0f;

        // A one-pole low-pass per channel. For a mono block the right state runs on zeros.
        p0 = b * x0 + a * p0;
        p1 = b * x1 + a * p1;

        const float d = std::abs (x0 + x1);

        // e1 and e2 share one decay and differ only in their rise. When A1 > A2, e1 climbs ahead
        // on an onset, so e1 − e2 is positive until e2 catches up; when A1 < A2 it is negative.
        e1 = d > e1 ? e1 + (d - e1) * a1 : e1 * decay;
        e2 = d > e2 ? e2 + (d - e2) * a2 : e2 * decay;
        // e3 and e4 rise alike and differ in their decay, so on a tail the slower-decaying one
        // stays larger. That makes e3 − e4 positive when S1 > S2.
        e3 = d > e3 ? e3 + (d - e3) * rise : e3 * s1;
        e4 = d > e4 ? e4 + (d - e4) * rise : e4 * s2;

        // With both knobs at 0.5 each pair has the same coefficients, so g stays 0 and the input
        // passes through scaled only by out.
        const float g = (e1 - e2) + (e3 - e4);

        left[i] = (x0 + g * p0) * out;
        if (right != nullptr)
            right[i] = (x1 + g * p1) * out;
    }

    // A state that is not finite (a bad input sample) would keep the output broken for good,
    // so it restarts every state like silence does.
    const bool allFinite = std::isfinite (e1) && std::isfinite (e2) && std::isfinite (e3)
                           && std::isfinite (e4) && std::isfinite (p0) && std::isfinite (p1);

    // Silence is judged on e1 alone, yet all six states restart from zero.
    if (! allFinite || (double) e1 < kSilentFollower)
        e1 = e2 = e3 = e4 = p0 = p1 = 0.0f;

    followers[0] = e1;
    followers[1] = e2;
    followers[2] = e3;
    followers[3] = e4;
    preFilter[0] = p0;
    preFilter[1] = p1;
}

void EnvelopeShaper::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);

    attackSmoother.setCurrentAndTargetValue (knobValues[Knob::attack]);
    sustainSmoother.setCurrentAndTargetValue (knobValues[Knob::sustain]);
    gainSmoother.setCurrentAndTargetValue (gainKnobToLinear (knobValues[Knob::gain]));

    updateAttackCoefficients();
    updateSustainCoefficients();
}

} // namespace mbfx::nodes::dynamics
