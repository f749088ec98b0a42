/*
 * Delays each channel by its own short time with no feedback: the delayed sample replaces the
 * input. A knob gives each channel's base time, lanes 1 and 2 can move it per sample, and a
 * TimeGlide smooths the result. The frame scales the input down, back up by 4 and through the gain
 * smoother. prepare must run before processing.
 */
#include "fxnodes/delay/HaasDelay.h"

#include <cmath>

namespace mbfx::nodes::delay
{

namespace
{
    constexpr float kInputScale = 0.25f; // headroom, as in the other delays
    // Undoes kInputScale.
    constexpr float kOutputScale = 4.0f;
    constexpr int kLineSamples = 8192;
}

HaasDelay::HaasDelay()
{
    frame.inputScale = kInputScale;
    frame.outputScale = kOutputScale;
    // The frame applies this smoother to the output.
    frame.outputGain = &gain;
}

HaasDelay::~HaasDelay() = default;

int HaasDelay::lineSamplesFor (double sampleRate) noexcept
{
    // The ring (line - 1) must hold D + 1 samples for D = 40 ms at the rate.
    const int needed = (int) std::ceil (sampleRate * (double) kMaxDelaySeconds) + 3;
    // Wherever ceil(fs x kMaxDelaySeconds) + 3 stays under 8192, the line keeps 8192 samples.
    return juce::jmax (kLineSamples, needed);
}

float HaasDelay::delayOfKnob (float knob) noexcept
{
    // A knob at 0 turns the delay off; any positive value starts at kMinDelaySeconds, and 0.5
    // gives the midpoint of the range.
    return knob > 0.0f ? kMinDelaySeconds + (kMaxDelaySeconds - kMinDelaySeconds) * knob : 0.0f;
}

void HaasDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // The ring is one sample shorter than the line size.
    rings.prepare (lineSamplesFor (spec.sampleRate) - 1, (float) spec.sampleRate);

    glide.prepare (spec);
    maxBlock = glide.times.getNumSamples();

    gain.reset (spec.sampleRate, kGainSeconds);
}

void HaasDelay::reset()
{
    // The glide and the gain smoother keep their state.
    rings.clear();
}

void HaasDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    times[0] = delayOfKnob (params.knobValue (Knob::leftDelay));
    times[1] = delayOfKnob (params.knobValue (Knob::rightDelay));

    // On the first update the glide stands at the times instead of gliding from 0.
    if (coefficientsPending)
        glide.startAt (times[0], times[1]);
}

void HaasDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                  const bool laneActive[5], int numSamples)
{
    updateDelayTimes (params);

    // The gain knob is held to 0.0001..0.999999 before gainKnobToLinear.
    const float v = readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, 0.0001f, 0.999999f);
    dsp::setTargetIfChanged (gain, gainKnobToLinear (v));

    coefficientsPending = false;
}

void HaasDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                  int numSamples) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        float* t = glide.channel (c);

        // Lane 1 moves the left delay and lane 2 the right one: the lane value times the room
        // left up to 40 ms, held to 0..40 ms.
        if (laneActive[c])
        {
            const float* m = laneData (lanes, c);
            // A lane value of 1 reaches kMaxDelaySeconds; -1 gives twice the base minus the top,
            // which the clamp stops at 0.
            const float room = kMaxDelaySeconds - times[c];
            for (int j = 0; j < numSamples; ++j)
                t[j] = juce::jlimit (0.0f, kMaxDelaySeconds, times[c] + m[j] * room);
        }
        else
        {
            // With no lane, the base time stands for the whole block.
            juce::FloatVectorOperations::fill (t, times[c], numSamples);
        }
    }

    glide.glide (numSamples);
}

void HaasDelay::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                                const bool laneActive[5], int numSamples)
{
    renderDelayTimes (lanes, laneActive, numSamples);

    // Channels past the second pass through unchanged.
    const int channels = juce::jmin (2, (int) block.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        float* io = block.getChannelPointer ((size_t) c);
        const float* t = glide.times.getReadPointer (c);

        for (int j = 0; j < numSamples; ++j)
        {
            // Reading before writing keeps the current sample out of the read; a time of 0 still
            // reads one sample back, since the reader's whole is at least 1.
            const float delayed = rings.read (c, t[j]);
            rings.write (c, io[j]);
            io[j] = delayed;
        }
    }
}

void HaasDelay::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    FxNodeParams params;
    params.storeAll (knobValues, toggleValues); // the node reads no button

    const bool noLanes[5] = { false, false, false, false, false };
    updateParameters ({}, params, noLanes, 0);
    // Gain and glide at rest, so the next block starts without a ramp.
    gain.setCurrentAndTargetValue (gain.getTargetValue());
    glide.startAt (times[0], times[1]);
}

} // namespace mbfx::nodes::delay
