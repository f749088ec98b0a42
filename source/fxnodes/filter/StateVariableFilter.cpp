/*
 * Filters up to two channels in place with a state-variable filter whose low-, band- and high-pass
 * outputs are mixed by weights taken from Type. updateParameters must run first in each block: it
 * sets the Type and Reso targets and keeps a pointer to the cutoff lane, which processSamples adds
 * to the Cutoff control per sample before gliding. Coefficients and weights are recomputed on each
 * block's first sample and every 32 samples after that. s1 and s2 hold each channel's integrator
 * states between blocks.
 */
#include "fxnodes/filter/StateVariableFilter.h"
#include "dsp/Mappings.h"
#include "dsp/Ramps.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::filter
{

StateVariableFilter::StateVariableFilter()
    : sqrtTable ([] (float x) { return std::sqrt (x); }, 0.0f, 1.0f, 128)
{
    type.setCurrentAndTargetValue (0.0f);
    reso.setCurrentAndTargetValue (0.0f);

    frame.inputScale = 0.25f;
    frame.outputScale = 4.0f;
}

StateVariableFilter::~StateVariableFilter() = default;

// processSamples takes one smoother step per block, so the 0.5 ms ramp (24 steps at 48 kHz) lasts
// 24 blocks rather than 24 samples.
void StateVariableFilter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    maxBlock = anyBlockLength;
    type.reset (spec.sampleRate, smootherSeconds);
    reso.reset (spec.sampleRate, smootherSeconds);
}

// Type, Reso and the cutoff control are kept; with the position at 0 the cutoff glides up from the
// bottom of its range towards the control.
void StateVariableFilter::reset()
{
    cutoffPosition = 0.0f;
    s1[0] = s1[1] = 0.0f;
    s2[0] = s2[1] = 0.0f;
}

// At 32 kHz the top is 16 kHz and the 0.49 cap lowers position 1 to 15680 Hz; at 44.1 kHz the cap
// (21609 Hz) does not bite.
float StateVariableFilter::cutoffForPosition (float position, float sampleRate) noexcept
{
    const float top = juce::jmin (topHz, sampleRate * 0.5f);
    return juce::jmin (dsp::mapLogRangePrecise (position, bottomHz, top), maxCutoffRatio * sampleRate);
}

void StateVariableFilter::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                            const bool laneActive[5], int numSamples)
{
    // Lane 2 drives the cutoff per sample, scaled by 0.99 in the lane block itself (a unit that
    // switches off hands the node the same lanes again, so the scaling then compounds).
    cutoffLane = nullptr;
    // The pointer is valid only for this block's lanes, so processSamples must follow with the
    // same block.
    if (laneActive != nullptr && laneActive[Knob::cutoff] && lanes.getNumChannels() > 1
        && (int) lanes.getNumSamples() >= numSamples)
    {
        float* lane = lanes.getChannelPointer (1);
        juce::FloatVectorOperations::multiply (lane, cutoffLaneScale, numSamples);
        cutoffLane = lane;
    }

    cutoffControl = params.knobValue (Knob::cutoff);

    dsp::setTargetIfChanged (reso, readKnobWithLane (params, lanes, laneActive, Knob::resonance, numSamples, laneLow, laneHigh));
    dsp::setTargetIfChanged (type, readKnobWithLane (params, lanes, laneActive, Knob::type, numSamples, laneLow, laneHigh));
}

// Neighbouring responses crossfade with square-root weights whose squares sum to 1: t = 0.25 gives
// about 0.707 for both low- and band-pass, while 0, 0.5 and 1 skip the table to get exact weights.
void StateVariableFilter::updateTypeWeights (float t) noexcept
{
    auto L = [this] (float x) { return juce::jlimit (0.0f, 1.0f, sqrtTable.processSample (x)); };

    if (t == 0.0f)
    {
        wLP = 1.0f;
        wBP = 0.0f;
        wHP = 0.0f;
    }
    else if (t < 0.5f)
    {
        wLP = L (1.0f - 2.0f * t);
        wBP = L (2.0f * t);
        wHP = 0.0f;
    }
    else if (t == 0.5f)
    {
        wLP = 0.0f;
        wBP = 1.0f;
        wHP = 0.0f;
    }
    else if (t < 1.0f)
    {
        const float u = 2.0f * (t - 0.5f);
        wLP = 0.0f;
        wBP = L (1.0f - u);
        wHP = L (u);
    }
    else
    {
        wLP = 0.0f;
        wBP = 0.0f;
        wHP = 1.0f;
    }
}

void StateVariableFilter::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                          const bool[5], int numSamples)
{
    const float fs = (float) spec.sampleRate;
    // Each sample closes the fraction a of the gap, so (1 - a) raised to 0.018 x fs is about 0.5;
    // at 48 kHz, a = 0.693 / 864, about 0.0008.
    const float a = 0.693147f / juce::jmax (glideSeconds * fs, 1.0f);

    // Reso 0..1 gives r = 0.03..0.9375, so the damping R runs from 0.97 down to 0.0625.
    const float r = 0.03f + 0.9075f * std::pow (reso.getNextValue(), 0.43f);
    const float t = juce::jlimit (0.0f, 1.0f, type.getNextValue());

    const int channels = juce::jmin (2, (int) block.getNumChannels());
    float* data[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    // The countdown starts at 0 so that each block's first sample recomputes the coefficients.
    int counter = 0;

    for (int j = 0; j < numSamples; ++j)
    {
        const float target = cutoffLane != nullptr
                                 ? juce::jlimit (0.0f, 1.0f, cutoffControl + cutoffLane[j])
                                 : cutoffControl;
        cutoffPosition += (target - cutoffPosition) * a;

        if (--counter <= 0)
        {
            counter = coefficientInterval;
            const float f = cutoffForPosition (cutoffPosition, fs);
            // 1 kHz at 48 kHz gives g = tan (pi / 48), about 0.0655.
            g = std::tan (juce::MathConstants<float>::pi * f / fs);
            R = juce::jmax (1.0f - r, minDamping);
            D = 1.0f / (1.0f + 2.0f * R * g + g * g);
            updateTypeWeights (t);
        }

        for (int c = 0; c < channels; ++c)
        {
            const float x = data[c][j];
            const float hp = (x - 2.0f * R * s1[c] - g * s1[c] - s2[c]) * D;
            const float bp = g * hp + s1[c];
            s1[c] = g * hp + bp;
            const float lp = g * bp + s2[c];
            s2[c] = g * bp + lp;
            data[c][j] = wLP * lp + wBP * bp + wHP * hp;
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        dsp::flushStateToZero (s1[c]);
        dsp::flushStateToZero (s2[c]);
    }

    // A cutoff control that is not a number must not stick in the glide.
    if (! std::isfinite (cutoffPosition))
        cutoffPosition = 0.0f;
}

// The glide starts at its control, so no sweep follows; the weights and coefficients wait for the
// next block's first sample.
void StateVariableFilter::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues);
    type.setCurrentAndTargetValue (knobValues[Knob::type]);
    cutoffControl = knobValues[Knob::cutoff];
    cutoffPosition = juce::jlimit (0.0f, 1.0f, knobValues[Knob::cutoff]);
    reso.setCurrentAndTargetValue (knobValues[Knob::resonance]);
}

} // namespace mbfx::nodes::filter
