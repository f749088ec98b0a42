#pragma once

#include <juce_dsp/juce_dsp.h>

namespace mbfx::dsp
{

// One-pole topology-preserving filter with a low-pass and a high-pass output and one
// integrator state for each of at most two channels.
class OnePoleTpt
{
public:
    OnePoleTpt() = default;

    // Takes the sample rate (at least 1000 Hz) from the process spec and derives G from the cutoff.
    void setup (const juce::dsp::ProcessSpec& spec);

    // Recomputes G from the current cutoff with the stored sample rate.
    void updateCoefficient() noexcept;

    // The cutoff in Hz, and G derived from it as setup does.
    void setCutoff (float hz) noexcept
    {
        cutoff = hz;
        updateCoefficient();
    }

    // Filters the first numSamples samples of the block in place (channel c with state[c]).
    void processLowpass (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;
    void processHighpass (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

    void processLowpass (const juce::dsp::ProcessContextReplacing<float>& context, int numSamples) noexcept
    {
        processLowpass (context.getOutputBlock(), numSamples);
    }

    void processHighpass (const juce::dsp::ProcessContextReplacing<float>& context, int numSamples) noexcept
    {
        processHighpass (context.getOutputBlock(), numSamples);
    }

    // Low-pass over the whole block of the context.
    void processLowpass (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        const auto& block = context.getOutputBlock();
        processLowpass (block, (int) block.getNumSamples());
    }

    // One sample of channel c (0 or 1) through the filter, advancing its state. Unlike the block
    // operations these do not flush the state: a caller running them per sample does that after
    // its block.
    float processLowpassSample (int channel, float x) noexcept { return lowpassStep (x, state[channel], G); }
    float processHighpassSample (int channel, float x) noexcept { return highpassStep (x, state[channel], G); }

    // The same recursion on a state and coefficient the caller holds, e.g. in locals for a block.
    static float lowpassStep (float x, float& s, float g) noexcept
    {
        const float v = (x - s) * g;
        const float lp = s + v;
        s = lp + v;
        return lp;
    }

    static float highpassStep (float x, float& s, float g) noexcept
    {
        return x - lowpassStep (x, s, g);
    }

    // Clears both channel states.
    void resetStates() noexcept { state[0] = state[1] = 0.0f; }

    // Highest cutoff the coefficient is derived from, as a fraction of the sample rate: the
    // tangent grows without bound towards Nyquist and turns negative beyond it. Only cutoffs at
    // or just under Nyquist are held (range tops of fs/2 at low sample rates); anything lower,
    // such as a 20 kHz top at 44.1 kHz, is used as given.
    static constexpr float maxCutoffRatio = 0.49f;

    float sampleRate = 1000.0f;
    float invSampleRate = 0.0f;
    float state[2] = { 0.0f, 0.0f };
    float G = 0.0f;
    float cutoff = 10.0f;

private:
    template<bool highpass>
    void processBlock (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;
};

} // namespace mbfx::dsp
