#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::dynamics
{

// Envelope shaper (effect type 21), a transient shaper: four peak followers on |L + R| form a
// gain offset from the difference between a fast and a slow attack follower (Attack: emphasise
// or soften onsets) and between a slow and a fast decaying follower (Sustain: lengthen or
// shorten tails). The offset scales a lightly smoothed copy of the input that is added to it;
// then the output gain of 0..+12 dB. The input fades in over 0.3 s after every prepare.
class EnvelopeShaper : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            attack,
            sustain,
            gain
        };
    };

    EnvelopeShaper();
    ~EnvelopeShaper() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // A1, A2 from one step of the Attack smoother.
    void updateAttackCoefficients() noexcept;

    // S1, S2 from one step of the Sustain smoother.
    void updateSustainCoefficients() noexcept;

    // The fixed decay, rise and pre-filter constants.
    void initDetectorCoefficients() noexcept;

    // Coefficients and states, for inspection.
    float getAttackFast() const noexcept { return attack1; }
    float getAttackSlow() const noexcept { return attack2; }
    float getSustainSlow() const noexcept { return sustain1; }
    float getSustainFast() const noexcept { return sustain2; }
    float getFollower (int index) const noexcept { return followers[juce::jlimit (0, 3, index)]; }
    float getPreFilter (int channel) const noexcept { return preFilter[juce::jlimit (0, 1, channel)]; }

private:
    // Once per block: knobs (with their lanes) into the smoothers; follower coefficients while
    // the Attack or Sustain smoother ramps.
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;

    // Followers and the shaped output over the block.
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    juce::SmoothedValue<float> attackSmoother { 0.5f };
    juce::SmoothedValue<float> sustainSmoother { 0.5f };
    juce::SmoothedValue<float> gainSmoother { 0.0f };
    juce::SmoothedValue<float> fadeIn { 0.0f };

    float attack1 = 0.0f, attack2 = 0.0f;   // A1, A2: rise coefficients of e1, e2
    float sustain1 = 0.0f, sustain2 = 0.0f; // S1, S2: decay factors of e3, e4

    float attackDecay = 0.0f;    // D: decay factor of e1 and e2
    float sustainRise = 0.0f;    // Rs: rise coefficient of e3 and e4
    float preFilterInput = 0.0f; // b
    float preFilterState = 0.0f; // a
    float outputFactor = 1.0f;

    float followers[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; // e1..e4
    float preFilter[2] = { 0.0f, 0.0f };             // p0, p1

    JUCE_DECLARE_NON_COPYABLE (EnvelopeShaper)
};

} // namespace mbfx::nodes::dynamics
