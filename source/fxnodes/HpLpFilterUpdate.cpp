/*
 * Keeps a node's high-pass and low-pass cutoffs following two smoothed 0..1 positions.
 * prepareFilters (or prepare, once the node base's filters are set up) fixes the ramp lengths,
 * stores the cutoff ranges in the node base and sets both cutoffs from the smoother targets.
 * update then runs once per block and recomputes a cutoff only while its position ramps or while
 * the node's coefficients-pending flag is set. setPositionsNow skips the ramps. The ranges are
 * shared state: the node base's position setters map over the same fields that prepare writes.
 */
#include "fxnodes/HpLpFilterUpdate.h"

namespace mbfx::nodes
{

HpLpRanges HpLpRanges::forSampleRate (double sampleRate, float highpassBottom, float highpassTop,
                                      float lowpassBottom, float lowpassTop) noexcept
{
    // Half the sample rate, the upper limit for both tops.
    const float nyquist = (float) sampleRate * 0.5f;

    HpLpRanges r;
    r.highpassMin = highpassBottom;
    // The top is capped at Nyquist but never falls below the bottom. At 44.1 kHz with a top of
    // 16000, the top stays 16000. At 8 kHz it becomes 4000. If the bottom were above Nyquist, jmax
    // would return the bottom, so min <= max always holds.
    r.highpassMax = juce::jmax (juce::jmin (nyquist, highpassTop), highpassBottom);
    r.lowpassMin = lowpassBottom;
    r.lowpassMax = juce::jmax (juce::jmin (nyquist, lowpassTop), lowpassBottom);
    return r;
}

HpLpFilterUpdate::HpLpFilterUpdate() noexcept
{
    // Initial positions. prepare reads them back as targets to set the first cutoffs.
    highpassPosition.setCurrentAndTargetValue (0.0f);
    lowpassPosition.setCurrentAndTargetValue (1.0f);
}

void HpLpFilterUpdate::prepare (EffectNode& node, double sampleRate, const HpLpRanges& ranges)
{
    // reset with a sample rate sets the ramp length and also moves each smoother's current value
    // to its target.
    highpassPosition.reset (sampleRate, rampSeconds);
    lowpassPosition.reset (sampleRate, rampSeconds);

    node.highpassMin = ranges.highpassMin;
    node.highpassMax = ranges.highpassMax;
    node.lowpassMin = ranges.lowpassMin;
    node.lowpassMax = ranges.lowpassMax;

    // A node without one of the filters simply gets no cutoff for it.
    if (node.highpass != nullptr)
        node.highpass->setCutoff (EffectNode::mapFilterPosition (highpassPosition.getTargetValue(),
                                                                       node.highpassMin, node.highpassMax));
    if (node.lowpass != nullptr)
        node.lowpass->setCutoff (EffectNode::mapFilterPosition (lowpassPosition.getTargetValue(),
                                                                      node.lowpassMin, node.lowpassMax));
}

void HpLpFilterUpdate::prepareFilters (EffectNode& node, float highpassBottom, float highpassTop,
                                       float lowpassBottom, float lowpassTop)
{
    const double fs = node.spec.sampleRate;
    // The filters are prepared before prepare sets their cutoffs; reversing the order would let
    // the filter preparation run after the cutoffs were set.
    node.prepareTptFilters (node.spec);
    prepare (node, fs, HpLpRanges::forSampleRate (fs, highpassBottom, highpassTop, lowpassBottom, lowpassTop));
}

void HpLpFilterUpdate::update (EffectNode& node, float highpassTarget, float lowpassTarget)
{
    // Only a changed target is handed to the smoother.
    if (highpassTarget != highpassPosition.getTargetValue())
        highpassPosition.setTargetValue (highpassTarget);

    if (lowpassTarget != lowpassPosition.getTargetValue())
        lowpassPosition.setTargetValue (lowpassTarget);

    // When the pending flag is set and nothing ramps, getNextValue returns the target, so the
    // first block still pushes the current positions into the filters.
    if (highpassPosition.isSmoothing() || node.coefficientsPending)
        node.setHighpassPosition (highpassPosition.getNextValue());

    if (lowpassPosition.isSmoothing() || node.coefficientsPending)
        node.setLowpassPosition (lowpassPosition.getNextValue());

    // Cleared here, so from the next block on a cutoff changes only while its position ramps.
    node.coefficientsPending = false;
}

void HpLpFilterUpdate::setPositionsNow (EffectNode& node, float highpass, float lowpass)
{
    // Current and target are set together, so the next update sees no ramp and leaves these
    // cutoffs alone.
    highpassPosition.setCurrentAndTargetValue (highpass);
    lowpassPosition.setCurrentAndTargetValue (lowpass);

    node.setHighpassPosition (highpass);
    node.setLowpassPosition (lowpass);
}

} // namespace mbfx::nodes
