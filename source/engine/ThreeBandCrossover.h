#pragma once

#include <juce_dsp/juce_dsp.h>
#include <emmintrin.h>
#include <limits>
#include "dsp/Ramps.h"

namespace mbfx::engine
{

// One two-way Linkwitz-Riley split (12 dB/oct) from a first-order allpass and two cascaded
// first-order TPT lowpasses: low = LP x LP, high = allpass - low, so low + high is the allpass.
class CrossoverSection
{
public:
    static constexpr float kGlideSeconds = 0.0008f;
    static constexpr float kInitialCutoffHz = 1000.0f;
    // Cutoffs stay below Nyquist so that low sample rates keep finite, stable coefficients.
    static constexpr float kMaxCutoffRatio = 0.45f;

    CrossoverSection();

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    void process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& lowOut,
                  juce::dsp::AudioBlock<float>& highOut, float cutoffHz, int numSamples);
    void processChannel (const float* in, float* lowOut, float* highOut, int channel, int numSamples);

    // Advances the cutoff glide by one step and recomputes the coefficients.
    void updateCoefficients();

    // The once-per-block part of process: the new cutoff target and one step of its glide.
    void beginBlock (float cutoffHz);

    // The recursion of one sample on the caller's copy of a channel's three states.
    static void step (float x, float* s, float ca, float g, float& lowOut, float& highOut) noexcept
    {
        const float h = x - ca * s[0];
        const float ap = ca * h + s[0];
        s[0] = h;

        const float v = (x - s[1]) * g;
        const float y1 = s[1] + v;
        s[1] = y1 + v;

        const float u = (y1 - s[2]) * g;
        const float y2 = s[2] + u;
        s[2] = y2 + u;

        lowOut = y2;
        highOut = ap - y2;
    }

    float getCutoff() const { return cutoff.getCurrentValue(); }
    float getAllpassCoefficient() const { return a; }
    float getOnePoleGain() const { return G; }
    int getGlideSteps() const { return glideSteps; }
    float getState (int channel, int index) const { return state[channel][index]; }

private:
    friend class ThreeBandCrossover;

    void computeCoefficients (float fc);
    float clampCutoff (float hz) const;
    void flushStates (int channels) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    float inverseSampleRate = 1.0f / 44100.0f;
    float omega = 0.0f, a = 0.0f, G = 0.0f;
    float state[2][3] {};
    dsp::Ramp cutoff;
    int glideSteps = 0;
};

// Splits a stereo block into low, mid and high bands; the three bands sum to the cascade of the
// two allpasses, flat in magnitude.
class ThreeBandCrossover
{
public:
    ThreeBandCrossover() = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    void process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                  juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                  float lowMidHz, float midHighHz, int numSamples);

    // process with perSample (i) called once for every sample i the crossover runs, inside its
    // loop after sample i's outputs, so that a caller's own recursion overlaps the crossover's.
    // perSample is taken and given back by value: a copy local to the loop keeps its state in
    // registers.
    template <typename PerSample>
    PerSample process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                       juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                       float lowMidHz, float midHighHz, int numSamples, PerSample perSample);

    const CrossoverSection& getSection (int index) const { return index == 0 ? sectionA : (index == 1 ? sectionB : sectionC); }

private:
    template <typename PerSample>
    PerSample processStereo (const float* const in[2], float* const low[2], float* const mid[2],
                             float* const high[2], int numSamples, PerSample perSample) noexcept;
    template <typename PerSample>
    PerSample processMono (const float* in, float* low, float* mid, float* high, int numSamples, PerSample perSample) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    float inverseSampleRate = 1.0f / 44100.0f;
    CrossoverSection sectionA;   // input at the low/mid cutoff
    CrossoverSection sectionB;   // A's high output at the mid/high cutoff
    CrossoverSection sectionC;   // A's low output at the mid/high cutoff: phase match of the low band
};

//==============================================================================
template <typename PerSample>
PerSample ThreeBandCrossover::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                                       juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                                       float lowMidHz, float midHighHz, int numSamples, PerSample perSample)
{
    sectionA.beginBlock (lowMidHz);
    sectionB.beginBlock (midHighHz);
    sectionC.beginBlock (midHighHz);

    const int n = juce::jmin (juce::jmin (numSamples, (int) input.getNumSamples()),
                              juce::jmin ((int) low.getNumSamples(), (int) mid.getNumSamples(), (int) high.getNumSamples()));
    const int channels = juce::jmin (2, (int) input.getNumChannels());

    if (channels == 2)
    {
        const float* const in[2] = { input.getChannelPointer (0), input.getChannelPointer (1) };
        float* const lowOut[2] = { low.getChannelPointer (0), low.getChannelPointer (1) };
        float* const midOut[2] = { mid.getChannelPointer (0), mid.getChannelPointer (1) };
        float* const highOut[2] = { high.getChannelPointer (0), high.getChannelPointer (1) };
        return processStereo (in, lowOut, midOut, highOut, juce::jmax (0, n), perSample);
    }

    if (n > 0 && channels == 1)
        perSample = processMono (input.getChannelPointer (0), low.getChannelPointer (0), mid.getChannelPointer (0),
                                 high.getChannelPointer (0), n, perSample);
    else
        for (int i = 0; i < n; ++i)
            perSample (i);

    for (auto* section : { &sectionA, &sectionB, &sectionC })
        section->flushStates (channels);
    return perSample;
}

// All three sections in one pass, so that their recursions overlap instead of running one after
// another. Four lanes: section A on (left, right, -, -); B and C side by side on (B left, B right,
// C left, C right), B fed with A's high output and C with A's low output. Each lane performs the
// scalar step's operations in its order, so the output is the same to the bit.
template <typename PerSample>
PerSample ThreeBandCrossover::processStereo (const float* const in[2], float* const low[2], float* const mid[2],
                                             float* const high[2], int numSamples, PerSample perSample) noexcept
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

        perSample (i);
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
    return perSample;
}

template <typename PerSample>
PerSample ThreeBandCrossover::processMono (const float* in, float* low, float* mid, float* high, int numSamples,
                                           PerSample perSample) noexcept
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

        perSample (i);
    }
    return perSample;
}

} // namespace mbfx::engine
