#include "fxnodes/nonlinear/Clipper.h"

#include "dsp/Mappings.h"

namespace mbfx::nodes::nonlinear
{

namespace
{
    using FastMath = juce::dsp::FastMathApproximations;

    constexpr float kGainRampSeconds = 0.0005f;
    constexpr float kLevelRampSeconds = 0.001f;

    constexpr float kHighpassBottomHz = 20.0f, kHighpassTopHz = 18000.0f;
    constexpr float kLowpassBottomHz = 60.0f, kLowpassTopHz = 19000.0f;

    // Input gain ranges: from the knob alone, and with a modulation lane.
    constexpr float kGainMin = 0.03f, kLaneGainMin = 0.1f, kGainMax = 0.999f;

    // The curve sits at its -1 plateau from d = 0.306 up to d = 43; beyond that the rational
    // approximations (used without range reduction) turn the polarity over and then overflow.
    // Limiting d to the plateau keeps every value within it unchanged.
    constexpr float kCurveInputLimit = 1.0f;

    float logGain (float minimum, float v) noexcept
    {
        return dsp::mapLogRangePrecise (v, minimum, kGainMax);
    }
}

void clipperCurve (const juce::dsp::AudioBlock<float>& block, float gain, int numSamples) noexcept
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* data = block.getChannelPointer (ch);

        for (int i = 0; i < n; ++i)
        {
            const float d = juce::jlimit (-kCurveInputLimit, kCurveInputLimit, gain * data[i]);

            const float w = 1.5f * FastMath::exp (-4.0f * d * d);

            const float t = 3.0f * d;
            const float absT = std::abs (t);
            const double correction = (double) t * ((double) absT - 1.0) * (0.2447 + 0.0663 * (double) absT);
            const float atanA = (float) ((double) (t * pi / 4.0f) - correction);

            float y = atanA * (1.0f - w) + FastMath::sin (8.0f * pi * d) * w;
            y = y * 0.7f * 0.6f + 0.4f * FastMath::sin (9.0f * pi * d);

            data[i] = juce::jlimit (-1.0f, 1.0f, y);
        }
    }
}

Clipper::Clipper()
{
    frame.fadeIn = &fadeIn;
    frame.outputGain = &level;
}

Clipper::~Clipper() = default;

void Clipper::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    maxBlock = anyBlockLength;
    filters.prepare (spec, dsp::FilterPair::Ranges::heldToNyquist (fs, kHighpassBottomHz, kHighpassTopHz, kLowpassBottomHz, kLowpassTopHz));
    filters.restAtTargets();
    gain.reset (fs, kGainRampSeconds);
    level.reset (fs, kLevelRampSeconds);

    restartFadeIn (fadeIn, fs);
}

void Clipper::reset()
{
}

void Clipper::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                         const bool laneActive[5], int numSamples)
{
    const float gainKnob = params.knob1.load (std::memory_order_relaxed);

    if (laneActive != nullptr && laneActive[0])
        gain.setTargetValue (logGain (kLaneGainMin, readKnobWithLane (gainKnob, lanes, laneActive, 0, numSamples, 0.0001f, 0.999999f)));
    else
        gain.setTargetValue (logGain (kGainMin, gainKnob));

    filters.update (readKnobWithLane (params, lanes, laneActive, 1, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, 2, numSamples, 0.0f, 1.0f),
                    coefficientsPending);
    coefficientsPending = false;

    level.setTargetValue (levelKnobToLinear (readKnobWithLane (params, lanes, laneActive, 3, numSamples, 0.0001f, 0.999999f)));
}

void Clipper::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                              const bool[5], int numSamples)
{
    clipperCurve (block, gain.getNextValue(), numSamples);
    filters.process (block, numSamples);
}

void Clipper::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);

    gain.setCurrentAndTargetValue (logGain (kGainMin, knobValues[0]));
    filters.setPositionsNow (knobValues[1], knobValues[2]);
    level.setCurrentAndTargetValue (levelKnobToLinear (knobValues[3]));
}

} // namespace mbfx::nodes::nonlinear
