#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::filter
{

// Effect type 6 ("SVF"): a two-pole state-variable filter whose Type control morphs the output
// from low-pass through band-pass to high-pass (equal-power crossfades), with Cutoff and Reso.
// The cutoff glides per sample towards its control; coefficients are recomputed every 32
// samples. Knobs: Type (knob1), Cutoff (knob2), Reso (knob3); no toggles.
class StateVariableFilter : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            type,
            cutoff,
            resonance
        };
    };

    StateVariableFilter();
    ~StateVariableFilter() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;

    // Type, Cutoff and Reso from knobs 1..3: Type and Reso jump, the cutoff position jumps to
    // its control.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;
    void updateTypeWeights (float t) noexcept;

    static constexpr float laneLow = 0.0001f;
    static constexpr float laneHigh = 0.9999f;
    static constexpr float smootherSeconds = 0.0005f;
    static constexpr float cutoffLaneScale = 0.99f;
    static constexpr float glideSeconds = 0.018f;  // half the distance to the target in 18 ms
    static constexpr int coefficientInterval = 32; // samples
    static constexpr float bottomHz = 35.0f;
    static constexpr float topHz = 20000.0f;
    static constexpr float minDamping = 0.005f;

    // Below 40 kHz the top of the range would be Nyquist, where tan (pi f / fs) has no finite
    // value; the cutoff stops just short of it (20 kHz at 44.1 kHz is left alone).
    static constexpr float maxCutoffRatio = 0.49f;

    // Cutoff of a position 0..1 at a sample rate: 35 Hz .. min (20 kHz, fs / 2), below the cap.
    static float cutoffForPosition (float position, float sampleRate) noexcept;

    float cutoffControl = 0.5f;
    float cutoffPosition = 0.0f;
    juce::SmoothedValue<float> type;
    juce::SmoothedValue<float> reso;

    float g = 0.0f, R = 0.0f, D = 0.0f;
    float s1[2] = { 0.0f, 0.0f };
    float s2[2] = { 0.0f, 0.0f };
    float wLP = 1.0f, wBP = 0.0f, wHP = 0.0f;

    juce::dsp::LookupTableTransform<float> sqrtTable;

private:
    // Lane 2 of the current block (null when inactive), read by processSamples.
    const float* cutoffLane = nullptr;

    JUCE_DECLARE_NON_COPYABLE (StateVariableFilter)
};

} // namespace mbfx::nodes::filter
