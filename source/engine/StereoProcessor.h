#pragma once

#include <juce_dsp/juce_dsp.h>

namespace mbfx::engine
{

// Base of the engine's block processors (band engines, effect units): prepare / process / reset.
class StereoProcessor : public juce::dsp::ProcessorBase
{
public:
    StereoProcessor() = default;
    ~StereoProcessor() override = default;

protected:
    // The slice of a context's block that the processors work on: its first two channels.
    // Empty when the block has no samples or no channels.
    static juce::dsp::AudioBlock<float> stereoPart (const juce::dsp::ProcessContextReplacing<float>& context)
    {
        auto block = context.getOutputBlock();
        const auto channels = juce::jmin ((size_t) 2, block.getNumChannels());
        if (block.getNumSamples() == 0 || channels == 0)
            return {};
        return block.getSubsetChannelBlock (0, channels);
    }
};

} // namespace mbfx::engine
