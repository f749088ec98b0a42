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
    struct Knob { enum : int { ping, pong, feedback, cutoff }; };
    struct Toggle { enum : int { pingSync, pongSync, highpass = 3 }; };

    PingPongDelay();
    ~PingPongDelay() override;

private:
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void updateDelayTimes (const FxNodeParams& params) noexcept;
    void renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5], int numSamples) noexcept override;
};

} // namespace mbfx::nodes::delay
