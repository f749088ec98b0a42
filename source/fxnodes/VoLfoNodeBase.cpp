/*
 * A shared process frame for LFO-style nodes. It clamps the block to the work block's length and
 * skips the block unless it has at least two channels and a clock. Otherwise it updates
 * parameters, scales the audio by inputFactor, runs processSamples and scales the result by
 * outputFactor.
 */
#include "VoLfoNodeBase.h"

VoLfoNodeBase::VoLfoNodeBase (float inputFactorToUse, float outputFactorToUse) noexcept
    : inputFactor (inputFactorToUse), outputFactor (outputFactorToUse)
{
}

VoLfoNodeBase::~VoLfoNodeBase() = default;

void VoLfoNodeBase::process (juce::dsp::ProcessContextReplacing<float>& context,
                             const juce::dsp::AudioBlock<float>& lanes,
                             const FxNodeParams& params,
                             const bool laneActive[5],
                             int numSamples)
{
    auto& block = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) block.getNumSamples(), (int) workBlock.getNumSamples());

    // Parameters are updated only after this check, so a skipped block leaves every smoother where
    // it was.
    if (n <= 0 || block.getNumChannels() < 2 || clock == nullptr)
        return;

    auto audio = block.getSubBlock (0, (size_t) n);

    updateParameters (lanes, params, laneActive, n);
    // The input and output factors are fixed at construction and wrap processSamples.
    audio.multiplyBy (inputFactor);
    processSamples (audio, n);
    audio.multiplyBy (outputFactor);
}
