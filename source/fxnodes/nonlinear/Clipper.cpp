#include "fxnodes/nonlinear/Clipper.h"

#include "dsp/Mappings.h"

#include "fxnodes/nonlinear/ShaperLanes.h"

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

namespace
{
    // The curve of one sample, as the four-lane form below computes it per lane.
    inline float clipperSample (float x, float gain) noexcept
    {
        constexpr float pi = juce::MathConstants<float>::pi;
        const float d = juce::jlimit (-kCurveInputLimit, kCurveInputLimit, gain * x);

        const float w = 1.5f * FastMath::exp (-4.0f * d * d);

        const float t = 3.0f * d;
        const float absT = std::abs (t);
        const double correction = (double) t * ((double) absT - 1.0) * (0.2447 + 0.0663 * (double) absT);
        const float atanA = (float) ((double) (t * pi / 4.0f) - correction);

        float y = atanA * (1.0f - w) + FastMath::sin (8.0f * pi * d) * w;
        y = y * 0.7f * 0.6f + 0.4f * FastMath::sin (9.0f * pi * d);

        return juce::jlimit (-1.0f, 1.0f, y);
    }

    // Four samples through clipperSample's operations, lane by lane in the same order (SSE2 is
    // part of every x86-64 processor), so each lane gives the scalar result to the bit.
    // jlimit is max (low, v) then min (high, .), which keeps a NaN as jlimit does.
    inline __m128 clamp4 (__m128 v, float limit) noexcept
    {
        return _mm_min_ps (_mm_set1_ps (limit), _mm_max_ps (_mm_set1_ps (-limit), v));
    }

    // (double) (t pi / 4) - t (|t| - 1) (0.2447 + 0.0663 |t|) in double precision, for two lanes.
    // The magnitude in double precision is that of the widened t, exactly as the widened |t|.
    inline __m128 atanApprox2 (__m128 t, __m128 quarterPiT) noexcept
    {
        const __m128d td = _mm_cvtps_pd (t), qd = _mm_cvtps_pd (quarterPiT);
        const __m128d ad = _mm_andnot_pd (_mm_set1_pd (-0.0), td);
        const __m128d correction = _mm_mul_pd (_mm_mul_pd (td, _mm_sub_pd (ad, _mm_set1_pd (1.0))),
                                               _mm_add_pd (_mm_set1_pd (0.2447), _mm_mul_pd (_mm_set1_pd (0.0663), ad)));
        return _mm_cvtpd_ps (_mm_sub_pd (qd, correction));
    }

    inline __m128 clipperSample4 (__m128 x, __m128 gain) noexcept
    {
        using lanes::fastExp4;
        using lanes::fastSin4;
        constexpr float pi = juce::MathConstants<float>::pi;
        const auto c = [] (float v) { return _mm_set1_ps (v); };

        const __m128 d = clamp4 (_mm_mul_ps (gain, x), kCurveInputLimit);
        const __m128 w = _mm_mul_ps (c (1.5f), fastExp4 (_mm_mul_ps (_mm_mul_ps (c (-4.0f), d), d)));

        const __m128 t = _mm_mul_ps (c (3.0f), d);
        // A quarter is exact, so the product equals the scalar quotient by 4.
        const __m128 quarterPiT = _mm_mul_ps (_mm_mul_ps (t, c (pi)), c (0.25f));
        const __m128 low = atanApprox2 (t, quarterPiT);
        const __m128 high = atanApprox2 (_mm_movehl_ps (t, t), _mm_movehl_ps (quarterPiT, quarterPiT));
        const __m128 atanA = _mm_movelh_ps (low, high);

        __m128 y = _mm_add_ps (_mm_mul_ps (atanA, _mm_sub_ps (c (1.0f), w)), _mm_mul_ps (fastSin4 (_mm_mul_ps (c (8.0f * pi), d)), w));
        y = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (y, c (0.7f)), c (0.6f)), _mm_mul_ps (c (0.4f), fastSin4 (_mm_mul_ps (c (9.0f * pi), d))));

        return clamp4 (y, 1.0f);
    }
}

#if VO_EXPLICIT_AVX
#pragma GCC push_options
#pragma GCC target ("avx")
namespace
{
    inline __m256 clamp8 (__m256 v, float limit) noexcept
    {
        return _mm256_min_ps (_mm256_set1_ps (limit), _mm256_max_ps (_mm256_set1_ps (-limit), v));
    }

    // atanApprox2 for four lanes.
    inline __m128 atanApprox4 (__m128 t, __m128 quarterPiT) noexcept
    {
        const __m256d td = _mm256_cvtps_pd (t), qd = _mm256_cvtps_pd (quarterPiT);
        const __m256d ad = _mm256_andnot_pd (_mm256_set1_pd (-0.0), td);
        const __m256d correction = _mm256_mul_pd (_mm256_mul_pd (td, _mm256_sub_pd (ad, _mm256_set1_pd (1.0))),
                                                  _mm256_add_pd (_mm256_set1_pd (0.2447), _mm256_mul_pd (_mm256_set1_pd (0.0663), ad)));
        return _mm256_cvtpd_ps (_mm256_sub_pd (qd, correction));
    }

    // clipperSample4 on eight lanes.
    inline __m256 clipperSample8 (__m256 x, __m256 gain) noexcept
    {
        using wide::fastExp8;
        using wide::fastSin8;
        using wide::splat;
        constexpr float pi = juce::MathConstants<float>::pi;

        const __m256 d = clamp8 (_mm256_mul_ps (gain, x), kCurveInputLimit);
        const __m256 w = _mm256_mul_ps (splat (1.5f), fastExp8 (_mm256_mul_ps (_mm256_mul_ps (splat (-4.0f), d), d)));

        const __m256 t = _mm256_mul_ps (splat (3.0f), d);
        const __m256 quarterPiT = _mm256_mul_ps (_mm256_mul_ps (t, splat (pi)), splat (0.25f));
        const __m128 low = atanApprox4 (_mm256_castps256_ps128 (t), _mm256_castps256_ps128 (quarterPiT));
        const __m128 high = atanApprox4 (_mm256_extractf128_ps (t, 1), _mm256_extractf128_ps (quarterPiT, 1));
        const __m256 atanA = _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);

        __m256 y = _mm256_add_ps (_mm256_mul_ps (atanA, _mm256_sub_ps (splat (1.0f), w)), _mm256_mul_ps (fastSin8 (_mm256_mul_ps (splat (8.0f * pi), d)), w));
        y = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (y, splat (0.7f)), splat (0.6f)), _mm256_mul_ps (splat (0.4f), fastSin8 (_mm256_mul_ps (splat (9.0f * pi), d))));

        return clamp8 (y, 1.0f);
    }

    // The whole groups of eight of a channel; returns how many samples it took.
    int clipperChannelAvx (float* data, int numSamples, float gain) noexcept
    {
        const __m256 gain8 = _mm256_set1_ps (gain);
        int i = 0;

        for (; i + 8 <= numSamples; i += 8)
            _mm256_storeu_ps (data + i, clipperSample8 (_mm256_loadu_ps (data + i), gain8));

        return i;
    }
}
#pragma GCC pop_options
#endif

void clipperCurve (const juce::dsp::AudioBlock<float>& block, float gain, int numSamples, bool wideLanes) noexcept
{
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());
    const __m128 gain4 = _mm_set1_ps (gain);
    juce::ignoreUnused (wideLanes);

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* data = block.getChannelPointer (ch);
        int i = 0;

       #if VO_EXPLICIT_AVX
        if (wideLanes && dsp::cpuHasAvx)
            i = clipperChannelAvx (data, n, gain);
       #endif

        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (data + i, clipperSample4 (_mm_loadu_ps (data + i), gain4));

        for (; i < n; ++i)
            data[i] = clipperSample (data[i], gain);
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
