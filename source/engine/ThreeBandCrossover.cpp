#include "engine/ThreeBandCrossover.h"
#include "dsp/StateFlush.h"

#include <emmintrin.h>
#include <limits>


namespace mbfx::engine
{

namespace
{
    constexpr float kPi = 3.1415927f;
    constexpr double kDefaultRate = 44100.0;
    constexpr double kMinRate = 1000.0;
}

CrossoverSection::CrossoverSection()
{
    glideSteps = dsp::stepCount (kDefaultRate, kGlideSeconds);
    cutoff.reset (glideSteps);
    cutoff.setCurrentAndTargetValue (kInitialCutoffHz);
    spec.sampleRate = kDefaultRate;
    inverseSampleRate = (float) (1.0 / kDefaultRate);
    computeCoefficients (kInitialCutoffHz);
}

float CrossoverSection::clampCutoff (float hz) const
{
    const float maxHz = kMaxCutoffRatio * (float) juce::jmax (spec.sampleRate, kMinRate);
    return juce::jmin (hz, maxHz);
}

void CrossoverSection::computeCoefficients (float fc)
{
    omega = (fc + fc) * kPi * inverseSampleRate;
    a = (juce::dsp::FastMathApproximations::sin (omega) - 1.0f) / juce::dsp::FastMathApproximations::cos (omega);
    // At a quarter of the sample rate the quotient is 0/0; its limit there is 0.
    if (! std::isfinite (a))
        a = 0.0f;
    G = (a + 1.0f) * 0.5f;
}

void CrossoverSection::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    inverseSampleRate = (float) (1.0 / juce::jmax (newSpec.sampleRate, kMinRate));
    glideSteps = dsp::stepCount (newSpec.sampleRate, kGlideSeconds);
    const float target = clampCutoff (cutoff.getTargetValue());
    cutoff.reset (glideSteps);
    cutoff.setCurrentAndTargetValue (target);
    std::memset (state, 0, sizeof (state));
    // A new sample rate needs new coefficients even when no cutoff moves.
    computeCoefficients (target);
}

void CrossoverSection::updateCoefficients()
{
    computeCoefficients (cutoff.getNextValue());
}

void CrossoverSection::beginBlock (float cutoffHz)
{
    dsp::setTargetIfChanged (cutoff, clampCutoff (cutoffHz));

    if (cutoff.isSmoothing())
        updateCoefficients();
}

void CrossoverSection::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& lowOut,
                                juce::dsp::AudioBlock<float>& highOut, float cutoffHz, int numSamples)
{
    beginBlock (cutoffHz);

    const int channels = juce::jmin (2, (int) input.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        processChannel (input.getChannelPointer ((size_t) ch), lowOut.getChannelPointer ((size_t) ch),
                        highOut.getChannelPointer ((size_t) ch), ch, numSamples);
}

void CrossoverSection::processChannel (const float* in, float* lowOut, float* highOut, int channel, int numSamples)
{
    float* s = state[channel];
    const float ca = a, g = G;

    for (int i = 0; i < numSamples; ++i)
        step (in[i], s, ca, g, lowOut[i], highOut[i]);

    for (int k = 0; k < 3; ++k)
        dsp::flushStateToZero (s[k]);
}

void CrossoverSection::flushStates (int channels) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        for (auto& s : state[ch])
            dsp::flushStateToZero (s);
}

//==============================================================================
void ThreeBandCrossover::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    inverseSampleRate = (float) (1.0 / juce::jmax (newSpec.sampleRate, kMinRate));
    sectionA.prepare (newSpec);
    sectionB.prepare (newSpec);
    sectionC.prepare (newSpec);
    setUpLowMidHz = setUpMidHighHz = std::numeric_limits<float>::quiet_NaN();
    useAvx = dsp::cpuHasAvx;
}

void ThreeBandCrossover::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                                  juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                                  float lowMidHz, float midHighHz, int numSamples)
{
    if (! (lowMidHz == setUpLowMidHz && midHighHz == setUpMidHighHz) || sectionA.cutoff.isSmoothing()
        || sectionB.cutoff.isSmoothing() || sectionC.cutoff.isSmoothing())
    {
        sectionA.beginBlock (lowMidHz);
        sectionB.beginBlock (midHighHz);
        sectionC.beginBlock (midHighHz);
        setUpLowMidHz = lowMidHz;
        setUpMidHighHz = midHighHz;
    }

    const int n = juce::jmin (juce::jmin (numSamples, (int) input.getNumSamples()),
                              juce::jmin ((int) low.getNumSamples(), (int) mid.getNumSamples(), (int) high.getNumSamples()));
    const int channels = juce::jmin (2, (int) input.getNumChannels());

    if (channels == 2)
    {
        const float* const in[2] = { input.getChannelPointer (0), input.getChannelPointer (1) };
        float* const lowOut[2] = { low.getChannelPointer (0), low.getChannelPointer (1) };
        float* const midOut[2] = { mid.getChannelPointer (0), mid.getChannelPointer (1) };
        float* const highOut[2] = { high.getChannelPointer (0), high.getChannelPointer (1) };
        if (useAvx)
            processStereoAvx (in, lowOut, midOut, highOut, juce::jmax (0, n));
        else
            processStereo (in, lowOut, midOut, highOut, juce::jmax (0, n));
        return;
    }

    if (n > 0 && channels == 1)
        processMono (input.getChannelPointer (0), low.getChannelPointer (0), mid.getChannelPointer (0),
                     high.getChannelPointer (0), n);

    for (auto* section : { &sectionA, &sectionB, &sectionC })
        section->flushStates (channels);
}

// All three sections in one pass, so that their recursions overlap instead of running one after
// another. Four lanes: section A on (left, right, -, -); B and C side by side on (B left, B right,
// C left, C right), B fed with A's high output and C with A's low output. Each lane performs the
// scalar step's operations in its order, so the output is the same to the bit.
#if VO_EXPLICIT_AVX
__attribute__ ((always_inline))
#endif
inline void ThreeBandCrossover::stereoPass (const float* const in[2], float* const low[2], float* const mid[2],
                                            float* const high[2], int numSamples) noexcept
{
    auto& A = sectionA;
    auto& B = sectionB;
    auto& C = sectionC;

    const __m128 aA = _mm_set1_ps (A.a), gA = _mm_set1_ps (A.G);
    const __m128 aBC = _mm_setr_ps (B.a, B.a, C.a, C.a), gBC = _mm_setr_ps (B.G, B.G, C.G, C.G);

    __m128 a1 = _mm_setr_ps (A.state[0][0], A.state[1][0], 0.0f, 0.0f);
    __m128 a2 = _mm_setr_ps (A.state[0][1], A.state[1][1], 0.0f, 0.0f);
    __m128 a3 = _mm_setr_ps (A.state[0][2], A.state[1][2], 0.0f, 0.0f);
    __m128 b1 = _mm_setr_ps (B.state[0][0], B.state[1][0], C.state[0][0], C.state[1][0]);
    __m128 b2 = _mm_setr_ps (B.state[0][1], B.state[1][1], C.state[0][1], C.state[1][1]);
    __m128 b3 = _mm_setr_ps (B.state[0][2], B.state[1][2], C.state[0][2], C.state[1][2]);

    const float* inL = in[0];
    const float* inR = in[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 x = _mm_setr_ps (inL[i], inR[i], 0.0f, 0.0f);

        const __m128 hA = _mm_sub_ps (x, _mm_mul_ps (aA, a1));
        const __m128 apA = _mm_add_ps (_mm_mul_ps (aA, hA), a1);
        a1 = hA;
        const __m128 vA = _mm_mul_ps (_mm_sub_ps (x, a2), gA);
        const __m128 y1A = _mm_add_ps (a2, vA);
        a2 = _mm_add_ps (y1A, vA);
        const __m128 uA = _mm_mul_ps (_mm_sub_ps (y1A, a3), gA);
        const __m128 lowA = _mm_add_ps (a3, uA);
        a3 = _mm_add_ps (lowA, uA);
        const __m128 highA = _mm_sub_ps (apA, lowA);

        const __m128 xb = _mm_movelh_ps (highA, lowA);
        const __m128 h = _mm_sub_ps (xb, _mm_mul_ps (aBC, b1));
        const __m128 ap = _mm_add_ps (_mm_mul_ps (aBC, h), b1);
        b1 = h;
        const __m128 v = _mm_mul_ps (_mm_sub_ps (xb, b2), gBC);
        const __m128 y1 = _mm_add_ps (b2, v);
        b2 = _mm_add_ps (y1, v);
        const __m128 u = _mm_mul_ps (_mm_sub_ps (y1, b3), gBC);
        const __m128 lows = _mm_add_ps (b3, u);
        b3 = _mm_add_ps (lows, u);
        const __m128 highs = _mm_sub_ps (ap, lows);

        // Mid = B low, high = B high, low = C low + C high.
        const __m128 lowSum = _mm_add_ps (lows, highs);
        mid[0][i] = _mm_cvtss_f32 (lows);
        mid[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (lows, lows, 1));
        high[0][i] = _mm_cvtss_f32 (highs);
        high[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (highs, highs, 1));
        low[0][i] = _mm_cvtss_f32 (_mm_shuffle_ps (lowSum, lowSum, 2));
        low[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (lowSum, lowSum, 3));
    }

    // The block-end flush of every state (dsp::flushStateToZero) on all lanes at once: a state
    // is kept while 1e-8 < |s| <= the largest float, otherwise (tiny, infinite, NaN) cleared.
    const auto flush = [] (__m128 v)
    {
        const __m128 m = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        const __m128 keep = _mm_and_ps (_mm_cmpgt_ps (m, _mm_set1_ps (1.0e-8f)),
                                        _mm_cmple_ps (m, _mm_set1_ps (std::numeric_limits<float>::max())));
        return _mm_and_ps (v, keep);
    };
    a1 = flush (a1);
    a2 = flush (a2);
    a3 = flush (a3);
    b1 = flush (b1);
    b2 = flush (b2);
    b3 = flush (b3);

    alignas (16) float t[4];
    auto unpack = [&t] (__m128 v, float* first, float* second, int k)
    {
        _mm_store_ps (t, v);
        first[k] = t[0];
        first[3 + k] = t[1];
        if (second != nullptr)
        {
            second[k] = t[2];
            second[3 + k] = t[3];
        }
    };
    unpack (a1, &A.state[0][0], nullptr, 0);
    unpack (a2, &A.state[0][0], nullptr, 1);
    unpack (a3, &A.state[0][0], nullptr, 2);
    unpack (b1, &B.state[0][0], &C.state[0][0], 0);
    unpack (b2, &B.state[0][0], &C.state[0][0], 1);
    unpack (b3, &B.state[0][0], &C.state[0][0], 2);
}

void ThreeBandCrossover::processStereo (const float* const in[2], float* const low[2], float* const mid[2],
                                        float* const high[2], int numSamples) noexcept
{
    stereoPass (in, low, mid, high, numSamples);
}

// The same pass compiled for AVX: the same SSE operations on the same lanes, in the
// three-operand encoding that needs no register copies (no FMA, so nothing is contracted).
#if VO_EXPLICIT_AVX
__attribute__ ((target ("avx")))
#endif
void ThreeBandCrossover::processStereoAvx (const float* const in[2], float* const low[2], float* const mid[2],
                                           float* const high[2], int numSamples) noexcept
{
    stereoPass (in, low, mid, high, numSamples);
}

void ThreeBandCrossover::processMono (const float* in, float* low, float* mid, float* high, int numSamples) noexcept
{
    float* sA = sectionA.state[0];
    float* sB = sectionB.state[0];
    float* sC = sectionC.state[0];
    const float aA = sectionA.a, gA = sectionA.G, aB = sectionB.a, gB = sectionB.G, aC = sectionC.a, gC = sectionC.G;

    for (int i = 0; i < numSamples; ++i)
    {
        float lowA, highA, lowB, highB, lowC, highC;
        CrossoverSection::step (in[i], sA, aA, gA, lowA, highA);
        CrossoverSection::step (highA, sB, aB, gB, lowB, highB);
        CrossoverSection::step (lowA, sC, aC, gC, lowC, highC);
        low[i] = lowC + highC;
        mid[i] = lowB;
        high[i] = highB;
    }
}

} // namespace mbfx::engine
