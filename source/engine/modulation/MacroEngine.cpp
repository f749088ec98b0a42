/*
 * Turns each macro value, read from an external array, into a smoothed channel of its own. prepare
 * sets the ramp length from the sample rate. process sets new targets and writes either the ramp
 * or the steady value into each channel.
 */
#include "engine/modulation/MacroEngine.h"

namespace mbfx::engine::mod
{

MacroEngine::MacroEngine (float* macroValues)
    : values (macroValues)
{
    for (auto& s : smoothers)
        s.setCurrentAndTargetValue (0.0f);
}

MacroEngine::~MacroEngine() = default;

void MacroEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    for (auto& s : smoothers)
    {
        // The single-precision constant widened: 440 steps at 44.1 kHz, 479 at 48 kHz.
        s.reset (spec.sampleRate, (double) kSmoothSeconds);
        // Any glide in progress ends at its target, so a new sample rate never resumes a ramp of
        // the old length.
        s.setCurrentAndTargetValue (s.getTargetValue());
    }
    reset();
}

void MacroEngine::process (juce::dsp::AudioBlock<float>& out, float, bool, int numSamples)
{
    jassert (out.getNumChannels() >= (size_t) numMacros);
    const auto n = (size_t) juce::jmin ((size_t) juce::jmax (0, numSamples), out.getNumSamples());
    const auto channels = juce::jmin ((size_t) numMacros, out.getNumChannels());

    // Targets come from the shared array at every block, so a change reaches the output on the
    // next block.
    for (int i = 0; i < numMacros; ++i)
        smoothers[i].setTargetValue (values[i]);

    // The fill to 1 lets the multiplications below write the macro values themselves. Channels
    // past numMacros stay at 1.
    out.fill (1.0f);

    for (size_t i = 0; i < channels; ++i)
    {
        auto* ch = out.getChannelPointer (i);
        auto& s = smoothers[i];
        if (s.isSmoothing())
        {
            for (size_t k = 0; k < n; ++k)
                ch[k] *= s.getNextValue();
        }
        else
        {
            juce::FloatVectorOperations::multiply (ch, s.getTargetValue(), (int) out.getNumSamples());
        }
    }
}

void MacroEngine::initialise()
{
    for (auto& s : smoothers)
        s.setCurrentAndTargetValue (0.0f);
}

} // namespace mbfx::engine::mod
