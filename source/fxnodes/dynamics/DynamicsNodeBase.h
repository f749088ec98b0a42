#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::dynamics
{

// What the compressor and the gate share: four control smoothers (threshold, attack and release
// positions, make-up gain) and their once-per-block update, a detector block of one value per
// sample, and the block itself: detection of |L + R|, then the node's gain over the block; the
// block frame applies the make-up gain after it. A node supplies how the three positions become
// its coefficients and the gain computer.
class DynamicsNodeBase : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            threshold,
            attack,
            release,
            gain
        };
    };

    ~DynamicsNodeBase() override;

    // Ramps of the smoothers and the detector block; then reset().
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;

    // Knobs 1..4 jump into the smoothers (make-up through the Gain knob law) and the three
    // positions into the node's coefficients, without lanes.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr float thresholdRampSeconds = 0.001f;
    static constexpr float makeupRampSeconds = 0.001f;
    static constexpr float timeRampSeconds = 0.002f;

protected:
    // Bounds of the Attack and Release knobs while their lanes are active.
    struct TimeKnobBounds
    {
        float attackLow, attackHigh;
        float releaseLow, releaseHigh;
    };

    // initialThresholdPosition: where the threshold smoother starts.
    DynamicsNodeBase (float initialThresholdPosition, TimeKnobBounds timeKnobBounds) noexcept;

    // Once per block: knobs (with their lanes) into the smoothers; a position recomputes its
    // coefficients while its smoother ramps and on the first update.
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;

    // Detection and the node's gain over the block (its first two channels).
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    // The node's coefficients from one position each.
    virtual void setThresholdFromPosition (float v) noexcept = 0;
    virtual void setAttackFromPosition (float v) noexcept = 0;
    virtual void setReleaseFromPosition (float v) noexcept = 0;

    // The node's gain computer: one gain per detector level, applied to left and, when not
    // null, right.
    virtual void applyGain (const float* levels, float* left, float* right, int numSamples) noexcept = 0;

    juce::SmoothedValue<float> thresholdSmoother;
    juce::SmoothedValue<float> makeupSmoother { 0.0f };
    juce::SmoothedValue<float> attackSmoother { 0.5f };
    juce::SmoothedValue<float> releaseSmoother { 0.5f };

private:
    const TimeKnobBounds timeKnobBounds;
    juce::AudioBuffer<float> detector;

    JUCE_DECLARE_NON_COPYABLE (DynamicsNodeBase)
};

} // namespace mbfx::nodes::dynamics
