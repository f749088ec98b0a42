#include "fxnodes/PassThroughNode.h"

namespace mbfx::nodes
{

PassThroughNode::~PassThroughNode() = default;

void PassThroughNode::prepare (const juce::dsp::ProcessSpec&) {}

void PassThroughNode::reset() {}

void PassThroughNode::process (juce::dsp::ProcessContextReplacing<float>&,
                             const juce::dsp::AudioBlock<float>&,
                             const FxNodeParams&,
                             const bool[5],
                             int)
{
}

} // namespace mbfx::nodes
