#pragma once

#include "fxnodes/delay/FeedbackDelayBase.h"

namespace mbfx::nodes::delay
{

// Effect type 2: two independently timed lines, ping on the left and pong on the right, each
// with its own tempo sync; the feedback always crosses to the other channel, so the echoes
// alternate. Same loop, saturation and tone filter as the simple delay; wet output only.
class PingPongDelay : public FeedbackDelayBase
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            ping,
            pong,
            feedback,
            cutoff
        };
    };
    struct Toggle
    {
        enum : int
        {
            pingSync,
            pongSync,
            highpass = 3
        };
    };

    PingPongDelay();
    ~PingPongDelay() override;

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kLaneTimeMax = 0.999999f;
    static constexpr float kFeedbackMin = 0.0001f, kFeedbackMax = 0.999999f;

    // Make-up 4, feedback gain up to 1.08, the feedback crossing to the other channel.
    static inline const FeedbackDelayBase::LoopSettings kLoop { 4.0f, 1.08f, { 25.0f, 1500.0f, 200.0f, 18000.0f }, true };

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void updateDelayTimes (const FxNodeParams& params) noexcept;
    void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5], int numSamples) noexcept override;
};

} // namespace mbfx::nodes::delay
