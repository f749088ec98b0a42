#include "fxnodes/delay/PingPongDelay.h"

#include <cmath>

namespace mbfx::nodes::delay
{

namespace
{
    constexpr float kLaneTimeMax = 0.999999f;
    constexpr float kFeedbackMin = 0.0001f, kFeedbackMax = 0.999999f;
}

PingPongDelay::~PingPongDelay() = default;

void PingPongDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    prepareLoop (newSpec, kHighpassMin, kHighpassMax, kLowpassMin, kLowpassTop);
}

void PingPongDelay::reset()
{
    resetLoop();
}

void PingPongDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    const float ping = delay::timeFromKnob (params.knob1.load (std::memory_order_relaxed),
                                                params.button1.load (std::memory_order_relaxed) > 0.0f, bpm);
    const float pong = delay::timeFromKnob (params.knob2.load (std::memory_order_relaxed),
                                                params.button2.load (std::memory_order_relaxed) > 0.0f, bpm);
    storeTimes (ping, pong);
}

void PingPongDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                               const bool laneActive[5], int numSamples) noexcept
{
    updateDelayTimes (params);

    const float fbKnob = params.knob3.load (std::memory_order_relaxed);
    const float fb = laneActive[2] ? readKnobWithLane (fbKnob, lanes, laneActive, 2, numSamples, kFeedbackMin, kFeedbackMax)
                                   : juce::jlimit (kFeedbackMin, kFeedbackMax, fbKnob);
    delay::setTarget (feedback, fb);

    float v = params.knob4.load (std::memory_order_relaxed);
    if (laneActive[3])
        v = 0.0001f + 0.99989897f * (v + laneMaximum (lanes, 3, numSamples));
    tone.setPosition (v, params.button4.load (std::memory_order_relaxed) > 0.0f);

    finishParameterUpdate();
}

void PingPongDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                               int numSamples) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        float* t = followerBlock.getChannelPointer ((size_t) c);

        // Lane 1 moves the ping time, lane 2 the pong time, each by its signed square.
        if (laneActive[c])
        {
            const float sign = delay::signedSquareSign (lanes, c, numSamples);
            const float* m = delay::laneData (lanes, c);
            for (int j = 0; j < numSamples; ++j)
                t[j] = juce::jlimit (delay::kMinTimeSeconds, kLaneTimeMax, times[c] + sign * m[j] * m[j]);
        }
        else
        {
            juce::FloatVectorOperations::fill (t, times[c], numSamples);
        }
    }

    glideTimes (numSamples);
}

void PingPongDelay::processSamples (const juce::dsp::AudioBlock<float>& block,
                                             const juce::dsp::AudioBlock<float>& lanes,
                                             const bool laneActive[5], int numSamples, float w) noexcept
{
    const float f = feedback.getNextValue();
    const float g = 1.08f * std::pow (f, 0.8f);

    renderDelayTimes (lanes, laneActive, numSamples);
    runDelayLoop (block, numSamples, g, w, 1.0f, true);
}

} // namespace mbfx::nodes::delay
