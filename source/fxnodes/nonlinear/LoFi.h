#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/FilterPair.h"

namespace mbfx::nodes::nonlinear
{

// Lo-fi (effect type 16): bit-depth reduction (2 to 16 bits) with an optional first-order
// noise-shaped quantizer, sample-rate reduction by sample-and-hold, then a high-pass and a
// low-pass. Input scaled by 0.9 before and 1.11 after; the input fades in over 0.3 s after
// every prepare.
class LoFi : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            bitDepth,
            sampleRate,
            highpass,
            lowpass
        };
    };
    struct Toggle
    {
        enum : int
        {
            noiseShaped
        };
    };

    LoFi();
    ~LoFi() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Once per block: bit depth, hold length and rate-reduction flag, HP and LP positions.
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;

    // Quantizers with the sample-and-hold step; each takes one step of the bit-depth and hold
    // smoothers. Channel 0 runs first, then channel 1, so the shared hold counter runs on from
    // one channel into the next and from block to block.
    void quantizeShaped (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;
    // The plain quantizer runs eight samples at a time on processors with AVX (unless wideLanes
    // is false), else four; the same values to the bit.
    void quantizePlain (const juce::dsp::AudioBlock<float>& block, int numSamples, bool wideLanes = true) noexcept;

    // numSamples values of uniform noise in -0.001..0.001 into the noise buffer.
    void fillNoise (int numSamples) noexcept;

    // For inspection.
    bool isRateReductionOn() const noexcept { return rateReduction; }
    float getBitsTarget() const noexcept { return bits.getTargetValue(); }
    float getHoldTarget() const noexcept { return hold.getTargetValue(); }
    int getHoldCounter() const noexcept { return holdCounter; }
    const dsp::FilterPair& getFilters() const noexcept { return filters; }

    static constexpr float noiseAmplitude = 0.001f;

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kBitsRampSeconds = 0.0003f;
    static constexpr float kHoldRampSeconds = 0.0003f;

    static constexpr float kHighpassBottomHz = 20.0f, kHighpassTopHz = 5000.0f;
    static constexpr float kLowpassBottomHz = 100.0f, kLowpassTopHz = 20000.0f;

    // Slowest sample-and-hold rate as a fraction of the sample rate (about 333 samples held).
    static constexpr double kMinRateFraction = 0.003;

    static constexpr float kInputScale = 0.9f;
    static constexpr float kOutputScale = 1.11f;

    // Writes y, or the held sample while the rate reduction is on.
    float holdStep (float y, float& heldSample, int reload) noexcept;

    // The plain quantizer with the sample-and-hold step over one channel.
    void holdPlain (float* data, int numSamples, float q, float invQ, int reload, float& heldSample, bool wideLanes) noexcept;

    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    dsp::FilterPair filters;

    juce::SmoothedValue<float> bits { 1.0f }; // bit depth 2..16
    juce::SmoothedValue<float> hold { 1.0f }; // hold length in samples, fs / rate
    juce::SmoothedValue<float> fadeIn { 0.0f };

    bool rateReduction = false;
    bool noiseShaped = false; // button1: the quantizer with error feedback and noise
    int holdCounter = 0;      // shared by both channels

    float accumulator[2] = { 0.0f, 0.0f }; // a, noise-shaped mode
    float lastOutput[2] = { 0.0f, 0.0f };  // e, noise-shaped mode
    float held[2] = { 0.0f, 0.0f };        // h

    float rateMin = 0.0f, rateMax = 0.0f; // Hz

    juce::AudioBuffer<float> noise; // one block of the shaped quantizer's noise

    // The samples holdPlain quantizes, gathered; a longer block takes several rounds.
    static constexpr int maxHoldPoints = 256;
    float holdInputs[maxHoldPoints] {};
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (LoFi)
};

} // namespace mbfx::nodes::nonlinear
