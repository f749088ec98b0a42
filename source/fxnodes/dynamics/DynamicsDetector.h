#pragma once

#include <juce_dsp/juce_dsp.h>

namespace mbfx::nodes::dynamics
{

// Detector signal of the compressor and the gate: one value per sample, |L + R|, so that both
// channels get one common gain and the stereo image stays put. A one-channel block is detected
// on its only channel.
inline void fillSumDetector (const juce::dsp::AudioBlock<float>& block, float* detector, int numSamples) noexcept
{
    juce::FloatVectorOperations::clear (detector, numSamples);

    const float* left = block.getChannelPointer (0);
    const float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
        detector[i] = std::abs (left[i] + (right != nullptr ? right[i] : 0.0f));
}

} // namespace mbfx::nodes::dynamics
