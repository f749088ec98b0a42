#pragma once

#include <memory>

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes
{

// Number of effect types: 0 (pass-through) to 22.
constexpr int numEffectTypes = 23;

// Builds the node class of an effect type; 0 and any value outside 1..22 give the
// pass-through node. The node is neither prepared nor given a tempo or engine pointer.
std::unique_ptr<EffectNode> createEffectNode (int effectType);

} // namespace mbfx::nodes
