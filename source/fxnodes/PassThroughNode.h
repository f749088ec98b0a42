#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes
{

// Effect type 0: the pass-through node. It prepares nothing, so the block frame leaves every
// block as it is; usable before any prepare.
class PassThroughNode : public EffectNode
{
public:
    PassThroughNode() = default;
    ~PassThroughNode() override;
};

} // namespace mbfx::nodes
