#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::dynamics
{

// The frame shared by the compressor and the gate: four control smoothers (threshold, attack
// and release positions, make-up gain) with their ramps, a detector block of one value per
// sample, the input fade-in, and the block itself: parameter update, (fade-in,) detection of
// |L + R|, the node's gain over the block, make-up gain. A node supplies the parameter update
// and the gain.
class DynamicsNodeBase : public EffectNode
{
public:
    ~DynamicsNodeBase() override;

    // Ramps of the smoothers, the detector block, the fade-in restarted; then reset().
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;

    void process (juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::AudioBlock<float>& lanes,
                  const FxNodeParams& params,
                  const bool laneActive[5],
                  int numSamples) override;

    // Once per block: knobs (with their lanes) into the smoothers, and the derived values.
    virtual void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples) = 0;

    // The node's gain over the block (its first two channels); the detector signal must be ready.
    void processSamples (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

    static constexpr float thresholdRampSeconds = 0.001f;
    static constexpr float makeupRampSeconds = 0.001f;
    static constexpr float timeRampSeconds = 0.002f;

protected:
    // initialThresholdPosition: where the threshold smoother starts. fadeInputBeforeDetection:
    // whether the fade-in scales the input (and so the detected level); otherwise it is
    // restarted by prepare but never applied.
    DynamicsNodeBase (float initialThresholdPosition, bool fadeInputBeforeDetection);

    // The node's gain computer: one gain per detector sample, applied to left and, when not
    // null, right.
    virtual void applyGain (const float* detector, float* left, float* right, int numSamples) noexcept = 0;

    // Knobs 1..4 jump into the smoothers (make-up through the Gain knob law), without lanes.
    void setControlsNow (const std::array<float, 5>& knobValues) noexcept;

    juce::SmoothedValue<float> thresholdSmoother;
    juce::SmoothedValue<float> makeupSmoother { 0.0f };
    juce::SmoothedValue<float> attackSmoother { 0.5f };
    juce::SmoothedValue<float> releaseSmoother { 0.5f };
    juce::SmoothedValue<float> fadeIn { 0.0f };

private:
    const bool fadesInput;

    JUCE_DECLARE_NON_COPYABLE (DynamicsNodeBase)
};

} // namespace mbfx::nodes::dynamics
