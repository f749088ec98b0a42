#include "fxnodes/modulation/LfoNodeBase.h"

namespace mbfx::nodes::modulation
{

LfoNodeBase::LfoNodeBase (float inputFactorToUse, float outputFactorToUse) noexcept
    : inputFactor (inputFactorToUse), outputFactor (outputFactorToUse)
{
}

LfoNodeBase::~LfoNodeBase() = default;

void LfoNodeBase::renderModulation (const juce::dsp::LookupTableTransform<float>& curve, int numSamples) noexcept
{
    clock->render (workBlock, numSamples);

    for (size_t c = 0; c < 2; ++c)
    {
        float* mod = workBlock.getChannelPointer (c);
        curve.process (mod, mod, (size_t) numSamples);
    }
}

void LfoNodeBase::scaleModulation (juce::SmoothedValue<float>& depth, int numSamples) noexcept
{
    float* mod0 = workBlock.getChannelPointer (0);
    float* mod1 = workBlock.getChannelPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float d = depth.getNextValue();
        mod0[i] *= d;
        mod1[i] *= d;
    }
}

void LfoNodeBase::process (juce::dsp::ProcessContextReplacing<float>& context,
                             const juce::dsp::AudioBlock<float>& lanes,
                             const FxNodeParams& params,
                             const bool laneActive[5],
                             int numSamples)
{
    auto& block = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) block.getNumSamples(), (int) workBlock.getNumSamples());

    if (n <= 0 || block.getNumChannels() < 2 || clock == nullptr)
        return;

    auto audio = block.getSubBlock (0, (size_t) n);

    updateParameters (lanes, params, laneActive, n);
    audio.multiplyBy (inputFactor);
    processSamples (audio, n);
    audio.multiplyBy (outputFactor);
}

} // namespace mbfx::nodes::modulation
