/*
 * Sizes and zeroes the ten channels, then points the block view at the resized buffer.
 */
#include "engine/modulation/ModSourceBuffer.h"

namespace mbfx::engine::mod
{

void ModSourceBuffer::prepare (int maximumBlockSize)
{
    buffer.setSize (numChannels, maximumBlockSize);
    buffer.clear();
    block = juce::dsp::AudioBlock<float> (buffer);
}

} // namespace mbfx::engine::mod
