#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/FilterPair.h"

namespace mbfx::nodes::filter
{

// Effect type 7 ("HP/LP"): a first-order high-pass followed by a first-order low-pass and an
// output gain of 0 to +12 dB.
// Knobs: HP (knob1), LP (knob2), Gain (knob3); no toggles.
class HighLowPass : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            highpass,
            lowpass,
            gain
        };
    };

    HighLowPass();
    ~HighLowPass() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;

    // HP, LP and Gain from knobs 1..3, jumping to their values (no ramps).
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    static constexpr float positionLaneLow = 0.00001f;
    static constexpr float positionLaneHigh = 0.999999f;
    static constexpr float highpassBottomHz = 20.0f;
    static constexpr float lowpassBottomHz = 60.0f;
    static constexpr float topHz = 18000.0f;
    static constexpr float gainRampSeconds = 0.001f;

    dsp::FilterPair filters;
    juce::SmoothedValue<float> gain; // linear output gain

private:
    JUCE_DECLARE_NON_COPYABLE (HighLowPass)
};

} // namespace mbfx::nodes::filter
