#pragma once

#include "fxnodes/delay/DelayNodeParts.h"

namespace mbfx::nodes::delay
{

// Effect type 5: a short delay per channel (none, or 1 to 40 ms) for precedence-effect widening,
// with an output gain of 0 to +12 dB. No feedback and no filter; wet output only.
class HaasDelay : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            leftDelay,
            rightDelay,
            gain
        };
    };

    HaasDelay();
    ~HaasDelay() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr float kMaxDelaySeconds = 0.04f;
    static constexpr float kMinDelaySeconds = 0.001f;

    // Delay line samples: 8192 per channel, or more where 40 ms and the interpolation neighbour
    // do not fit (above about 204.7 kHz).
    static int lineSamplesFor (double sampleRate) noexcept;

    // Delay of a knob: 0 at 0, else 1 to 40 ms.
    static float delayOfKnob (float knob) noexcept;

    // For inspection.
    const TimeGlide& getTimeGlide() const noexcept { return glide; }

private:
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void updateDelayTimes (const FxNodeParams& params) noexcept;
    void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5], int numSamples) noexcept;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    float times[2] = { 0.0f, 0.0f };
    DelayRings rings;
    juce::SmoothedValue<float> gain { 1.0f };
    TimeGlide glide;

    static constexpr float kGainSeconds = 0.0003f;
};

} // namespace mbfx::nodes::delay
