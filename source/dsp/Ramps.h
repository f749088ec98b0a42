#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <cmath>

#include "dsp/Decibels.h"

// The linear ramp of gains and parameters, and the small helpers around it.
namespace mbfx::dsp
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Ramp length floor(sampleRate x seconds) in double precision, 0 when that is not above 0; a
// single-precision constant widens first, which is why 0.13f gives 5732 steps at 44.1 kHz
// where 0.13 would give 5733.
inline int stepCount (double sampleRate, double seconds) noexcept
{
    const double steps = std::floor (sampleRate * seconds);
    return steps > 0.0 ? (int) steps : 0;
}

// Gain law of the master and band gains: dB = 32 x - 16, silent at -100 dB and below.
inline float gainFromPlain (float plain)
{
    return gainFromDecibels (32.0f * plain - 16.0f);
}

// Pan law: centre 1/1, left of centre scales the right side, right of centre the left side.
inline void panGains (float p, float& left, float& right)
{
    left = 1.0f;
    right = 1.0f;
    if (p < 0.5f)
        right = 2.0f * p;
    else if (p > 0.5f)
        left = 2.0f * (1.0f - p);
}

// A new target for the ramp; an unchanged target leaves a running ramp alone.
inline void setTargetIfChanged (Ramp& ramp, float target) noexcept
{
    if (target != ramp.getTargetValue())
        ramp.setTargetValue (target);
}

// Points a left and a right gain ramp at the pan law's gains for position p.
inline void setPanTargets (Ramp& left, Ramp& right, float p)
{
    float leftGain, rightGain;
    panGains (p, leftGain, rightGain);
    setTargetIfChanged (left, leftGain);
    setTargetIfChanged (right, rightGain);
}

// Multiplies a block by a ramp: per sample while it moves, else once by its target.
// A factor of exactly 1 changes nothing and is skipped.
inline void applyRamp (juce::dsp::AudioBlock<float> block, Ramp& ramp)
{
    if (ramp.isSmoothing())
        block.multiplyBy (ramp);
    else if (ramp.getTargetValue() != 1.0f)
        block.multiplyBy (ramp.getTargetValue());
}

// The left ramp on channel 0 and the right ramp on channel 1, when the block has one.
inline void applyPan (juce::dsp::AudioBlock<float> block, Ramp& left, Ramp& right)
{
    applyRamp (block.getSingleChannelBlock (0), left);
    if (block.getNumChannels() > 1)
        applyRamp (block.getSingleChannelBlock (1), right);
}

} // namespace mbfx::dsp
