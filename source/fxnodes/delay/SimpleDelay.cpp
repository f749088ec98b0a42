#include "fxnodes/delay/SimpleDelay.h"

#include <cmath>

namespace mbfx::nodes::delay
{

namespace
{
    constexpr float kLaneTimeMax = 0.999999f;
}

SimpleDelay::~SimpleDelay() = default;

void SimpleDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    prepareLoop (newSpec, kHighpassMin, kHighpassMax, kLowpassMin, kLowpassTop);
}

void SimpleDelay::reset()
{
    resetLoop();
}

void SimpleDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    const bool synced = params.button1.load (std::memory_order_relaxed) > 0.0f;
    const float left = delay::timeFromKnob (params.knob1.load (std::memory_order_relaxed), synced, bpm);
    const float right = left * delay::offsetRatio (params.knob2.load (std::memory_order_relaxed));
    storeTimes (left, right);
}

void SimpleDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                             const bool laneActive[5], int numSamples) noexcept
{
    updateDelayTimes (params);

    delay::setTarget (crossFeedback, params.button3.load (std::memory_order_relaxed));

    const float fbKnob = params.knob3.load (std::memory_order_relaxed);
    const float fb = laneActive[2] ? readKnobWithLane (fbKnob, lanes, laneActive, 2, numSamples, 0.0001f, 0.9999f)
                                   : juce::jlimit (0.01f, 1.0f, fbKnob);
    delay::setTarget (feedback, fb);

    float v = params.knob4.load (std::memory_order_relaxed);
    if (laneActive[3])
        v += laneMaximum (lanes, 3, numSamples);
    tone.setPosition (v, params.button4.load (std::memory_order_relaxed) > 0.0f);

    finishParameterUpdate();
}

void SimpleDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                             int numSamples) noexcept
{
    float* t0 = followerBlock.getChannelPointer (0);
    float* t1 = followerBlock.getChannelPointer (1);
    const float left = times[0], right = times[1];

    // Right time with lane 2 (0.3 x its signed square), before lane 1 acts on both.
    if (laneActive[1])
    {
        const float sign = delay::signedSquareSign (lanes, 1, numSamples);
        const float* m = delay::laneData (lanes, 1);
        for (int j = 0; j < numSamples; ++j)
            t1[j] = juce::jlimit (delay::kMinTimeSeconds, kLaneTimeMax, right + 0.3f * sign * m[j] * m[j]);
    }
    else
    {
        juce::FloatVectorOperations::fill (t1, right, numSamples);
    }

    if (laneActive[0])
        delay::addFirstLaneToTimes (lanes, numSamples, left, t0, t1, kLaneTimeMax);
    else
    {
        juce::FloatVectorOperations::fill (t0, left, numSamples);
    }

    glideTimes (numSamples);
}

void SimpleDelay::processSamples (const juce::dsp::AudioBlock<float>& block,
                                           const juce::dsp::AudioBlock<float>& lanes,
                                           const bool laneActive[5], int numSamples, float w) noexcept
{
    const float f = feedback.getNextValue();
    const float g = 1.08f * std::pow (f, 0.8f);

    renderDelayTimes (lanes, laneActive, numSamples);

    const float xf = crossFeedback.getNextValue();
    runDelayLoop (block, numSamples, g, w, xf, false);
}

} // namespace mbfx::nodes::delay
