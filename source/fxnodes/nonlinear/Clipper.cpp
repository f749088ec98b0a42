/*
 * Shapes audio for the Clipper node with a fixed folding curve, then filters it. Once per block,
 * updateParameters sets smoothed targets for the input gain, the filter positions and the output
 * level. processSamples then takes one gain value, puts every channel through the curve and runs
 * the filter pair. The curve runs in vector lanes unless referencePath is set, and the lanes
 * repeat the scalar operation order. prepare must run first, because it sets the sample rate for
 * the filters and ramps and restarts the fade-in.
 */
#include "fxnodes/nonlinear/Clipper.h"

#include "dsp/Mappings.h"

#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::nonlinear
{

namespace
{
    using FastMath = juce::dsp::FastMathApproximations;

    // At 48 kHz these ramps take 24 samples (gain) and 48 samples (level).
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

    // Passes minimum and kGainMax to mapLogRangePrecise as the bounds of the range.
    float logGain (float minimum, float v) noexcept
    {
        return dsp::mapLogRangePrecise (v, minimum, kGainMax);
    }
}

namespace
{
    // The curve of one sample, as the four-lane form below computes it per lane.
    inline float clipperSample (float x, float gain) noexcept
    {
        constexpr float pi = juce::MathConstants<float>::pi;
        // Clamping before exp and sin keeps their arguments small: with |d| ≤ 1 the sine arguments
        // stay within ±9π.
        const float d = juce::jlimit (-kCurveInputLimit, kCurveInputLimit, gain * x);

        // The blend weight peaks at 1.5 when d = 0; at d = 0.5 it is 1.5·e^-1 ≈ 0.55, so the 8π
        // sine dominates only near zero.
        const float w = 1.5f * FastMath::exp (-4.0f * d * d);

        const float t = 3.0f * d;
        const float absT = std::abs (t);
        // The correction is done in double, which the lane form copies by widening. At d = 1, t =
        // 3: correction = 3·2·0.4436 ≈ 2.662 and t·π/4 ≈ 2.356, so atanA ≈ -0.305.
        const double correction = (double) t * ((double) absT - 1.0) * (0.2447 + 0.0663 * (double) absT);
        const float atanA = (float) ((double) (t * pi / 4.0f) - correction);

        float y = atanA * (1.0f - w) + FastMath::sin (8.0f * pi * d) * w;
        y = y * 0.7f * 0.6f + 0.4f * FastMath::sin (9.0f * pi * d);

        return juce::jlimit (-1.0f, 1.0f, y);
    }

    using dsp::lanes::Lanes;

    // clipperSample's operations on W lanes, lane by lane in the same order, so each lane gives
    // the scalar result to the bit. jlimit is max (low, v) then min (high, .), which keeps a NaN
    // as jlimit does.
    template<int W>
    inline Lanes<W> clampLanes (Lanes<W> v, float limit) noexcept
    {
        return min (Lanes<W>::splat (limit), max (Lanes<W>::splat (-limit), v));
    }

    // (double) (t pi / 4) - t (|t| - 1) (0.2447 + 0.0663 |t|) in double precision. The magnitude
    // in double precision is that of the widened t, exactly as the widened |t|.
    template<class Doubles>
    inline Doubles atanApproxDoubles (Doubles td, Doubles qd) noexcept
    {
        // The mask clears only the sign bit of each double, which leaves |t| exactly.
        const Doubles ad = andNot (Doubles::splat (-0.0), td);
        return qd - td * (ad - Doubles::splat (1.0)) * (Doubles::splat (0.2447) + Doubles::splat (0.0663) * ad);
    }

    inline Lanes<4> atanApprox (Lanes<4> t, Lanes<4> quarterPiT) noexcept
    {
        using namespace dsp::lanes;
        // Lanes 0–1 are widened directly, and highHalves moves lanes 2–3 down so they can be
        // widened too. Both pairs are narrowed back to float, and lowHalves puts them in their
        // original lane order.
        const auto low = narrow (atanApproxDoubles (widenLow (t), widenLow (quarterPiT)));
        const auto high = narrow (atanApproxDoubles (widenLow (highHalves (t, t)), widenLow (highHalves (quarterPiT, quarterPiT))));
        return lowHalves (low, high);
    }

#if MBFX_LANES_AVX
    // Each 128-bit half is widened to four doubles, and join keeps lanes 0–3 before lanes 4–7.
    inline Lanes<8> atanApprox (Lanes<8> t, Lanes<8> quarterPiT) noexcept
    {
        using namespace dsp::lanes;
        const auto low = narrow (atanApproxDoubles (widen (t.low()), widen (quarterPiT.low())));
        const auto high = narrow (atanApproxDoubles (widen (t.high()), widen (quarterPiT.high())));
        return Lanes<8>::join (low, high);
    }
#endif

    template<int W>
    inline Lanes<W> clipperLanes (Lanes<W> x, Lanes<W> gain) noexcept
    {
        using namespace dsp::lanes;
        constexpr float pi = juce::MathConstants<float>::pi;
        const auto c = [] (float v) { return Lanes<W>::splat (v); };

        const auto d = clampLanes (gain * x, kCurveInputLimit);
        const auto w = c (1.5f) * fastExp (c (-4.0f) * d * d);

        const auto t = c (3.0f) * d;
        // A quarter is exact, so the product equals the scalar quotient by 4.
        const auto quarterPiT = t * c (pi) * c (0.25f);
        const auto atanA = atanApprox (t, quarterPiT);

        auto y = atanA * (c (1.0f) - w) + fastSin (c (8.0f * pi) * d) * w;
        y = y * c (0.7f) * c (0.6f) + c (0.4f) * fastSin (c (9.0f * pi) * d);

        return clampLanes (y, 1.0f);
    }

    // Processes whole groups of W from index i on and returns the first index left unprocessed.
    template<int W>
    int clipperChannelLanes (float* data, int i, int numSamples, float gain) noexcept
    {
        const auto gainW = Lanes<W>::splat (gain);

        for (; i + W <= numSamples; i += W)
            clipperLanes (Lanes<W>::load (data + i), gainW).store (data + i);

        return i;
    }
}

void clipperCurve (const juce::dsp::AudioBlock<float>& block, float gain, int numSamples, bool wideLanes) noexcept
{
    // Capping at the block length keeps a larger numSamples from running past a channel.
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* data = block.getChannelPointer (ch);
        // The lambda works only at width 8; for any other width it reports 0 samples done, so the
        // four-lane pass starts at index 0.
        int i = dsp::lanes::runWidest (
            wideLanes, [] (auto width, float* d, int count, float g) {
                if constexpr (decltype (width)::value == 8)
                    return clipperChannelLanes<8> (d, 0, count, g);
                else
                    return 0;
            },
            data, n, gain);

        // For example, with n = 19 the eight-lane pass returns 16, this pass leaves 16 unchanged
        // (16 + 4 > 19), and samples 16–18 go one by one.
        i = clipperChannelLanes<4> (data, i, n, gain);

        for (; i < n; ++i)
            data[i] = clipperSample (data[i], gain);
    }
}

Clipper::Clipper()
{
    // The frame reaches the fade-in and output level through pointers into this node.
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
    const float gainKnob = params.knobValue (Knob::gain);

    // With a modulation lane, the lowest gain rises from 0.03 to 0.1, and the combined knob and
    // lane value is held to 0.0001..0.999999.
    if (laneActive != nullptr && laneActive[Knob::gain])
        gain.setTargetValue (logGain (kLaneGainMin, readKnobWithLane (gainKnob, lanes, laneActive, Knob::gain, numSamples, 0.0001f, 0.999999f)));
    else
        gain.setTargetValue (logGain (kGainMin, gainKnob));

    // coefficientsPending goes to one update and is then cleared, so later blocks pass false until
    // it is set again.
    filters.update (readKnobWithLane (params, lanes, laneActive, Knob::highpass, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, Knob::lowpass, numSamples, 0.0f, 1.0f),
                    coefficientsPending);
    coefficientsPending = false;

    level.setTargetValue (levelKnobToLinear (readKnobWithLane (params, lanes, laneActive, Knob::level, numSamples, 0.0001f, 0.999999f)));
}

void Clipper::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                              const bool[5], int numSamples)
{
    // The gain smoother steps once per block, not per sample, so a 24-step ramp spreads over 24
    // blocks.
    const float g = gain.getNextValue();
    // The reference path loops over the scalar curve, sample by sample.
    if (referencePath)
    {
        const int n = juce::jmin (numSamples, (int) block.getNumSamples());
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                block.getChannelPointer (ch)[i] = clipperSample (block.getChannelPointer (ch)[i], g);
    }
    else
    {
        clipperCurve (block, g, numSamples);
    }
    // Filtering comes after the curve, so the high-pass and low-pass act on the clipped signal.
    filters.process (block, numSamples);
}

void Clipper::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);

    // This jumps the values with no ramp and always uses the knob-only gain range.
    gain.setCurrentAndTargetValue (logGain (kGainMin, knobValues[Knob::gain]));
    filters.setPositionsNow (knobValues[Knob::highpass], knobValues[Knob::lowpass]);
    level.setCurrentAndTargetValue (levelKnobToLinear (knobValues[Knob::level]));
}

} // namespace mbfx::nodes::nonlinear
