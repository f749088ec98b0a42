#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/OnePoleTpt.h"

namespace mbfx::dsp
{

// A first-order high-pass followed by a first-order low-pass. Each cutoff comes from a position
// 0..1 mapped onto the filter's own range in Hz (mapLogRangePrecise), and each position has a
// smoother that moves the cutoff once per block. Positions start at high-pass 0 and low-pass 1,
// the open ends of the ranges.
class FilterPair
{
public:
    // Cutoff ranges in Hz.
    struct Ranges
    {
        float highpassMin = 20.0f, highpassMax = 1500.0f;
        float lowpassMin = 200.0f, lowpassMax = 16000.0f;

        // Both tops held to half the sample rate and then to at least their bottoms.
        static Ranges heldToNyquist (double sampleRate, float highpassBottom, float highpassTop,
                                     float lowpassBottom, float lowpassTop) noexcept;

        // The high-pass range as given; only the low-pass top held to half the sample rate and
        // then to at least its bottom.
        static Ranges lowpassHeldToNyquist (double sampleRate, float highpassBottom, float highpassTop,
                                            float lowpassBottom, float lowpassTop) noexcept;
    };

    FilterPair() noexcept;

    // Ramp length of the position smoothers.
    static constexpr float rampSeconds = 0.0005f;

    // Positions that set a cutoff are held to this range first.
    static constexpr float minPosition = 0.00001f;
    static constexpr float maxPosition = 0.999999f;

    // Fresh filters (states 0) at the prepared sample rate, these ranges, and ramps of
    // floor(fs x rampSeconds) steps with both positions at rest at their targets. The cutoffs
    // are left to the first update (or restAtTargets).
    void prepare (const juce::dsp::ProcessSpec& spec, const Ranges& newRanges);

    // Both positions jump to their targets, and the cutoffs follow the targets as they are,
    // without holding them to minPosition..maxPosition.
    void restAtTargets() noexcept;

    // New position targets; an unchanged target leaves a running ramp alone.
    void setTargets (float highpassTarget, float lowpassTarget) noexcept;

    // One position follows v, the other rests at its open end: the low-pass in high-pass mode,
    // the high-pass otherwise.
    void setTonePosition (float v, bool highpassMode) noexcept;

    // Each position that ramps, or both when `force` is set (a node's first update), takes one
    // step and sets its filter's cutoff from the held position.
    void update (bool force) noexcept;

    // New targets (setTargets), then update.
    void update (float highpassTarget, float lowpassTarget, bool force) noexcept;

    // Both positions jump to the given values and the cutoffs follow at once (held positions).
    void setPositionsNow (float highpass, float lowpass) noexcept;

    // Both positions jump to their targets and the cutoffs follow at once (held positions).
    void settle() noexcept;

    // The cutoff of a position on a range, the position held to minPosition..maxPosition.
    static float cutoffAt (float position, float minHz, float maxHz) noexcept;

    // The first numSamples samples of the block through the high-pass and then the low-pass.
    void process (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

    void resetStates() noexcept;

    OnePoleTpt highpass, lowpass;
    Ranges ranges;
    juce::SmoothedValue<float> highpassPosition { 0.0f };
    juce::SmoothedValue<float> lowpassPosition { 1.0f };
};

} // namespace mbfx::dsp
