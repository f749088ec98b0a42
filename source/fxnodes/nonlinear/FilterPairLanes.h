#pragma once

#include "dsp/FilterPair.h"

namespace mbfx::nodes::nonlinear
{

// dsp::FilterPair::process for the nonlinear nodes' stereo blocks, with the four recursions
// (high-pass left and right, low-pass left and right) on the four lanes of one SSE register: the
// low-pass lanes run two samples behind, on the high-pass output of two steps before. Each lane
// does the scalar steps in their order, so the output and the states are the same to the bit;
// other channel counts go to FilterPair::process.
void processFilterPairLanes (dsp::FilterPair& filters, const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

} // namespace mbfx::nodes::nonlinear
