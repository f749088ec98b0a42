#pragma once

#include "fxnodes/delay/FeedbackDelayBase.h"

namespace mbfx::nodes::delay
{

// Effect type 3: plays the input backwards in windowed pieces of half a delay time and sends the
// reversed signal through the simple delay's loop (times, offset, feedback, tone filter, glide
// and duck). The output is the delayed signal alone.
class ReverseDelay : public FeedbackDelayBase
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            time,
            offset,
            feedback,
            cutoff
        };
    };
    struct Toggle
    {
        enum : int
        {
            sync,
            crossFeedback = 2,
            highpass
        };
    };

    ReverseDelay();
    ~ReverseDelay() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;

    // Samples per channel of the reverse buffer at a sample rate: trunc(fs) + 5000, or more where
    // the longest segment (a right time of 1.3 s) needs it.
    static int reverseBufferSamplesFor (double sampleRate) noexcept;

    // The window: two humps of |sin|^0.9 over 2048 entries (zeros at 0, 1023 and 2046), and a
    // trailing 0 for the interpolation.
    static constexpr int kWindowTableSize = 2048;
    float windowAt (int index) const noexcept { return windowTable.getSample (0, index); }

    // Current segment positions (left, right), for inspection.
    int segmentPosition (int channel) const noexcept { return segmentPos[channel]; }

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kFeedbackLaneMin = 0.0001f, kFeedbackLaneMax = 0.999999f;
    static constexpr float kWindowSpan = 2046.0f; // table entries covered by one segment
    static constexpr int kExtraReverseSamples = 5000;

    // Make-up 4.1, feedback gain up to 1.05.
    static inline const FeedbackDelayBase::LoopSettings kLoop { 4.1f, 1.05f, { 25.0f, 1500.0f, 200.0f, 18000.0f }, false };

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void updateDelayTimes (const FxNodeParams& params) noexcept;
    void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5], int numSamples) noexcept override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    // x[i] = window at place first + i times mirrored[-(first + i)], for i < count (a multiple
    // of four), with the window's phase (first + i) x inverse x its span.
    void windowed4 (float* x, const float* mirrored, int first, float inverse, int count) const noexcept;

    // floor(time x fs) as the segment length, held to 1..reverse buffer - 1.
    int segmentLength (float time) const noexcept;

    juce::AudioBuffer<float> reverseBuffer;
    int reverseSamples = 0;
    juce::AudioBuffer<float> windowTable { 1, kWindowTableSize + 1 };
    int segmentPos[2] = { 0, 0 };
    bool offsetActive = false;
    float previousLeftTime = 0.0f;
};

} // namespace mbfx::nodes::delay
