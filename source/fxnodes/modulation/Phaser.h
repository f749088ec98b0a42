#pragma once

#include "fxnodes/modulation/LfoNodeBase.h"
#include "dsp/FilterPair.h"

namespace mbfx::nodes::modulation
{

// Effect type 12, "Phaser": per channel a chain of six first-order allpass stages whose common
// corner sweeps between 400 Hz and up to 8000 Hz, driven by the phase clock (0.05 to 10 Hz)
// through a squared-triangle curve. The chain's output is fed back, saturated and band-limited,
// into its input. Outputs the phase-shifted signal alone: the notches appear when the unit
// mixes it with the dry signal. Width offsets the right channel's sweep by 0.45 of a cycle;
// LP/HP chooses which filter of the feedback path the Cutoff knob moves.
class Phaser : public LfoNodeBase
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            rate,
            depth,
            feedback,
            cutoff
        };
    };
    struct Toggle
    {
        enum : int
        {
            width = 1,
            highpass = 3
        };
    };

    Phaser();
    ~Phaser() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr int numStages = 6;
    static constexpr int coefficientInterval = 32; // samples between allpass coefficient updates
    static constexpr float sweepLowHz = 400.0f;
    static constexpr float sweepHighHz = 8000.0f;

    // One first-order allpass, y = s - a x, after which the state becomes x + a y. Its
    // coefficient comes from a corner w (a normalised frequency) as a = (1 - w) / (1 + w).
    struct AllpassStage
    {
        float a = (1.0f - sweepLowHz / 22050.0f) / (1.0f + sweepLowHz / 22050.0f);
        float s = 0.0f;
    };

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kInputFactor = 0.25f;
    static constexpr float kOutputFactor = 4.0f;

    static constexpr float kRateRampSeconds = 0.0005f;
    static constexpr float kDepthRampSeconds = 0.01f;
    static constexpr float kWidthRampSeconds = 0.0005f;
    static constexpr float kFeedbackRampSeconds = 0.0005f;

    static constexpr float kRateMinHz = 0.05f, kRateMaxHz = 10.0f;
    static constexpr float kHpMinHz = 250.0f, kHpMaxHz = 1000.0f;
    static constexpr float kLpMinHz = 300.0f, kLpTopHz = 13000.0f;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    void clearStageStates() noexcept;

    // The coefficient countdown after `steps` samples.
    static int countdownAfter (int count, int steps) noexcept;

    juce::SmoothedValue<float> rateSmoother { 0.5f };     // knob1 position, per block
    juce::SmoothedValue<float> depthSmoother { 0.5f };    // knob2 position, per sample
    juce::SmoothedValue<float> widthSmoother { 0.0f };    // per block
    juce::SmoothedValue<float> feedbackSmoother { 0.0f }; // knob3 position, per block

    // The feedback path's band limits; Cutoff (knob4) moves the one LP/HP chooses, per block.
    dsp::FilterPair filters;

    AllpassStage stages[2][numStages];

    float wMin = sweepLowHz / 22050.0f;
    float wMax = sweepHighHz / 22050.0f;

    juce::dsp::LookupTableTransform<float> curveTable;

    float feedback[2] = { 0.0f, 0.0f }; // fb0, fb1

    // Samples to the next coefficient update, counted through channel 0 and then channel 1.
    int coefficientCountdown = 0;
};

} // namespace mbfx::nodes::modulation
