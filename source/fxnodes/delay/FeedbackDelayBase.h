#pragma once

#include "fxnodes/delay/DelayNodeParts.h"
#include "dsp/TanhApprox.h"

namespace mbfx::nodes::delay
{

// The data layout and the delay loop shared by the simple, ping-pong and reverse delays: two
// delay times that glide, one ring per channel, feedback through the saturator, the tone filter
// and the write-level duck on everything that enters the line. The block frame scales the input
// down by kInputScale for headroom in the loop and back up by the node's make-up factor.
class FeedbackDelayBase : public EffectNode
{
public:
    // The knob this base reads itself (knob3); each delay names all of its own knobs.
    struct Knob
    {
        enum : int
        {
            feedback = 2
        };
    };

    ~FeedbackDelayBase() override;

    // Stores the process spec, creates the rings, the time glide and the tone filter (its
    // low-pass top held to half the sample rate and at least its bottom), sets the ramp lengths
    // (smoothers at rest) and the read state.
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;

    // Zeroes the rings, settles the tone filter (positions at their targets, cutoffs from the
    // unheld targets, states 0) and the write gain.
    void reset() override;

    // The parameter update from these values without lanes, then every control at rest.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr float kInputScale = 0.25f;

    // What differs between the loops of the three delays.
    struct LoopSettings
    {
        float outputScale;                  // make-up for kInputScale
        float feedbackTop;                  // feedback gain at full feedback: feedbackTop x f^0.8
        dsp::FilterPair::Ranges toneRanges; // the low-pass top before it is held to fs / 2
        bool alwaysCrossed;                 // the feedback always comes from the other channel
    };

    // For inspection.
    const TimeGlide& getTimeGlide() const noexcept { return glide; }
    const dsp::FilterPair& getToneFilter() const noexcept { return tone; }

protected:
    explicit FeedbackDelayBase (const LoopSettings& settings) noexcept;

    // The delay times of this block, one per sample, into the glide's block, and the glide.
    virtual void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                   int numSamples) noexcept = 0;

    // The write level and the feedback gain of this block, the times, then the loop of the
    // simple and ping-pong delays.
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    // Stores the two delay times; a changed time ducks the write level, and on the first update
    // the glide starts at the times.
    void storeTimes (float time0, float time1) noexcept;

    // The FBK knob with its lane: clamped to laneLow..laneHigh while its lane is active, else to
    // knobLow..knobHigh; the target of the feedback smoother.
    void setFeedbackTarget (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                            const bool laneActive[5], int numSamples, float laneLow, float laneHigh,
                            float knobLow, float knobHigh) noexcept;

    // Tone filter coefficients while their positions ramp (or on the first update), then clears
    // the coefficients-pending flag.
    void finishParameterUpdate() noexcept;

    // Feedback gain of one step of the feedback smoother.
    float nextFeedbackGain() noexcept;

    // One sample of the loop for a stereo block: reads both channels at their times, writes each
    // input plus its saturated feedback through the tone filter and the write level w, and returns
    // the delayed values in out0, out1. The feedback of a channel is the blend
    // (1 - xf) x own + xf x other, or always the other channel's when alwaysCrossed.
    void stereoLoopStep (float in0, float in1, float time0, float time1, float g, float w, float xf,
                         bool alwaysCrossed, LoopFilter& filter, float& out0, float& out1) noexcept
    {
        const float d0 = rings.read (0, time0);
        const float d1 = rings.read (1, time1);
        const float keep = 1.0f - xf;
        const float fb0 = alwaysCrossed ? dsp::tanhApprox (g * d1) : dsp::tanhApprox (g * (keep * d0 + xf * d1));
        const float fb1 = alwaysCrossed ? dsp::tanhApprox (g * d0) : dsp::tanhApprox (g * (keep * d1 + xf * d0));

        rings.write (0, filter.process (0, (in0 + fb0) * w));
        rings.write (1, filter.process (1, (in1 + fb1) * w));
        out0 = d0;
        out1 = d1;
    }

    // After the block's write level, feedback gain, times and cross-feedback: the loop over the
    // block (stereoLoopStep, standingStereoLoop or monoLoopStep per sample), then the filter
    // states back.
    void runLoop (const juce::dsp::AudioBlock<float>& block, int numSamples, float g, float w, float xf) noexcept;

    // stereoLoopStep over a block whose times stand (one per channel for the whole block).
    void standingStereoLoop (float* io0, float* io1, float time0, float time1, float g, float w, float xf,
                             LoopFilter& filter, int numSamples) noexcept;

    // The same for a one-channel block: its own feedback only.
    float monoLoopStep (float in, float time, float g, float w, LoopFilter& filter) noexcept
    {
        const float d0 = rings.read (0, time);
        rings.write (0, filter.process (0, (in + dsp::tanhApprox (g * d0)) * w));
        return d0;
    }

    // Ring of trunc(fs x 1.3) samples plus room for the interpolation neighbour of the longest
    // time (1.3 s: 1 s times the largest left-right ratio) and its rounding.
    static int ringSamplesFor (double sampleRate) noexcept;

    float times[2] = { 0.0f, 0.0f };
    DelayRings rings;

    WriteGain writeGain;
    juce::SmoothedValue<float> feedback { 0.5f };
    juce::SmoothedValue<float> crossFeedback { 0.0f };
    dsp::FilterPair tone;
    TimeGlide glide;

    static constexpr float kWriteGainSeconds = 0.001f;
    static constexpr float kControlSeconds = 0.0005f;

    // Longest stretch standingStereoLoop handles in one pass (its scratch lives on the stack).
    static constexpr int kStretchSamples = 128;

private:
    // Brings every control smoother to rest at its target (setParametersNow).
    void settleControls() noexcept;

    const LoopSettings settings;
};

} // namespace mbfx::nodes::delay
