#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes
{

// Effect type 0: the pass-through node. Every operation does nothing, so the unit's block
// leaves the node unchanged; usable before any prepare.
class PassThroughNode : public EffectNode
{
public:
    PassThroughNode() = default;
    ~PassThroughNode() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;
    void process (juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::AudioBlock<float>& lanes,
                  const FxNodeParams& params,
                  const bool laneActive[5],
                  int numSamples) override;
};

} // namespace mbfx::nodes
