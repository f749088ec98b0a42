/*
 * Shared clock handling for the nodes driven by a phase clock. prepareClock must run after the
 * node has stored its spec, because it sizes the two-channel modulation buffer from
 * spec.maximumBlockSize. Each block, a node renders the clock's phases into that buffer with
 * renderModulation or renderPhases, may scale them with a depth smoother, and then reads the
 * result through modulationChannel.
 */
#include "fxnodes/modulation/LfoNodeBase.h"

#include "dsp/Mappings.h"

namespace mbfx::nodes::modulation
{

LfoNodeBase::LfoNodeBase (float inputScale, float outputScale) noexcept
{
    frame.inputScale = inputScale;
    frame.outputScale = outputScale;
    frame.minChannels = 2;
}

LfoNodeBase::~LfoNodeBase() = default;

void LfoNodeBase::setLfoTempo (float newBpm) noexcept
{
    EffectNode::setLfoTempo (newBpm);
    clock.setTempo (newBpm);
}

void LfoNodeBase::prepareClock()
{
    clock.prepare (spec);
    modulation.setSize (2, (int) spec.maximumBlockSize);
    // maxBlock is taken from the buffer as it was sized, which is the length the render calls
    // write into.
    maxBlock = modulation.getNumSamples();
}

void LfoNodeBase::setClockRateFromPosition (float v, float minHz, float maxHz) noexcept
{
    clock.setRateNow (std::abs (dsp::mapLogRangePrecise (v, minHz, maxHz)));
}

void LfoNodeBase::renderModulation (const juce::dsp::LookupTableTransform<float>& curve, int numSamples) noexcept
{
    clock.render (juce::dsp::AudioBlock<float> (modulation), numSamples);

    for (int c = 0; c < 2; ++c)
    {
        float* mod = modulation.getWritePointer (c);
        // The curve is applied in place: before this call the buffer holds phases, and after it
        // the curve's values.
        curve.process (mod, mod, (size_t) numSamples);
    }
}

void LfoNodeBase::renderPhases (int numSamples) noexcept
{
    clock.render (juce::dsp::AudioBlock<float> (modulation), numSamples);
}

void LfoNodeBase::scaleModulation (juce::SmoothedValue<float>& depth, int numSamples) noexcept
{
    float* mod0 = modulation.getWritePointer (0);
    float* mod1 = modulation.getWritePointer (1);

    // At rest every sample takes the target: one vector pass per channel.
    if (! depth.isSmoothing())
    {
        const float d = depth.getTargetValue();
        juce::FloatVectorOperations::multiply (mod0, d, numSamples);
        juce::FloatVectorOperations::multiply (mod1, d, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // One smoother step per sample serves both channels, so left and right get the same depth
        // at every sample and the smoother advances numSamples steps in total.
        const float d = depth.getNextValue();
        mod0[i] *= d;
        mod1[i] *= d;
    }
}

} // namespace mbfx::nodes::modulation
