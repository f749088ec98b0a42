#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::modulation
{

// The block frame of the nodes driven by the phase clock (chorus, flanger, phaser,
// tremolo/pan): on at most the work block's length, and only with a clock and two channels,
// the parameter update, the input scaled down, the node's samples, the output scaled back up.
class LfoNodeBase : public EffectNode
{
public:
    ~LfoNodeBase() override;

    void process (juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::AudioBlock<float>& lanes,
                  const FxNodeParams& params,
                  const bool laneActive[5],
                  int numSamples) override;

protected:
    LfoNodeBase (float inputFactor, float outputFactor) noexcept;

    // Once per block: knobs, buttons and lanes into the node's controls.
    virtual void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples) = 0;

    // The node's effect on the (scaled) block of two channels.
    virtual void processSamples (const juce::dsp::AudioBlock<float>& block, int numSamples) = 0;

    // The modulation signal: the clock's next numSamples phases in the work block's two
    // channels, each mapped through the curve table.
    void renderModulation (const juce::dsp::LookupTableTransform<float>& curve, int numSamples) noexcept;

    // Both modulation channels scaled per sample by one step of the depth smoother.
    void scaleModulation (juce::SmoothedValue<float>& depth, int numSamples) noexcept;

private:
    const float inputFactor, outputFactor;
};

} // namespace mbfx::nodes::modulation
