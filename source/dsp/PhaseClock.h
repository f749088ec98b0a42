#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace mbfx::dsp
{

// Phase ramp generator: writes running phases in 0..1 into one or two channels, with a phase
// offset for every channel and a further offset for the right channel.
class PhaseClock
{
public:
    PhaseClock() = default;

    // Sample rate (at least 1000 Hz), a 10 ms rate ramp with the rate at rest, phase 0.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Writes numSamples phases into each channel of out (one or two channels) and returns
    // whether the phase wrapped during the block. Nothing is written for numSamples <= 0.
    bool render (const juce::dsp::AudioBlock<float>& out, int numSamples) noexcept;

    // Whether render, called now, writes only phases in [0, 1]: the rate stands, and the phase,
    // the step and the offsets lie where every wrapped sum stays in the unit range.
    bool rendersInUnitRange() const noexcept;

    // Whether render moves the rate along its ramp (a rate that is not a number stops instead).
    bool isRateRamping() const noexcept;

    // While the rate stands: moves the phase on by numSamples to where render would leave it,
    // without writing any phase.
    void advance (int numSamples) noexcept;

    // advance for a caller that holds the standing rate's step (the rate times invSampleRate,
    // taken while the rate stands) and a block of at least one sample: the same end phase, with
    // the checks only where the sum leaves [0, 2). There the wrap is one compare and subtract,
    // the result is finite, and a rate that is not a number gives no such sum.
    void advanceByStep (int numSamples, float step) noexcept
    {
        const float x = (float) numSamples * step + phase;
        if (x >= 0.0f && x < 2.0f)
            phase = x >= 1.0f ? x - 1.0f : x;
        else
            advance (numSamples);
    }

    // The phase render reaches numSteps samples after phase p with a standing step (rate over
    // sample rate), stepped sample by sample as render steps it, so the values are the same.
    static float stepPhase (float p, float step, int numSteps) noexcept;

    // Whether a start phase p in [0, 1] and a step and offsets in [0, 1) keep every sum render
    // wraps in [0, 2), where the wrap is a single compare and subtract.
    static bool stepsInUnitRange (float p, float step, float offset, float stereo) noexcept;

    // Sets the rate in cycles per second at once (current and target together).
    void setRateNow (float hz) noexcept { rate.setCurrentAndTargetValue (hz); }

    // The host tempo, held to at least minBpm (a tempo that is not a number too), and the
    // samples per beat at the clock's sample rate.
    void setTempo (float newBpm) noexcept;

    static constexpr float minBpm = 10.0f;

    // Ramp length of the rate, in seconds of the clock's sample rate.
    static constexpr float rateRampSeconds = 0.01f;

    bool syncToHost = false;
    bool prepared = false;
    juce::SmoothedValue<float> rate { 0.1f };
    float sampleRate = 48000.0f;
    float invSampleRate = 1.0f / 48000.0f;
    float samplesPerBeat = 24000.0f;
    float bpm = 120.0f;
    float phase = 0.0f;
    float phaseOffset = 0.0f;
    std::atomic<float> stereoOffset { 0.0f };
};

} // namespace mbfx::dsp
