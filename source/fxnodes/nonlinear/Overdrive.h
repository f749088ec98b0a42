#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/FilterPair.h"

namespace mbfx::nodes::nonlinear
{

// Overdrive (effect type 17): a sine waveshaper driven up to +29 dB with level compensation,
// then a high-pass, a low-pass and an output level of -24..0 dB. Loud signals drive the sine
// past its peak and fold over. The input fades in over 0.3 s after every prepare.
class Overdrive : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            drive,
            highpass,
            lowpass,
            level
        };
    };

    Overdrive();
    ~Overdrive() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Once per block: drive factor, HP and LP positions, output level.
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;

    // The shaper: the rational sine of juce::dsp::FastMathApproximations, with
    // its argument first wrapped into -pi..pi, the only range where that approximation holds
    // (beyond it the rational function grows without bound).
    static float wrappedFastSin (float x) noexcept;

    // wrappedFastSin (x 0.5 k) x compensation on every sample of one channel, in place; eight
    // samples at a time on processors with AVX (unless wideLanes is false), else four, each to
    // the bit as one by one.
    static void shapeChannel (float* data, int numSamples, float k, float compensation, bool wideLanes = true) noexcept;

    // For inspection.
    float getDriveTarget() const noexcept { return drive.getTargetValue(); }
    float getLevelTarget() const noexcept { return level.getTargetValue(); }
    const dsp::FilterPair& getFilters() const noexcept { return filters; }

    static constexpr float driveScale = 0.31415927f; // pi / 10
    static constexpr float limit = juce::MathConstants<float>::pi;

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kDriveRampSeconds = 0.0005f;
    static constexpr float kLevelRampSeconds = 0.001f;

    static constexpr float kHighpassBottomHz = 20.0f, kHighpassTopHz = 5000.0f;
    static constexpr float kLowpassBottomHz = 60.0f, kLowpassTopHz = 18000.0f;

    static constexpr float kMaxDriveDb = 29.0f;   // drive factor 1..28.18 from the knob
    static constexpr float kMaxLaneDrive = 29.0f; // 1 + 29 v^1.3 (1..30) with a lane
    static constexpr float kMinShaperArgument = 0.01f;

    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    dsp::FilterPair filters;

    juce::SmoothedValue<float> drive { 0.0f }; // linear drive factor
    juce::SmoothedValue<float> level { 1.0f }; // linear output gain
    juce::SmoothedValue<float> fadeIn { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (Overdrive)
};

} // namespace mbfx::nodes::nonlinear
