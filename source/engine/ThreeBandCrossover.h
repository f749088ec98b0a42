#pragma once

#include <juce_dsp/juce_dsp.h>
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

    float getCutoff() const { return cutoff.getCurrentValue(); }
    float getAllpassCoefficient() const { return a; }
    float getOnePoleGain() const { return G; }
    int getGlideSteps() const { return glideSteps; }
    float getState (int channel, int index) const { return state[channel][index]; }

private:
    void computeCoefficients (float fc);
    float clampCutoff (float hz) const;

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

    const CrossoverSection& getSection (int index) const { return index == 0 ? sectionA : (index == 1 ? sectionB : sectionC); }

private:
    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    float inverseSampleRate = 1.0f / 44100.0f;
    CrossoverSection sectionA;   // input at the low/mid cutoff
    CrossoverSection sectionB;   // A's high output at the mid/high cutoff
    CrossoverSection sectionC;   // A's low output at the mid/high cutoff: phase match of the low band
    juce::AudioBuffer<float> work1;   // 0-1 A low, 2-3 C low, 4-5 C high
    juce::AudioBuffer<float> work2;   // B low: the mid band
    juce::AudioBuffer<float> work3;   // 0-1 A high, 2-3 B high: the high band
};

} // namespace mbfx::engine
