#pragma once

#include "fxnodes/EffectNode.h"

// Effect type 0: the pass-through node. Every operation does nothing, so the unit's block
// leaves the node unchanged; usable before any prepare.
class VoFxNode_None : public VoFxUnitProcBase
{
public:
    VoFxNode_None() = default;
    ~VoFxNode_None() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;
    void process (juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::AudioBlock<float>& lanes,
                  const FxNodeParams& params,
                  const bool laneActive[5],
                  int numSamples) override;
};
