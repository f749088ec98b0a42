#pragma once

#include "fxnodes/reverb/PlateDiffuser.h"
#include "fxnodes/reverb/PlateTank.h"
#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::reverb
{

// Effect type 22: plate reverb. Knobs: Pre (pre-delay), Decay, HiDamp, Gain (0..+12 dB).
// Outputs the wet signal only.
class PlateReverb : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            preDelay,
            decay,
            highDamping,
            gain
        };
    };

    PlateReverb();
    ~PlateReverb() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr float knobLow = 0.0001f, knobHigh = 0.9999f;
    static constexpr float inputFactor = 0.25f, outputFactor = 4.0f;
    static constexpr float gainRampSeconds = 0.001f;

    const PlateDiffuser& getDiffuser() const noexcept { return diffuser; }
    const PlateTank& getTank() const noexcept { return tank; }

private:
    PlateTank tank;
    PlateDiffuser diffuser;

    // Starts at 0 so that the first gain target fades in from silence.
    juce::SmoothedValue<float> outputGain { 0.0f };

    void setControls (float pre, float decayKnob, float hiDamp, float gainKnob);
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;
};

} // namespace mbfx::nodes::reverb
