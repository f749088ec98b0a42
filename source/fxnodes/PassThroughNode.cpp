#include "fxnodes/PassThroughNode.h"

VoFxNode_None::~VoFxNode_None() = default;

void VoFxNode_None::prepare (const juce::dsp::ProcessSpec&) {}

void VoFxNode_None::reset() {}

void VoFxNode_None::process (juce::dsp::ProcessContextReplacing<float>&,
                             const juce::dsp::AudioBlock<float>&,
                             const FxNodeParams&,
                             const bool[5],
                             int)
{
}
