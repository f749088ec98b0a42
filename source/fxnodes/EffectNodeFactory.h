#pragma once

#include <memory>

#include "fxnodes/EffectNode.h"
#include "fxnodes/EffectType.h"

namespace mbfx::nodes
{

// Builds the node class of an effect type; the pass-through type and any number outside 1..22
// give the pass-through node. The node is neither prepared nor given a tempo or transport record.
std::unique_ptr<EffectNode> createEffectNode (EffectType effectType);

} // namespace mbfx::nodes
