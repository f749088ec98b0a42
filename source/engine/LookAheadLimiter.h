#pragma once

#include <juce_dsp/juce_dsp.h>
#include "dsp/OnePoleTimeConstant.h"

namespace mbfx::engine
{

// One-pole time constant for the limiter: exp (-1 / (time x sample rate)) in double precision,
// 0.97 when that has no finite value.
class LimiterTimeConstant : public dsp::OnePoleTimeConstant
{
public:
    LimiterTimeConstant (float seconds, float newSampleRate);

    void recompute() override;
};

// Master peak limiter: delays the signal by a look-ahead and multiplies the delayed signal by
// a gain derived from the undelayed peaks, so each peak is already attenuated on its way out.
class LookAheadLimiter
{
public:
    // Per-sample factor by which the distance to the target shrinks: to 1 % within the time.
    class FastEnvelope : public LimiterTimeConstant
    {
    public:
        using LimiterTimeConstant::LimiterTimeConstant;
        void recompute() override;
    };

    static constexpr int ringSize = 1024;
    static constexpr int maxLookAhead = ringSize - 1;

    LookAheadLimiter();

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // Sets the attack time and with it the look-ahead (the same setting).
    void setAttack (float seconds);
    void setRelease (float seconds);
    void setThreshold (float db);
    void reset();
    void process (const juce::dsp::ProcessContextReplacing<float>& context, int numSamples);

    int getLookAhead() const { return lookAhead; }
    float getThresholdGain() const { return thresholdGain; }
    float getAttackCoefficient() const { return attack.getCoefficient(); }
    float getReleaseCoefficient() const { return release.getCoefficient(); }

private:
    void processChunk (const juce::dsp::AudioBlock<float>& block, int channels, int n);

    juce::dsp::ProcessSpec spec { 1000.0, 10, 2 };
    float thresholdDb = 0.0f;
    float thresholdGain = 1.0f;
    int lookAhead = 1;
    int holdCounter = 0;
    float heldPeak = 1.0f;
    FastEnvelope attack { 0.001f, 44100.0f };
    FastEnvelope release { 0.001f, 44100.0f };
    float envelope = 1.0f;
    int indexMask = ringSize - 1;
    int writeIndex = 0;
    juce::AudioBuffer<float> copyBlock, delayBlock, gainBlock, peakBlock, magnitudeBlock;
};

} // namespace mbfx::engine
