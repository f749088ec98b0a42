/*
 * Smooths up to two channels in place with a one-pole follower whose coefficient switches per
 * sample between rise and fall; coefficientFor turns a time constant into those coefficients.
 */
#include "dsp/SlewFollower.h"
#include "dsp/StateFlush.h"

namespace mbfx::dsp
{

void SlewFollower::process (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());
    const int channels = juce::jmin (2, (int) block.getNumChannels());
    const float rise = riseCoefficient;
    const float fall = fallCoefficient;

    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = block.getChannelPointer ((size_t) ch);
        float s = state[ch];

        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            // Rising input takes the rise coefficient; equal or falling input takes fall.
            const float coefficient = s < x ? rise : fall;
            s = s + (x - s) * coefficient;
            data[i] = s;
        }

        state[ch] = s;
    }

    flushStateToZero (state[0]);
    flushStateToZero (state[1]);
}

float SlewFollower::coefficientFor (float seconds, float sampleRate) noexcept
{
    // Example: 5 ms at 48 kHz is 240 samples, coefficient 1/240 ≈ 0.0042; 0.1 ms gives 4.8, raised
    // to 10, so 0.1.
    const float samples = seconds * sampleRate;

    // Written so that a time that is not a number also gets the ten-sample floor.
    return 1.0f / (samples >= 10.0f ? samples : 10.0f);
}

} // namespace mbfx::dsp
