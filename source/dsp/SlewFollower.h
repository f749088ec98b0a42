#pragma once

#include <juce_dsp/juce_dsp.h>

namespace mbfx::dsp
{

// One-pole follower with separate rise and fall coefficients and one state for each of at
// most two channels.
class SlewFollower
{
public:
    SlewFollower() = default;

    // Follows every channel (at most two) of the block in place over numSamples samples.
    void process (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

    // Clears both channel states.
    void resetStates() noexcept { state[0] = state[1] = 0.0f; }

    // Coefficient for a time constant in seconds: 1 / max(seconds x fs, 10), so at most 0.1.
    static float coefficientFor (float seconds, float sampleRate) noexcept;

    float sampleRate = 1000.0f;
    float state[2] = { 0.0f, 0.0f };
    float riseCoefficient = 0.001f;
    float fallCoefficient = 0.001f;
};

} // namespace mbfx::dsp
