#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace mbfx::dsp
{

// A two-channel delay by whole samples over a stream of blocks, which keeps the recent input
// also through blocks it does not delay: a block may be read late at any point of the stream and
// its first samples come from the blocks before it. prepare allocates; nothing else does.
//
// Each block tells the delay how far back a later read may reach (`depth`): only that much of
// the block is kept. A block with a depth of 0 keeps nothing; the input before it is then lost,
// and the next block that keeps some starts from silence.
class WholeSampleDelay
{
public:
    static constexpr int numChannels = 2;

    // Room for delays of 0..maxDelay samples; silent.
    void prepare (int maxDelay);
    void clear() noexcept;
    int getMaxDelay() const noexcept { return maxDelay; }

    // Keeps the last `depth` samples of the block (at most maxDelay).
    void keep (const float* const* input, int numSamples, int depth) noexcept;

    // Writes the block delayed by `delay` samples (held to 0..maxDelay) to output, then keeps it
    // as keep does, at least as deep as the delay. input and output must not overlap.
    void process (const float* const* input, float* const* output, int numSamples, int delay, int depth) noexcept;

private:
    // Makes the ring the recent input again after blocks that kept none: silence.
    void resume() noexcept;

    juce::AudioBuffer<float> ring;
    int ringSize = 0, mask = 0, maxDelay = 0;
    int writePos = 0;     // where the next kept sample goes
    bool current = false; // the ring holds the input just before the next block
};

} // namespace mbfx::dsp
