#pragma once

#include "fxnodes/delay/DelayNodeParts.h"

namespace mbfx::nodes::delay
{

// The data layout and the delay loop shared by the simple, ping-pong and reverse delays: two
// delay times that glide, one ring per channel in the base's delay line, feedback through the
// saturator, the tone filter and the write-level duck on everything that enters the line.
class FeedbackDelayBase : public EffectNode
{
public:
    ~FeedbackDelayBase() override;

    // The block: parameter update, the input scaled down for headroom in the loop, the node's
    // samples with this block's write level, the output scaled back up.
    void process (juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::AudioBlock<float>& lanes,
                  const FxNodeParams& params,
                  const bool laneActive[5],
                  int numSamples) override;

    // The parameter update from these values without lanes, then every control at rest.
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr float kInputScale = 0.25f;

protected:
    // outputScale: the node's make-up for kInputScale.
    explicit FeedbackDelayBase (float outputScaleToUse) noexcept : outputScale (outputScaleToUse) {}

    // Once per block: knobs, buttons and lanes into the times and the controls.
    virtual void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples) noexcept = 0;

    // The node's delay over the (scaled) block with write level w.
    virtual void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                                 const bool laneActive[5], int numSamples, float w) noexcept = 0;

    // The common part of prepare: stores the process spec, creates the delay line, the glide follower
    // with its work block and the two filters, sets the ramp lengths (smoothers at rest), the
    // cutoff ranges (setFilterRanges: lpTop held to half the sample rate and at least lpMin)
    // and the read state.
    void prepareLoop (const juce::dsp::ProcessSpec& newSpec, float hpMin, float hpMax,
                      float lpMin, float lpTop);

    // The common part of reset: zeroes the line, settles the tone filter and the write gain.
    void resetLoop() noexcept;

    // Stores the two delay times; a changed time ducks the write level, and on the first update
    // the glide starts at the times.
    void storeTimes (float time0, float time1) noexcept;

    // Tone filter coefficients while their positions ramp (or on the first update), then clears
    // the coefficients-pending flag.
    void finishParameterUpdate() noexcept;

    // Glides the delay times in the work block (two channels, numSamples samples).
    void glideTimes (int numSamples) noexcept;

    // Signal of the write level for this block (one step of the duck ramp).
    float nextWriteGain() noexcept                      { return writeGain.nextForBlock(); }

    // The loop of the simple and ping-pong delays over the block (numChannels 1 or 2): reads,
    // feedback (blend of the channels by xf, or always crossed), filter, write, output.
    void runDelayLoop (const juce::dsp::AudioBlock<float>& block, int numSamples, float g, float w,
                       float xf, bool alwaysCrossed) noexcept;

    // Delayed value of channel c for the time t (read before the write of this sample).
    float readDelayed (int c, float t) noexcept
    {
        return reader[c].read (delayBlock.getChannelPointer ((size_t) c), delayRingLength,
                               writePos[c], t, sampleRateF);
    }

    // Writes v into channel c through the block's tone filter.
    void writeFiltered (int c, float v, delay::LoopFilter& filter) noexcept
    {
        delay::ringWrite (delayBlock.getChannelPointer ((size_t) c), delayRingLength, writePos[c],
                              filter.process (c, v));
    }

    // Brings every control smoother to rest at its target (setParametersNow).
    void settleControls() noexcept;

    // Ring of trunc(fs x 1.3) samples plus room for the interpolation neighbour of the longest
    // time (1.3 s: 1 s times the largest left-right ratio) and its rounding.
    static int ringSamplesFor (double sampleRate) noexcept;

    float times[2] = { 0.0f, 0.0f };
    float sampleRateF = 44100.0f;

    delay::RingReader reader[2];
    int writePos[2] = { 0, 0 };

    delay::WriteGain writeGain;
    juce::SmoothedValue<float> feedback { 0.5f };
    juce::SmoothedValue<float> crossFeedback { 0.0f };
    delay::ToneFilter tone;
    delay::TimeGlide glide;

    static constexpr float kWriteGainSeconds = 0.001f;
    static constexpr float kControlSeconds = 0.0005f;

private:
    const float outputScale;
};

} // namespace mbfx::nodes::delay
