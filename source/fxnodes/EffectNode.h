#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>
#include <limits>

#include "core/TransportState.h"

namespace mbfx::nodes
{

// The eight control values an effect node receives each block: four knobs (plain values 0..1)
// and four buttons (0 or 1), knob1..knob4 and button1..button4 in order. The effect-unit engine
// writes them from the parameter listener; the node loads each one once per block on the audio
// thread, by the names its own Knob and Toggle enums give the positions.
struct FxNodeParams
{
    static constexpr int numKnobs = 4;
    static constexpr int numButtons = 4;

    std::atomic<float> knobs[numKnobs] { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    std::atomic<float> buttons[numButtons] { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } };

    // Knob by zero-based index 0..3 (knob1..knob4); indices outside fall back to knob1.
    std::atomic<float>& knob (int index) noexcept { return knobs[within (index, numKnobs)]; }
    const std::atomic<float>& knob (int index) const noexcept { return knobs[within (index, numKnobs)]; }

    // Button by zero-based index 0..3 (button1..button4); indices outside fall back to button1.
    std::atomic<float>& button (int index) noexcept { return buttons[within (index, numButtons)]; }
    const std::atomic<float>& button (int index) const noexcept { return buttons[within (index, numButtons)]; }

    // The values a node reads once per block.
    float knobValue (int index) const noexcept { return knob (index).load (std::memory_order_relaxed); }
    float buttonValue (int index) const noexcept { return button (index).load (std::memory_order_relaxed); }

    // Stores the knobs and buttons from the arrays a node's setParametersNow receives (the fifth
    // knob value has no control here).
    void storeAll (const std::array<float, 5>& knobValues, const std::array<float, 4>& buttonValues) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            knob (k).store (knobValues[(size_t) k]);
            button (k).store (buttonValues[(size_t) k]);
        }
    }

private:
    static constexpr size_t within (int index, int count) noexcept
    {
        return index >= 0 && index < count ? (size_t) index : 0;
    }
};

// The effect node interface: every effect type is a class derived from this one. The effect-unit
// engine builds a node, prepares it, hands it the tempo and the host transport record, resets it
// and calls process once per block on the unit's stereo block, in place.
//
// process runs the same block frame for every node: the block is cut to what the node can take,
// the node updates its parameters, then the input fade-in, the input scale, the node's samples,
// the output scale and the output gain. What differs between nodes is data (Frame), set in the
// node's constructor, and the two steps the node supplies (updateParameters, processSamples).
class EffectNode
{
public:
    EffectNode();
    virtual ~EffectNode();

    // (Re)creates the node's buffers and helpers, brings its smoothed values to rest and sets
    // maxBlock.
    virtual void prepare (const juce::dsp::ProcessSpec&) {}

    // Clears the node's signal state (delay lines, filter states).
    virtual void reset() {}

    // Processes the context's block (two channels, numSamples samples) in place into the wet
    // signal. lanes channel k-1 holds modulation lane k (k = 1..4 for knob1..knob4, 5 for the
    // mix, values -1..1); laneActive[k-1] tells whether lane k carries modulation this block.
    // Takes at most maxBlock samples (the rest of a longer block is left as it is), nothing
    // before the first prepare, and nothing with fewer channels than the frame asks for.
    virtual void process (juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::AudioBlock<float>& lanes,
                          const FxNodeParams& params,
                          const bool laneActive[5],
                          int numSamples);

    // Sets the node's controls directly from five knob values (knob1..knob4 and an unused
    // fifth) and four toggle values, without lanes; the node indexes them by its Knob and
    // Toggle names.
    virtual void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
    {
        juce::ignoreUnused (knobValues, toggleValues);
    }

    // The host tempo; a node with a phase clock also hands it to the clock.
    virtual void setLfoTempo (float newBpm) noexcept { bpm = newBpm; }

    //==============================================================================
    // Reading the controls once per block.

    // Largest sample of lane channel laneIndex (0-based) over the first numSamples samples; 0
    // when the block has no such channel or no samples.
    static float laneMaximum (const juce::dsp::AudioBlock<float>& lanes, int laneIndex, int numSamples) noexcept;

    // Knob with its lane: clamp (knob + lane maximum, low, high) while the lane is active,
    // otherwise the knob itself, not clamped. knobIndex is one of the node's Knob names (0..3 =
    // knob1..knob4); the lane of knob k is lane channel k.
    static float readKnobWithLane (float knob, const juce::dsp::AudioBlock<float>& lanes,
                                   const bool laneActive[5], int knobIndex, int numSamples,
                                   float low, float high) noexcept;

    // The same, loading knob knobIndex from params.
    static float readKnobWithLane (const FxNodeParams& params, const juce::dsp::AudioBlock<float>& lanes,
                                   const bool laneActive[5], int knobIndex, int numSamples,
                                   float low, float high) noexcept;

    // "Gain" knob law: 12 v dB (0 to +12 dB) as a linear gain.
    static float gainKnobToLinear (float v) noexcept;

    // "Level" knob law: 12 v - 12 dB (-12 to 0 dB) as a linear gain.
    static float levelKnobToLinear (float v) noexcept;

    // A node's input fade-in, restarted from its prepare: from 0 to 1 over fadeInSeconds.
    static constexpr float fadeInSeconds = 0.3f;
    static void restartFadeIn (juce::SmoothedValue<float>& fadeIn, double sampleRate) noexcept;

    //==============================================================================
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    float bpm = 120.0f;

    // Forces the next parameter update to compute every derived coefficient, not only those
    // whose smoothers move; that update clears it. Set at construction, and again by the prepare
    // of a node whose prepare makes its filters anew.
    bool coefficientsPending = true;

    // Runs the node's straightforward loops (its one-sample steps, one after another) instead of
    // the fast paths that stand in for them, which must give the same bits: the reference the
    // tests hold the fast paths to.
    bool referencePath = false;

    // The host position. Not owned; set by the effect-unit engine after it built and prepared
    // the node. May be null (e.g. in tests): nodes that read it must check.
    const core::TransportState* transport = nullptr;

protected:
    // How the block frame treats a node's block.
    struct Frame
    {
        // Headroom: the block is scaled by inputScale before the node's samples and by
        // outputScale after them.
        float inputScale = 1.0f;
        float outputScale = 1.0f;

        // The node's input fade-in (restarted by its prepare), applied while it ramps; or none.
        juce::SmoothedValue<float>* fadeIn = nullptr;

        // The node's output gain, applied last; or none.
        juce::SmoothedValue<float>* outputGain = nullptr;

        // Blocks with fewer channels pass untouched.
        int minChannels = 1;
    };

    Frame frame;

    // The longest block process takes: the length of the node's block-sized buffers, or
    // anyBlockLength for a node without such buffers. Set by the node's prepare; 0 before, so
    // that an unprepared node leaves the block alone.
    int maxBlock = 0;
    static constexpr int anyBlockLength = std::numeric_limits<int>::max();

    // Once per block, before any audio is touched: knobs, buttons and lanes into the node's
    // controls. numSamples is the block length the frame settled on.
    virtual void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples);

    // The node's effect on the block (numSamples samples, scaled by the frame's input scale).
    virtual void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                                 const bool laneActive[5], int numSamples);

private:
    JUCE_DECLARE_NON_COPYABLE (EffectNode)
};

} // namespace mbfx::nodes
