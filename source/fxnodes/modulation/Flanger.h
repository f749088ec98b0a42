#pragma once

#include "fxnodes/modulation/LfoNodeBase.h"
#include "dsp/OnePoleTpt.h"

namespace mbfx::nodes::modulation
{

// Effect type 11, "Flanger": one short modulated delay per channel (up to about 1960 samples,
// a length in samples whatever the sample rate) with feedback that is always present (0.3 to
// 0.985 of the delayed signal, either sign), high-passed at 500 Hz and low-passed in the loop.
// The sweep runs at 0.07 to 10 Hz; Width offsets the right channel by 0.35 of a cycle.
// Outputs the wet signal only.
class Flanger : public LfoNodeBase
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
            delay
        };
    };
    struct Toggle
    {
        enum : int
        {
            width = 1,
            invert
        };
    };

    Flanger();
    ~Flanger() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Delay line: a ring of 2048 samples per channel (a power of two, so that a mask wraps it).
    static constexpr int ringLength = 2048;

    // Longest delay read: the interpolation's second sample (one further back) is then the
    // oldest sample of the ring.
    static constexpr float maxReadDelay = (float) (ringLength - 2);

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kInputFactor = 0.25f;
    static constexpr float kOutputFactor = 4.0f;

    static constexpr float kRateRampSeconds = 0.0005f;
    static constexpr float kDepthRampSeconds = 0.005f;
    static constexpr float kWidthRampSeconds = 0.0005f;
    static constexpr float kFeedbackRampSeconds = 0.0005f;
    static constexpr float kSignRampSeconds = 0.0005f;
    static constexpr float kDelayRampSeconds = 0.003f;

    static constexpr float kRateMinHz = 0.07f, kRateMaxHz = 10.0f;
    static constexpr float kLoopHighpassHz = 500.0f;
    static constexpr float kLoopLowpassHz = 13800.0f;
    static constexpr float kLoopLowpassRatio = 0.4999f;

    // Per-sample glide of the sweep amount toward its block value (time constant ~333 samples).
    static constexpr float kSweepGlide = 0.997f;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    void clearLoopAfterBadSample() noexcept;

    juce::SmoothedValue<float> rateSmoother { 0.5f };  // knob1 position
    juce::SmoothedValue<float> depthSmoother { 0.5f }; // knob2 position
    juce::SmoothedValue<float> widthSmoother { 0.0f };
    juce::SmoothedValue<float> feedbackSmoother { 0.5f }; // knob3 position
    juce::SmoothedValue<float> signSmoother { 1.0f };     // +1 or -1
    juce::SmoothedValue<float> delaySmoother { 0.5f };    // Delay position

    juce::dsp::LookupTableTransform<float> curveTable;

    juce::AudioBuffer<float> line;        // one ring per channel
    float sweepAmount = 0.0f;             // M, in samples, glides toward the block's sweep
    float lastOutput[2] = { 0.0f, 0.0f }; // y0, y1: the feedback sources
    int writeIndex = 0;                   // k, 0..2047

    // The loop's band limits (fixed cutoffs, set by prepare).
    dsp::OnePoleTpt loopHighpass, loopLowpass;
};

} // namespace mbfx::nodes::modulation
