/*
 * Runs a one-pole topology-preserving filter: setup fixes the rate, setCutoff and
 * updateCoefficient derive G, and both block paths share the lowpassStep recursion, the high-pass
 * being input minus low-pass.
 */
#include "dsp/OnePoleTpt.h"
#include "dsp/StateFlush.h"

namespace mbfx::dsp
{

void OnePoleTpt::setup (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (1000.0f, (float) spec.sampleRate);
    invSampleRate = 1.0f / sampleRate;
    updateCoefficient();
}

void OnePoleTpt::updateCoefficient() noexcept
{
    // Held just under Nyquist so that low sample rates stay stable; a cutoff that is not a
    // positive number freezes the filter (G = 0) instead of poisoning its state.
    float hz = cutoff;
    if (! (hz > 0.0f))
        hz = 0.0f;
    // At the 1000 Hz rate floor this holds any cutoff to 490 Hz.
    hz = juce::jmin (hz, maxCutoffRatio * sampleRate);

    // The trailing factor (2 fs) x (1/fs) x 0.5 is 1, so g = tan (pi hz / fs); at 48 kHz and 1000
    // Hz g ≈ 0.0655 and G ≈ 0.0615.
    const float g = std::tan (hz * juce::MathConstants<float>::twoPi * invSampleRate * 0.5f)
                    * (2.0f * sampleRate) * invSampleRate * 0.5f;
    G = g / (g + 1.0f);

    if (! std::isfinite (G))
        G = 0.0f;
}

template<bool highpass>
void OnePoleTpt::processBlock (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    // Counts are held to the block's size and to the two stored states.
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());
    const int channels = juce::jmin (2, (int) block.getNumChannels());
    // G is read once, so every sample of the block uses the same coefficient.
    const float g = G;

    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = block.getChannelPointer ((size_t) ch);
        float s = state[ch];

        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            const float lp = lowpassStep (x, s, g);
            data[i] = highpass ? x - lp : lp;
        }

        state[ch] = s;
    }

    flushStateToZero (state[0]);
    flushStateToZero (state[1]);
}

void OnePoleTpt::processLowpass (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    processBlock<false> (block, numSamples);
}

void OnePoleTpt::processHighpass (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    processBlock<true> (block, numSamples);
}

} // namespace mbfx::dsp
