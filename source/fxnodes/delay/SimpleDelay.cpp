/*
 * Turns the node's controls into two delay times per block and then into per-sample time curves
 * for the feedback loop. updateParameters runs once per block: it stores the left and right times,
 * sets the cross-feedback, feedback and tone targets, then calls finishParameterUpdate.
 * renderDelayTimes reads those two times back from times[], fills the two glide channels from them
 * and the Time and Offset lanes, and then glides both channels.
 */
#include "fxnodes/delay/SimpleDelay.h"

namespace mbfx::nodes::delay
{

SimpleDelay::SimpleDelay() : FeedbackDelayBase (kLoop) {}

SimpleDelay::~SimpleDelay() = default;

void SimpleDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    // Sync counts as on for any positive button value; timeFromKnob then derives the time from
    // bpm.
    const bool synced = params.buttonValue (Toggle::sync) > 0.0f;
    const float left = timeFromKnob (params.knobValue (Knob::time), synced, bpm);
    // The right time is always the left time scaled by the Offset ratio, so it follows any change
    // to the Time knob or to sync.
    const float right = left * offsetRatio (params.knobValue (Knob::offset));
    storeTimes (left, right);
}

void SimpleDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                    const bool laneActive[5], int numSamples)
{
    updateDelayTimes (params);

    dsp::setTargetIfChanged (crossFeedback, params.buttonValue (Toggle::crossFeedback));
    setFeedbackTarget (lanes, params, laneActive, numSamples, 0.0001f, 0.9999f, 0.01f, 1.0f);

    float v = params.knobValue (Knob::cutoff);
    // The Cutoff lane adds its largest value in the block to the knob, so the tone filter gets one
    // position per block.
    if (laneActive[Knob::cutoff])
        v += laneMaximum (lanes, Knob::cutoff, numSamples);
    tone.setTonePosition (v, params.buttonValue (Toggle::highpass) > 0.0f);

    finishParameterUpdate();
}

void SimpleDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                    int numSamples) noexcept
{
    float* t0 = glide.channel (0);
    float* t1 = glide.channel (1);
    const float left = times[0], right = times[1];

    // Right time with lane 2 (0.3 x its signed square), before lane 1 acts on both.
    if (laneActive[Knob::offset])
    {
        const float sign = signedSquareSign (lanes, Knob::offset, numSamples);
        const float* m = laneData (lanes, Knob::offset);
        for (int j = 0; j < numSamples; ++j)
            t1[j] = juce::jlimit (kMinTimeSeconds, kLaneTimeMax, right + 0.3f * sign * m[j] * m[j]);
    }
    else
    {
        juce::FloatVectorOperations::fill (t1, right, numSamples);
    }

    if (laneActive[Knob::time])
        addFirstLaneToTimes (lanes, numSamples, left, t0, t1, kLaneTimeMax);
    else
        juce::FloatVectorOperations::fill (t0, left, numSamples);

    // This runs only after both channels are filled for the whole block.
    glide.glide (numSamples);
}

} // namespace mbfx::nodes::delay
