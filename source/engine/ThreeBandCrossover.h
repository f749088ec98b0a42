#pragma once

#include "dsp/lanes/Lanes.h"
#include <juce_dsp/juce_dsp.h>
#include <cstdint>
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
    float getState (int channel, int index) const { return state[index][channel]; }

private:
    friend class ThreeBandCrossover;

    void computeCoefficients (float fc);
    float clampCutoff (float hz) const;
    void flushStates (int channels) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    float inverseSampleRate = 1.0f / 44100.0f;
    float omega = 0.0f, a = 0.0f, G = 0.0f;
    // [state index][channel]: a state's two channels side by side, so that the stereo pass moves
    // them in and out of its vector lanes with one 8-byte load or store.
    float state[3][2] {};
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

    // The stereo split for a caller that already holds the channel pointers and has checked the
    // length: bands[band][channel] with band 0 low, 1 mid, 2 high; numSamples at least 1 and
    // every channel of that length, the two input channels and the six outputs all distinct.
    // Output and states as process() gives on the same two-channel blocks.
    void processStereo (const float* inLeft, const float* inRight, float* const (*bands)[2], int numSamples,
                        float lowMidHz, float midHighHz) noexcept;

    const CrossoverSection& getSection (int index) const { return index == 0 ? sectionA : (index == 1 ? sectionB : sectionC); }

    // Whether the stereo pass runs its AVX build, which prepare chooses when the processor has
    // AVX; either build gives the same output to the bit. Turning it on needs that processor.
    bool usesAvx() const noexcept { return useAvx; }
    void setUsesAvx (bool avx) noexcept { useAvx = avx && dsp::lanes::cpuHasAvx; }

private:
    using Block = juce::dsp::AudioBlock<float>;

    void setUpSections (float lowMidHz, float midHighHz);
    void setUpAndSplit (const Block& input, const Block& low, const Block& mid, const Block& high, float lowMidHz,
                        float midHighHz, int numSamples);
    void split (const Block& input, const Block& low, const Block& mid, const Block& high, int numSamples) noexcept;
    static int splitLength (const Block& input, const Block& low, const Block& mid, const Block& high, int numSamples) noexcept;
    void processFewerChannels (const Block& input, const Block& low, const Block& mid, const Block& high, int numSamples) noexcept;
    void stereoPass (const float* inL, const float* inR, float* lowL, float* lowR, float* midL, float* midR,
                     float* highL, float* highR, int n) noexcept;
    void splitStereo (const float* inLeft, const float* inRight, float* const (*bands)[2], int numSamples) noexcept;
    void setUpAndSplitStereo (const float* inLeft, const float* inRight, float* const (*bands)[2], int numSamples,
                              float lowMidHz, float midHighHz) noexcept;
    void processMono (const float* in, float* low, float* mid, float* high, int numSamples) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    float inverseSampleRate = 1.0f / 44100.0f;
    bool useAvx = false;       // the stereo pass built for AVX (runWidest)
    CrossoverSection sectionA; // input at the low/mid cutoff
    CrossoverSection sectionB; // A's high output at the mid/high cutoff
    CrossoverSection sectionC; // A's low output at the mid/high cutoff: phase match of the low band
    // The cutoffs the sections' targets were last set from (NaN while a glide runs, which no
    // cutoff equals): while both stand, the sections' block set-up would change nothing.
    float setUpLowMidHz = std::numeric_limits<float>::quiet_NaN();
    float setUpMidHighHz = std::numeric_limits<float>::quiet_NaN();
    // The sections' coefficients in the stereo pass's lane order, refreshed at every set-up (the
    // only place besides prepare, which forces the next set-up, where they change):
    // A's allpass coefficient and gain on all lanes, then B's on lanes 0-1 with C's on 2-3.
    alignas (16) float laneCoefficients[4][4] {};
    // The stereo pass's state flush (dsp::lanes::StateFlush): its offset and limit on every lane,
    // kept here so that the pass loads them rather than building them every block.
    static constexpr std::uint32_t kFlushOffset = dsp::lanes::StateFlush::kOffset;
    static constexpr std::uint32_t kFlushLimit = dsp::lanes::StateFlush::kLimit;
    alignas (16) std::uint32_t flushConstants[2][4] { { kFlushOffset, kFlushOffset, kFlushOffset, kFlushOffset },
                                                      { kFlushLimit, kFlushLimit, kFlushLimit, kFlushLimit } };
};

} // namespace mbfx::engine
