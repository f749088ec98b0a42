#include <gtest/gtest.h>

#include <vector>

#include "dsp/WholeSampleDelay.h"

using mbfx::dsp::WholeSampleDelay;

namespace
{
    constexpr int kMaxDelay = 1023;

    // A stream of distinct values on each channel, so a sample out of place shows.
    float streamValue (int channel, long index) { return (float) (index + 1) * (channel == 0 ? 1.0f : -0.5f); }

    // A stream of `total` samples through the delay in blocks of the sizes given, in turn: block b
    // is delayed (process) when delayed[b % size] holds, else only kept, always with `depth`.
    struct StreamCase
    {
        int delay, depth;
        std::vector<int> blockSizes;
        std::vector<bool> delayed;
        long total;
    };

    // The first position of the stream whose delayed output is not the stream's sample `delay`
    // earlier (silence before the stream), or -1.
    long firstWrongSample (const StreamCase& r)
    {
        WholeSampleDelay line;
        line.prepare (kMaxDelay);

        std::vector<float> in[2], out[2];
        long position = 0;
        for (size_t b = 0; position < r.total; ++b)
        {
            const int n = r.blockSizes[b % r.blockSizes.size()];
            for (int ch = 0; ch < 2; ++ch)
            {
                in[ch].resize ((size_t) n);
                out[ch].assign ((size_t) n, 99.0f);
                for (int i = 0; i < n; ++i)
                    in[ch][(size_t) i] = streamValue (ch, position + i);
            }
            const float* input[2] = { in[0].data(), in[1].data() };
            float* output[2] = { out[0].data(), out[1].data() };

            if (! r.delayed[b % r.delayed.size()])
            {
                line.keep (input, n, r.depth);
            }
            else
            {
                line.process (input, output, n, r.delay, r.depth);
                for (int i = 0; i < n; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const long from = position + i - r.delay;
                        if (out[ch][(size_t) i] != (from >= 0 ? streamValue (ch, from) : 0.0f))
                            return position + i;
                    }
            }
            position += n;
        }
        return -1;
    }
}

// Every delayed block is the stream late by the delay, whatever the block sizes (shorter and
// longer than the delay, across the ring's end) and however delayed and kept blocks alternate.
TEST (DspWholeSampleDelay, DelayedBlocksAreTheStreamLateByTheDelayWhereverTheyStart)
{
    const std::vector<int> mixedSizes { 1, 7, 44, 45, 512, 3, 1000, 100, 2 };
    const StreamCase runs[] = {
        { 0, 0, mixedSizes, { true }, 20000 },
        { 44, 44, mixedSizes, { true }, 20000 },
        { 44, 44, mixedSizes, { false, true, true, false, false, true }, 20000 },
        { 44, 48, { 32 }, { false, false, true }, 5000 },
        { 48, 48, { 512 }, { true, false }, 20000 },
        { 1, 1, mixedSizes, { false, true }, 20000 },
        { kMaxDelay, kMaxDelay, mixedSizes, { true, false, true }, 40000 },
        { kMaxDelay, kMaxDelay, { 1 }, { true }, 3000 },
    };

    for (const auto& r : runs)
        EXPECT_EQ (firstWrongSample (r), -1) << "delay " << r.delay << ", depth " << r.depth;
}

// Blocks that keep nothing lose the input before them: a delayed block after them starts from
// silence, not from stale samples. A delay beyond the longest is held to it.
TEST (DspWholeSampleDelay, AfterBlocksKeptWithoutDepthTheDelayStartsFromSilence)
{
    WholeSampleDelay line;
    line.prepare (kMaxDelay);
    EXPECT_EQ (line.getMaxDelay(), kMaxDelay);

    constexpr int n = 64;
    std::vector<float> ones ((size_t) n, 1.0f), twos ((size_t) n, 2.0f), out0 ((size_t) n), out1 ((size_t) n);
    const float* oneBlock[2] = { ones.data(), ones.data() };
    const float* twoBlock[2] = { twos.data(), twos.data() };
    float* output[2] = { out0.data(), out1.data() };

    line.keep (oneBlock, n, 44);
    line.keep (twoBlock, n, 0);
    line.process (twoBlock, output, n, 10, 10);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (out0[(size_t) i], i < 10 ? 0.0f : 2.0f) << i;

    // Held to the longest delay: the block comes out kMaxDelay late, from the silence before the
    // ones; then a delay reaching back into the ones and the twos after them.
    line.clear();
    line.keep (oneBlock, n, kMaxDelay);
    line.process (twoBlock, output, n, kMaxDelay + 500, kMaxDelay);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (out0[(size_t) i], 0.0f) << i;
    line.process (twoBlock, output, n, 2 * n - 3, kMaxDelay);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (out0[(size_t) i], i < n - 3 ? 1.0f : 2.0f) << i;
}
