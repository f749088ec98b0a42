#include <gtest/gtest.h>
#include <vector>

#include "engine/MeterCapture.h"

using mbfx::engine::MeterCapture;

namespace
{
    // Keeps the first sample and the length of every block pushed to it.
    struct RecordingSink : public mbfx::core::SampleSink
    {
        struct Push
        {
            float first;
            int length;
        };

        void pushSamples (const float* samples, int numSamples) override
        {
            pushes.push_back ({ numSamples > 0 ? samples[0] : 0.0f, numSamples });
        }

        std::vector<Push> pushes;
    };

    // `numChannels` channels of `numSamples` samples, channel c holding the constant c + 1.
    struct Block
    {
        Block (int numChannels, int numSamples) : buffer (numChannels, numSamples)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), (float) (ch + 1), numSamples);
        }

        const float* const* channels() const { return buffer.getArrayOfReadPointers(); }

        juce::AudioBuffer<float> buffer;
    };
}

TEST (MeterCapture, EachMeterShowsItsChannelAndAMonoBandFeedsBothMetersOfItsPair)
{
    struct Case
    {
        int channels;
        float expectedFirst[6];
    };
    const Case cases[] = {
        { 6, { 1, 2, 3, 4, 5, 6 } },
        { 3, { 1, 1, 2, 2, 3, 3 } },
    };

    for (const auto& c : cases)
    {
        RecordingSink meters[6];
        MeterCapture capture ({ &meters[0], &meters[1], &meters[2], &meters[3], &meters[4], &meters[5] });
        capture.prepare (c.channels, 16);

        const Block block (c.channels, 8);
        capture.capture (block.channels(), c.channels, 8);
        capture.push();

        for (int k = 0; k < 6; ++k)
        {
            ASSERT_EQ (meters[k].pushes.size(), 1u) << c.channels << " channels, meter " << k;
            EXPECT_EQ (meters[k].pushes[0].first, c.expectedFirst[k]) << c.channels << " channels, meter " << k;
            EXPECT_EQ (meters[k].pushes[0].length, 8);
        }
    }
}

// The owner's timer pushes every millisecond whether or not a block came: only a block
// captured since the last push reaches the meters, once.
TEST (MeterCapture, EachCaptureReachesTheMetersOnce)
{
    RecordingSink left;
    MeterCapture capture ({ &left, nullptr });
    capture.prepare (2, 16);

    capture.push();
    EXPECT_TRUE (left.pushes.empty()) << "nothing captured yet";

    const Block block (2, 5);
    capture.capture (block.channels(), 2, 5);

    capture.push();
    capture.push();
    ASSERT_EQ (left.pushes.size(), 1u);
    EXPECT_EQ (left.pushes[0].length, 5);
    EXPECT_EQ (left.pushes[0].first, 1.0f);
}
