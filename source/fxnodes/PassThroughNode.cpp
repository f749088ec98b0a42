/*
 * Out-of-line destructor of the pass-through node; nothing else defined.
 */
#include "fxnodes/PassThroughNode.h"

namespace mbfx::nodes
{

PassThroughNode::~PassThroughNode() = default;

} // namespace mbfx::nodes
