#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace mbfx::engine::mod
{

// The ten modulation channels of one block; source n reads channel n - 1.
struct ModSourceBuffer
{
    static constexpr int numChannels = 10;
    static constexpr int lfo1Channel = 0;
    static constexpr int env1Channel = 4;

    void prepare (int maximumBlockSize);
    // Inline: the engine takes two views every block.
    juce::dsp::AudioBlock<float> channelView (int channel, int numSamples) const noexcept
    {
        return block.getSingleChannelBlock ((size_t) channel).getSubBlock (0, (size_t) numSamples);
    }

    juce::AudioBuffer<float> buffer;
    juce::dsp::AudioBlock<float> block;

    // Renders, on request, a channel the engine left unrendered when the block began.
    struct LateRenderer
    {
        virtual ~LateRenderer() = default;
        virtual void renderLate (int channel) noexcept = 0;
    };

    // Whether channel c holds this block's samples. A channel nobody read when the block began
    // is rendered now, for a reader that turned up since (a slot switched on meanwhile on
    // another thread), so that the reader acts in this very block. Audio thread.
    bool ensureRendered (int channel) noexcept
    {
        if (unrendered[channel] && lateRenderer != nullptr)
            lateRenderer->renderLate (channel);
        return ! unrendered[channel];
    }

    // Channels the engine left unrendered this block because nobody read them when it began;
    // a channel's old samples are not this block's. Audio thread only.
    bool unrendered[numChannels] {};
    LateRenderer* lateRenderer = nullptr;
};

} // namespace mbfx::engine::mod
