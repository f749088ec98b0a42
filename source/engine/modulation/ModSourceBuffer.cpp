#include "engine/modulation/ModSourceBuffer.h"

namespace mbfx::engine::mod
{

void ModSourceBuffer::prepare (int maximumBlockSize)
{
    buffer.setSize (numChannels, maximumBlockSize);
    buffer.clear();
    block = juce::dsp::AudioBlock<float> (buffer);
}

juce::dsp::AudioBlock<float> ModSourceBuffer::channelView (int channel, int numSamples)
{
    return block.getSingleChannelBlock ((size_t) channel).getSubBlock (0, (size_t) numSamples);
}

} // namespace mbfx::engine::mod
