#pragma once

#include "fxnodes/delay/DelayNodeParts.h"
#include "dsp/FractionalDelayLine.h"

namespace mbfx::nodes::delay
{

// Effect type 4: four fractional delay lines per channel in series, delaying by t s^3, t s^2,
// t s and t (spread s from 0.25 to 0.9). The first three are the audible taps; the fourth feeds
// back into the head of the chain through the saturator and the tone filter. Width shortens the
// right time to 0.9 and crosses the feedback. Wet output only.
class MultiTapDelay : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            time,
            spread,
            feedback,
            cutoff
        };
    };
    struct Toggle
    {
        enum : int
        {
            sync,
            width,
            highpass = 3
        };
    };

    MultiTapDelay();
    ~MultiTapDelay() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    static constexpr int kNumLines = 4;

    // Ring samples of each line: one second at the line's rate plus room for the interpolation
    // neighbour of a one-second read.
    static int ringSamplesFor (float lineSampleRate) noexcept;

    // Spread ratio s of the Spread knob: 0.9 at 0, 0.5 at 0.5, 0.25 at 1.
    static float spreadRatio (float knob) noexcept;

    // For inspection.
    const TimeGlide& getTimeGlide() const noexcept { return glide; }
    const dsp::FilterPair& getToneFilter() const noexcept { return tone; }

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kInputScale = 0.25f; // headroom in the loop
    static constexpr float kOutputScale = 4.1f;
    static constexpr float kLaneTimeMax = 0.999999f;
    static constexpr float kWidthRatio = 0.9f; // right time over left time with width on
    static constexpr float kCrossFeedback = 0.78f, kSelfFeedback = 0.33f;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void updateDelayTimes (const FxNodeParams& params) noexcept;
    void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5], int numSamples) noexcept;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    // The loop of a stereo block while the spread and both times stand.
    void standingStereoLoop (float* io0, float* io1, float time0, float time1, float g, float w,
                             LoopFilter& filter, int numSamples) noexcept;

    // Longest stretch standingStereoLoop handles in one pass (its scratch lives on the stack).
    static constexpr int kStretchSamples = 128;

    dsp::FractionalDelayLine lines[kNumLines];
    float time = 0.0f;
    float rightTime = 0.0f;
    bool width = false;
    float chainInput[2] = { 0.0f, 0.0f };

    WriteGain writeGain;
    juce::SmoothedValue<float> feedback { 0.5f };
    juce::SmoothedValue<float> spread { 0.5f };
    dsp::FilterPair tone;
    TimeGlide glide;

    static constexpr float kWriteGainSeconds = 0.001f;
    static constexpr float kSpreadSeconds = 0.05f;
    static constexpr float kControlSeconds = 0.0005f;
    static constexpr float kLowpassMin = 300.0f, kLowpassTop = 18000.0f;
    static constexpr float kHighpassMin = 160.0f, kHighpassMax = 1500.0f;
};

} // namespace mbfx::nodes::delay
