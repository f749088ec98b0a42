#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <memory>

#include "fxnodes/FxNodeParams.h"
#include "dsp/PhaseClock.h"
#include "dsp/OnePoleTpt.h"
#include "dsp/SlewFollower.h"
#include "dsp/TransportState.h"

namespace mbfx::nodes
{

// The effect node interface and base: every effect type is a class derived from this one. The
// effect-unit engine builds a node, prepares it, hands it the tempo and the host transport
// record, resets it and calls process once per block on the unit's stereo block, in place.
//
// The base also carries equipment that many nodes share; a node creates what it needs from its
// own prepare through the set-up operations (each replaces any previous object).
class EffectNode
{
public:
    EffectNode();
    virtual ~EffectNode();

    // (Re)creates the node's buffers and helpers and brings its smoothed values to rest.
    virtual void prepare (const juce::dsp::ProcessSpec&) {}

    // Clears the node's signal state (delay lines, filter states).
    virtual void reset() {}

    // Processes the context's block (two channels, numSamples samples) in place into the wet
    // signal. lanes channel k-1 holds modulation lane k (k = 1..4 for knob1..knob4, 5 for the
    // mix, values -1..1); laneActive[k-1] tells whether lane k carries modulation this block.
    virtual void process (juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::AudioBlock<float>& lanes,
                          const FxNodeParams& params,
                          const bool laneActive[5],
                          int numSamples)
    {
        juce::ignoreUnused (context, lanes, params, laneActive, numSamples);
    }

    // Sets the node's controls directly from five knob values (knob1..knob4 and an unused
    // fifth) and four toggle values, without lanes.
    virtual void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
    {
        juce::ignoreUnused (knobValues, toggleValues);
    }

    // Called by prepareDelayLine once the line exists: fills it with zeros.
    virtual void delayLinePrepared();

    // bpm := tempo; the clock, if any, runs at the tempo but at least 10 bpm.
    void setLfoTempo (float newBpm) noexcept;

    //==============================================================================
    // Set-up operations for the node's prepare. Each returns whether its object is usable.

    // New high-pass (set up with the base's spec) and low-pass (set up with lowpassSpec).
    bool prepareTptFilters (const juce::dsp::ProcessSpec& lowpassSpec);

    // highpassMin..highpassMax := hpMin..hpMax; lowpassMin..lowpassMax := lpMin..lpTop, the top
    // held to half the process spec's sample rate and then to at least lpMin.
    void setFilterRanges (float hpMin, float hpMax, float lpMin, float lpTop) noexcept;

    // The first numSamples samples of the block through the high-pass and then the low-pass
    // (both must exist).
    void processTptFilters (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

    // Clears the states of the high-pass and the low-pass, those that exist.
    void resetTptFilterStates() noexcept;

    // New phase clock prepared with the base's spec; workBlock := 2 x blockSpec's maximum block
    // size samples (not cleared).
    bool prepareLfoClock (const juce::dsp::ProcessSpec& blockSpec);

    // followerBlock := 2 x blockSpec's maximum block size samples, zeroed; new follower at the
    // base's sample rate with rise and fall coefficients 1 / max(T x fs, 10).
    bool prepareSlewFollower (const juce::dsp::ProcessSpec& blockSpec, float riseSeconds, float fallSeconds);

    // delayBlock := 2 x n samples, zeroed through delayLinePrepared; delayRingLength := n - 1;
    // delayFirst, delayLast and delaySecondLast point at samples 0, n - 1 and n - 2 of each
    // channel. A length below 2 still gets valid pointers (they then share samples).
    bool prepareDelayLine (int n);

    //==============================================================================
    // Helpers for the processing pattern every node follows once per block.

    // Largest sample of lane channel laneIndex (0-based) over the first numSamples samples; 0
    // when the block has no such channel or no samples.
    static float laneMaximum (const juce::dsp::AudioBlock<float>& lanes, int laneIndex, int numSamples) noexcept;

    // Knob with its lane: clamp (knob + lane maximum, low, high) while the lane is active,
    // otherwise the knob itself, not clamped. knobIndex is 0-based (0..3 = knob1..knob4).
    static float readKnobWithLane (float knob, const juce::dsp::AudioBlock<float>& lanes,
                                   const bool laneActive[5], int knobIndex, int numSamples,
                                   float low, float high) noexcept;

    // The same, loading knob knobIndex (0..3) from params.
    static float readKnobWithLane (const FxNodeParams& params, const juce::dsp::AudioBlock<float>& lanes,
                                   const bool laneActive[5], int knobIndex, int numSamples,
                                   float low, float high) noexcept;

    // 10^(dB / 20), and 0 at -100 dB and below.
    static float decibelsToGainWithFloor (float decibels) noexcept;

    // "Gain" knob law: 12 v dB (0 to +12 dB) as a linear gain.
    static float gainKnobToLinear (float v) noexcept;

    // "Level" knob law: 12 v - 12 dB (-12 to 0 dB) as a linear gain.
    static float levelKnobToLinear (float v) noexcept;

    // A node's input fade-in, restarted from its prepare: from 0 to 1 over fadeInSeconds.
    static constexpr float fadeInSeconds = 0.3f;
    static void restartFadeIn (juce::SmoothedValue<float>& fadeIn, double sampleRate) noexcept;

    // Filter position p onto minHz..maxHz with the true exponential and logarithm:
    // exp (ln min + (ln max - ln min) p).
    static float mapFilterPosition (float p, float minHz, float maxHz) noexcept;

    // Positions that set a cutoff are held to this range first.
    static constexpr float minFilterPosition = 0.00001f;
    static constexpr float maxFilterPosition = 0.999999f;

    // Cutoff of the high-pass (low-pass) from a position: clamped to minFilterPosition ..
    // maxFilterPosition, then mapped onto highpassMin..highpassMax (lowpassMin..lowpassMax).
    // Nothing happens while the filter does not exist.
    void setHighpassPosition (float p) noexcept;
    void setLowpassPosition (float p) noexcept;

    // The clock's rate from a position on a logarithmic scale over minHz..maxHz
    // (mapFilterPosition, magnitude taken), set at once. Nothing happens without a clock.
    void setClockRateFromPosition (float v, float minHz, float maxHz) noexcept;

    //==============================================================================
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    float invSampleRate = 2.268e-5f;
    float bpm = 120.0f;

    // Forces the first parameter update to compute every derived coefficient; that update
    // clears it, and nothing sets it again.
    bool coefficientsPending = true;

    // Free for the node.
    int scratchCount = 0;
    float scratchA = 0.0f;
    float scratchB = 0.0f;

    std::unique_ptr<dsp::OnePoleTpt> lowpass;
    std::unique_ptr<dsp::OnePoleTpt> highpass;
    float lowpassMin = 200.0f, lowpassMax = 16000.0f;
    float highpassMin = 20.0f, highpassMax = 1500.0f;

    juce::dsp::AudioBlock<float> workBlock;
    std::unique_ptr<dsp::PhaseClock> clock;

    juce::dsp::AudioBlock<float> delayBlock;
    int delayRingLength = 0;
    float* delayFirst[2] = { nullptr, nullptr };
    float* delayLast[2] = { nullptr, nullptr };
    float* delaySecondLast[2] = { nullptr, nullptr };

    juce::dsp::AudioBlock<float> followerBlock;
    std::unique_ptr<dsp::SlewFollower> follower;

    // The host position. Not owned; set by the effect-unit engine after it built and prepared
    // the node. May be null (e.g. in tests): nodes that read it must check.
    const dsp::TransportState* transport = nullptr;

private:
    juce::HeapBlock<char> workStorage, delayStorage, followerStorage;

    JUCE_DECLARE_NON_COPYABLE (EffectNode)
};

} // namespace mbfx::nodes
