#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>

#include "fxnodes/EffectNode.h"
#include "fxnodes/PassThroughNode.h"

namespace mbfx::engine
{

// Passes an effect unit's node between the audio thread and the builder side: prepare (host
// thread, no block running) and the unit's timers (message thread).
//
// `ready` says who owns the node. While it is true the audio thread owns it and is the only
// thread that touches it (process, reset, tempo). Only the audio thread turns it false, in
// handToBuilder, once a type change has faded the unit to silence; from its next load of
// `ready` on it leaves the node alone. The builder side, holding buildLock so that a node is
// never built twice at once, then replaces and prepares the node and hands it back with
// publish, which turns `ready` true again. `ready` is stored with release and loaded with
// acquire order, so whoever sees the new value also sees every write to the node made before
// it. The two request flags carry no data and use the default order: handToBuilder asks for a
// rebuild, publish asks the audio thread to fade the unit back in. Nothing is built or freed
// on the audio thread.
class NodeHandOff
{
public:
    NodeHandOff() = default;

    // The node, for whichever side owns it now.
    nodes::EffectNode* get() const noexcept { return node.get(); }

    // Whether the node is the pass-through node, which leaves its block as it is; set with the
    // node, so it has the node's owner.
    bool holdsPassThrough() const noexcept { return passThrough; }

    // Any thread: true while the audio thread owns the node.
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }

    // Audio thread, while it owns the node: gives it up and asks for a rebuild.
    void handToBuilder() noexcept
    {
        ready.store (false, std::memory_order_release);
        rebuildRequested.store (true);
    }

    // Audio thread: true once after each publish. Read first: nearly every block finds it clear,
    // and a plain load costs less than the exchange.
    bool takeFadeInRequest() noexcept { return fadeInRequested.load() && fadeInRequested.exchange (false); }
    bool hasFadeInRequest() const noexcept { return fadeInRequested.load(); }

    // Builder side, under buildLock. replace runs while the builder owns the node, or while
    // no block runs (construction, prepare).
    void replace (std::unique_ptr<nodes::EffectNode> newNode) noexcept
    {
        node = std::move (newNode);
        passThrough = dynamic_cast<nodes::PassThroughNode*> (node.get()) != nullptr;
    }
    bool takeRebuildRequest() noexcept { return rebuildRequested.exchange (false); }
    void dropRebuildRequest() noexcept { rebuildRequested.store (false); }
    void dropFadeInRequest() noexcept { fadeInRequested.store (false); }

    void publish() noexcept
    {
        ready.store (true, std::memory_order_release);
        fadeInRequested.store (true);
    }

    juce::CriticalSection buildLock;

private:
    std::unique_ptr<nodes::EffectNode> node;
    bool passThrough = false;
    std::atomic<bool> ready { true };
    std::atomic<bool> rebuildRequested { false };
    std::atomic<bool> fadeInRequested { false };

    JUCE_DECLARE_NON_COPYABLE (NodeHandOff)
};

} // namespace mbfx::engine
