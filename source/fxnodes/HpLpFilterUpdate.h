#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes
{

// Cutoff ranges in Hz of a node's high-pass / low-pass pair.
struct HpLpRanges
{
    float highpassMin = 20.0f, highpassMax = 1500.0f;
    float lowpassMin = 200.0f, lowpassMax = 16000.0f;

    // The usual shape of a node's ranges: min .. max (min (fs / 2, top), min) for each filter.
    static HpLpRanges forSampleRate (double sampleRate, float highpassBottom, float highpassTop,
                                     float lowpassBottom, float lowpassTop) noexcept;
};

// The per-block update of a node's high-pass and low-pass position, shared by the HP/LP,
// lo-fi, overdrive and clipper nodes: two position smoothers (0..1, linear, 0.5 ms ramps,
// stepped once per block) drive the cutoffs of the node base's two OnePoleTpt filters over
// the node's ranges. A cutoff is recomputed only while its position ramps, and once after
// construction (the node's coefficients-pending flag).
class HpLpFilterUpdate
{
public:
    // Positions at construction: high-pass 0 (lowest cutoff), low-pass 1 (highest cutoff).
    HpLpFilterUpdate() noexcept;

    static constexpr float rampSeconds = 0.0005f;

    // From the node's prepare, after EffectNode::prepareTptFilters: ramp lengths of
    // floor(fs x 0.5 ms) steps with both positions jumping to their targets, the ranges stored
    // in the node base, and both cutoffs set from the targets (not clamped).
    void prepare (EffectNode& node, double sampleRate, const HpLpRanges& ranges);

    // The whole filter set-up of a node's prepare, once the node's spec is stored: the node
    // base's two filters (prepareTptFilters with that spec), then prepare with
    // HpLpRanges::forSampleRate of these bottoms and tops.
    void prepareFilters (EffectNode& node, float highpassBottom, float highpassTop,
                         float lowpassBottom, float lowpassTop);

    // Once per block, with the positions already read with their lanes: each becomes its
    // smoother's target when it differs; a ramping smoother (or a pending first update) takes
    // one step and sets its filter's cutoff through the node base's setHighpassPosition /
    // setLowpassPosition (clamped position). Clears the node's coefficients-pending flag.
    void update (EffectNode& node, float highpassTarget, float lowpassTarget);

    // Both positions jump to the given values and the cutoffs follow at once (clamped positions).
    void setPositionsNow (EffectNode& node, float highpass, float lowpass);

    juce::SmoothedValue<float> highpassPosition;
    juce::SmoothedValue<float> lowpassPosition;
};

} // namespace mbfx::nodes
