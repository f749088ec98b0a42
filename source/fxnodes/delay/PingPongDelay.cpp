/*
 * Derives the ping and pong times from their own knobs and sync buttons, sets feedback and tone
 * from knobs and lanes, and renders one per-sample time row per channel for the glide; the loop
 * itself runs in FeedbackDelayBase as set by kLoop.
 */
#include "fxnodes/delay/PingPongDelay.h"

namespace mbfx::nodes::delay
{

PingPongDelay::PingPongDelay() : FeedbackDelayBase (kLoop) {}

PingPongDelay::~PingPongDelay() = default;

void PingPongDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    const float ping = timeFromKnob (params.knobValue (Knob::ping),
                                     params.buttonValue (Toggle::pingSync) > 0.0f, bpm);
    const float pong = timeFromKnob (params.knobValue (Knob::pong),
                                     params.buttonValue (Toggle::pongSync) > 0.0f, bpm);
    storeTimes (ping, pong);
}

void PingPongDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                      const bool laneActive[5], int numSamples)
{
    updateDelayTimes (params);

    setFeedbackTarget (lanes, params, laneActive, numSamples, kFeedbackMin, kFeedbackMax, kFeedbackMin, kFeedbackMax);

    float v = params.knobValue (Knob::cutoff);
    // An active cutoff lane adds its block maximum to the knob: v = 0.5 with a maximum of 0.3
    // gives 0.0001 + 0.99989897 * 0.8, about 0.8.
    if (laneActive[Knob::cutoff])
        v = 0.0001f + 0.99989897f * (v + laneMaximum (lanes, Knob::cutoff, numSamples));
    tone.setTonePosition (v, params.buttonValue (Toggle::highpass) > 0.0f);

    finishParameterUpdate();
}

void PingPongDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                      int numSamples) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        float* t = glide.channel (c);

        // Lane 1 moves the ping time, lane 2 the pong time, each by its signed square.
        if (laneActive[c])
        {
            // Channel c takes lane c, matching Knob::ping and Knob::pong; with times[c] = 0.5, a
            // sign of -1 and m = 0.6 the time before the clamp is 0.5 - 0.36 = 0.14 s.
            const float sign = signedSquareSign (lanes, c, numSamples);
            const float* m = laneData (lanes, c);
            for (int j = 0; j < numSamples; ++j)
                t[j] = juce::jlimit (kMinTimeSeconds, kLaneTimeMax, times[c] + sign * m[j] * m[j]);
        }
        else
        {
            juce::FloatVectorOperations::fill (t, times[c], numSamples);
        }
    }

    glide.glide (numSamples);
}

} // namespace mbfx::nodes::delay
