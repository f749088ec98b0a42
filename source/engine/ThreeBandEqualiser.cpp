/*
 * A three-stage equaliser built from a low shelf, a mid peak and a high peak, run in that order in
 * place on the block. At the start of each process call, updateCoefficients reads the shared
 * params block into smoothed ramps. It rebuilds a stage's IIR coefficients only while that stage's
 * ramps move, or after prepare. Band positions in 0..1 map logarithmically onto per-band frequency
 * ranges, and gains come from gainFromPlain. Switching on or off fades the output ramp. Only after
 * the fade ends do the bypass flags change, and switching off also resets the filters.
 */
#include "engine/ThreeBandEqualiser.h"
#include "dsp/Mappings.h"
#include "dsp/Ramps.h"
#include <cmath>

namespace mbfx::engine
{

namespace
{
    constexpr float kLowShelfQ = 0.71f;
    constexpr float kMidPeakQ = 0.73f;
    constexpr float kHighPeakQ = 0.71f;
    constexpr float kMinFrequencyHz = 20.0f;
    // Keeps every filter frequency below Nyquist. At 44.1 kHz the ceiling is 22005.9 Hz.
    constexpr float kMaxFrequencyRatio = 0.499f; // of the sample rate: just below Nyquist
    constexpr float kHighMaxHz = 20000.0f;

    using ArrayCoeffs = juce::dsp::IIR::ArrayCoefficients<float>;

    // b0, b1, b2, a0, a1, a2 of a filter that passes the signal unchanged.
    constexpr std::array<float, 6> flatCoefficients { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
}

// paramBlock is dereferenced on every process call, so it must outlive the equaliser.
ThreeBandEqualiser::ThreeBandEqualiser (ThreeBandEqualiserParams* paramBlock)
    : params (paramBlock)
{
    for (auto* f : { &highFilter, &midFilter, &lowFilter })
    {
        *f->state = flatCoefficients;
        f->prepare (spec);
    }

    for (auto* r : { &lowGain, &midGain, &highGain })
        r->setCurrentAndTargetValue (1.0f);
    for (auto* r : { &lowFrequency, &midFrequency, &highFrequency })
        r->setCurrentAndTargetValue (0.5f);
    // Ramp lengths come from the default spec's sample rate until prepare supplies the real one.
    for (auto* r : { &lowGain, &midGain, &highGain, &lowFrequency, &midFrequency, &highFrequency })
        r->reset (spec.sampleRate, (double) kControlRampSeconds);
    output.setCurrentAndTargetValue (1.0f);
}

ThreeBandEqualiser::~ThreeBandEqualiser() = default;

void ThreeBandEqualiser::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // The top of the high band's range. At 44.1 kHz, min(22005.9, 20000) gives 20000; at 32 kHz it
    // is 15968.
    ranges[5] = juce::jmin (kMaxFrequencyRatio * (float) spec.sampleRate, kHighMaxHz);

    for (auto* f : { &highFilter, &midFilter, &lowFilter })
        f->prepare (spec);

    for (auto* r : { &lowGain, &midGain, &highGain, &lowFrequency, &midFrequency, &highFrequency })
    {
        r->reset (spec.sampleRate, (double) kControlRampSeconds);
        // Jumps every ramp to its target, so no glide carries over a change of sample rate.
        r->setCurrentAndTargetValue (r->getTargetValue());
    }
    output.reset (spec.sampleRate, (double) kFadeSeconds);
    output.setCurrentAndTargetValue (output.getTargetValue());
    // Forces all three stages to be rebuilt at the new rate on the next block.
    coefficientsPending = true;

    reset();
}

void ThreeBandEqualiser::reset()
{
    for (auto* f : { &highFilter, &midFilter, &lowFilter })
        f->reset();
}

float ThreeBandEqualiser::bandFrequency (const Ramp& position, float minHz, float maxHz) const
{
    // The mapped value is clamped to 20 Hz at the bottom and to 0.499 times the sample rate at the
    // top.
    const float f = dsp::mapLogRangePrecise (position.getCurrentValue(), minHz, maxHz);
    // Below about 40 kHz the mid and high ranges reach Nyquist; the filters stay under it.
    return juce::jmin (juce::jmax (f, kMinFrequencyHz), kMaxFrequencyRatio * (float) spec.sampleRate);
}

float ThreeBandEqualiser::bandGain (const Ramp& position)
{
    return dsp::gainFromPlain (position.getCurrentValue());
}

void ThreeBandEqualiser::updateCoefficients()
{
    const double sr = spec.sampleRate;

    lowGain.setTargetValue (params->lowGain);
    lowFrequency.setTargetValue (params->lowFrequency);
    // Each block advances these ramps by one step only, although their step count was set from the
    // sample rate.
    if (coefficientsPending || lowGain.isSmoothing() || lowFrequency.isSmoothing())
    {
        // The ramps advance before bandFrequency and bandGain read their current values.
        lowFrequency.getNextValue();
        lowGain.getNextValue();
        *lowFilter.state = ArrayCoeffs::makeLowShelf (sr, bandFrequency (lowFrequency, ranges[0], ranges[1]),
                                                      kLowShelfQ, bandGain (lowGain));
    }

    midGain.setTargetValue (params->midGain);
    midFrequency.setTargetValue (params->midFrequency);
    if (coefficientsPending || midGain.isSmoothing() || midFrequency.isSmoothing())
    {
        midFrequency.getNextValue();
        midGain.getNextValue();
        *midFilter.state = ArrayCoeffs::makePeakFilter (sr, bandFrequency (midFrequency, ranges[2], ranges[3]),
                                                        kMidPeakQ, bandGain (midGain));
    }

    highGain.setTargetValue (params->highGain);
    highFrequency.setTargetValue (params->highFrequency);
    if (coefficientsPending || highGain.isSmoothing() || highFrequency.isSmoothing())
    {
        highFrequency.getNextValue();
        highGain.getNextValue();
        *highFilter.state = ArrayCoeffs::makePeakFilter (sr, bandFrequency (highFrequency, ranges[4], ranges[5]),
                                                         kHighPeakQ, bandGain (highGain));
    }

    // Cleared only once all three stages have been rebuilt.
    coefficientsPending = false;

    const bool on = params->on;
    output.setTargetValue (on ? 1.0f : 0.0f);
    // During a fade the bypass flags keep their old values, so the filters go on running while the
    // output level ramps.
    if (! output.isSmoothing())
    {
        // On the settled switch to off, the filter memories are cleared. Turning the equaliser
        // back on then starts from a zero state.
        if (wasOn && ! on)
        {
            reset();
            wasOn = false;
        }

        lowBypass = midBypass = highBypass = ! on;

        if (on)
            wasOn = true;
    }
}

void ThreeBandEqualiser::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    updateCoefficients();

    auto block = context.getOutputBlock();
    // The ramp is applied sample by sample, and only while the fade is running.
    if (output.isSmoothing())
        block.multiplyBy (output);

    // One context over the same block serves all three stages. Only its bypass flag changes
    // between them.
    juce::dsp::ProcessContextReplacing<float> stage (block);
    stage.isBypassed = lowBypass;
    lowFilter.process (stage);
    stage.isBypassed = midBypass;
    midFilter.process (stage);
    stage.isBypassed = highBypass || context.isBypassed;
    highFilter.process (stage);
}

} // namespace mbfx::engine
