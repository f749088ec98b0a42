#pragma once

#include <array>

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::filter
{

// One band-pass filter of the formant node: a trapezoidal state-variable filter whose centre
// frequency glides towards its target (half the way in one glide time), with coefficients
// recomputed every 32 samples through a tangent table.
class FormantBand
{
public:
    FormantBand();

    // Rate max(fs, 1000); glide frequency and states 0; the glide time of Smooth 0.5.
    void prepare (double sampleRate);

    // Glide frequency and states 0: the centre frequency glides up from 0 Hz.
    void reset() noexcept;

    // Filters the first n samples of channels 0..channels-1 (at most 2) of `in` through N bands
    // at once, band b gliding towards targetHz[b] with damping k into out[b] (band-pass output),
    // the bands' and channels' recursions in one loop.
    template<std::size_t N>
    static void processBands (FormantBand* const (&bands)[N], const float (&targetHz)[N], const float* const in[2],
                              float* const (&out)[N][2], float k, int channels, int n) noexcept;

    // Glide time from a Smooth value 0..1: 2.4 ms .. 30 ms over the lower half, 30 ms .. 0.6 s
    // over the upper half.
    void setSmoothing (float s) noexcept;

    // a1..a3 for a centre frequency and quality (damping k = 1 / Q).
    void setCoefficients (float frequencyHz, float Q) noexcept;

    static float glideTimeForSmoothing (float s) noexcept;

    static constexpr int coefficientInterval = 32; // samples

    float sr = 44100.0f;
    float invSr = 1.0f / 44100.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1[2] = { 0.0f, 0.0f };
    float ic2[2] = { 0.0f, 0.0f };
    float glideFrequency = 0.0f;
    float glideTime = 0.015f;

private:
    void computeCoefficients (float frequencyHz, float k) noexcept;

    juce::dsp::LookupTableTransform<float> tanTable;
};

// The vowel formant table: ten vowels (heed, hid, head, had, hod, hawed, hood, who'd, hud,
// heard) x three speakers (man, woman, child) x (F0, F1, F2, F3) in Hz; then per vowel in the
// same order the amplitude row (0, L1, L2, L3) in dB; then the amplitude rows once more in the
// Vowel knob's order, which is the copy the node reads.
constexpr int vowelTableSize = 200;
using VowelFormantTable = std::array<float, vowelTableSize>;
void fillVowelFormantTable (VowelFormantTable& table) noexcept;

// Effect type 8 ("Formant"): three parallel band-pass filters at the first three formants of a
// vowel spoken by a man, a woman or a child, each weighted by its formant level.
// Knobs: Vowel (knob1), Smooth (knob2), Char (knob3), Gain (knob4); no toggles.
class FormantFilter : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            vowel,
            smooth,
            character,
            gain
        };
    };

    FormantFilter();
    ~FormantFilter() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;

    // Vowel, Smooth, Char and Gain from knobs 1..4; targets and smoothers jump.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    // Vowel knob 0..1 -> vowel index 0..9; Char knob 0..1 -> speaker 0 (man), 1 (woman), 2 (child).
    static int vowelIndexFor (float vowel) noexcept;
    static int speakerIndexFor (float character) noexcept;

    // Table vowel (0 = heed .. 9 = heard) of a vowel index (0 = hud .. 9 = who'd).
    static int tableVowelFor (int vowelIndex) noexcept;

    // F_formant (formant 1..3) in Hz and L_formant in dB for a vowel index and speaker.
    float formantFrequency (int vowelIndex, int speaker, int formant) const noexcept;
    float formantLevelDb (int vowelIndex, int formant) const noexcept;

    static constexpr float laneLow = 0.0001f;
    static constexpr float laneHigh = 0.9999f;
    static constexpr float damping = 0.17f; // band-pass gain 1 / 0.17 at the centre
    static constexpr float levelSeconds = 0.003f;
    static constexpr float smoothSeconds = 0.0005f;
    static constexpr float outputGainSeconds = 0.0003f;

    std::array<FormantBand, 3> bands;
    std::array<float, 3> targetHz { 200.0f, 1000.0f, 3000.0f };
    std::array<juce::SmoothedValue<float>, 3> levels;
    juce::SmoothedValue<float> smooth;
    juce::SmoothedValue<float> outputGain;
    VowelFormantTable vowelTable {};

private:
    juce::AudioBuffer<float> work; // channels 0, 1: band input; 2..5: the outputs of bands 2 and 3; 6: spare

    JUCE_DECLARE_NON_COPYABLE (FormantFilter)
};

} // namespace mbfx::nodes::filter
