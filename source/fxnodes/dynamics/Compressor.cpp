#include "fxnodes/dynamics/Compressor.h"

#include "dsp/Decibels.h"
#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::dynamics
{

namespace
{
    using FastMath = juce::dsp::FastMathApproximations;

    constexpr float kLowRatio = 4.0f;
    constexpr float kHighRatio = 16.0f;

    // Scale of the one-pole time constants: c = exp (-scale / (seconds x fs)).
    constexpr double kBallisticsScale = 1.0023934841156006;

    // The quotient in double precision from the time in single precision, rounded to float
    // before the rational exponential.
    float ballisticsCoefficient (float seconds, double sampleRate) noexcept
    {
        return FastMath::exp ((float) (-kBallisticsScale / ((double) seconds * sampleRate)));
    }
}

// No input fade-in, unlike the gate: a compressor that starts below its threshold passes its
// input unchanged from the first block on.
Compressor::Compressor()
    : DynamicsNodeBase (1.0f, { 0.00001f, 0.999999f, 0.0001f, 0.99999f })
{
    setThresholdFromPosition (thresholdSmoother.getTargetValue());
    setRatio (false);
    setAttackFromPosition (attackSmoother.getTargetValue());
    setReleaseFromPosition (releaseSmoother.getTargetValue());
}

Compressor::~Compressor() = default;

void Compressor::reset()
{
    envelope = 0.0f;
}

void Compressor::setThresholdFromPosition (float v) noexcept
{
    // -60 dB at 0, -19.37 dB at 0.5, +6 dB at 1.
    threshold = dsp::gainFromDecibels (66.0f * std::pow (v, 0.7f) - 60.0f);
    thresholdFactor = std::pow (threshold, 1.0f - 1.0f / ratio);
}

void Compressor::setRatio (bool high) noexcept
{
    ratio = high ? kHighRatio : kLowRatio;
    exponent = 1.0f / ratio - 1.0f;
    thresholdFactor = std::pow (threshold, 1.0f - 1.0f / ratio);
}

void Compressor::setAttackFromPosition (float v) noexcept
{
    const float attackMs = 0.3f + 99.7f * dsp::expCurve01 (v);
    attackCoefficient = ballisticsCoefficient (attackMs * 0.001f, spec.sampleRate);
}

void Compressor::setReleaseFromPosition (float v) noexcept
{
    const float releaseMs = 8.0f + 992.0f * dsp::expCurve01 (v);
    releaseCoefficient = ballisticsCoefficient (releaseMs * 0.001f, spec.sampleRate);
    // The detector releases four times faster than the gain.
    detectorCoefficient = ballisticsCoefficient (0.25f * releaseMs * 0.001f, spec.sampleRate);
}

void Compressor::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples)
{
    setRatio (params.buttonValue (Toggle::ratio) > 0.0f);
    DynamicsNodeBase::updateParameters (lanes, params, laneActive, numSamples);
}

void Compressor::applyGain (const float* levels, float* left, float* right, int numSamples) noexcept
{
    const float t0 = threshold, k = exponent, f = thresholdFactor;
    const float ca = attackCoefficient, cr = releaseCoefficient, cd = detectorCoefficient;
    float env = envelope, g = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        const float d = levels[i];

        // Instant rise, release toward the detector with cd.
        env = d >= env ? d : d + (env - d) * cd;

        // (env / T)^(1/R - 1) above the threshold; the power only runs while compressing.
        const float target = env > t0 ? std::pow (env, k) * f : 1.0f;

        g = target + (g - target) * (g > target ? ca : cr);

        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    dsp::flushStateToZero (env);
    envelope = env;
    gain = g;
}

void Compressor::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    setRatio (toggleValues[Toggle::ratio] > 0.0f);
    DynamicsNodeBase::setParametersNow (knobValues, toggleValues);
}

} // namespace mbfx::nodes::dynamics
