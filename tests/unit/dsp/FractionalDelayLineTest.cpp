#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/FractionalDelayLine.h"

using namespace mbfx::dsp;

namespace
{
    // Runs `steps` read-and-write steps on one channel at a fixed delay, with an impulse of 1
    // written at step `impulseAt`, and returns what each step read.
    std::vector<float> impulseThrough (FractionalDelayLine& line, int channel, float seconds, int impulseAt, int steps)
    {
        std::vector<float> out ((size_t) steps);
        for (int k = 0; k < steps; ++k)
            out[(size_t) k] = line.readWrite (channel, seconds, k == impulseAt ? 1.0f : 0.0f);
        return out;
    }

    struct Echo
    {
        int whole;
        float fraction;
    };

    // Whole and fractional delay of a time, as the line defines them: y = d x sr.
    Echo echoOf (float seconds, float sr)
    {
        const float y = seconds * sr;
        return { (int) std::floor (y), y - std::floor (y) };
    }
}

TEST (FxNodeFracDelayLine, ImpulseReturnsAfterWholeDelayAndSplitsByFraction)
{
    struct Case
    {
        double fs;
        int ring;
        float seconds;
    };
    const Case cases[] = {
        { 44100.0, 44102, 100.25f / 44100.0f },
        { 44100.0, 4410, 0.01f },
        { 48000.0, 48002, 0.5f },
        { 96000.0, 9600, 0.0275f },
        { 22050.0, 22052, 0.333f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        FractionalDelayLine line;
        line.prepare (c.fs, c.ring);
        const auto e = echoOf (c.seconds, (float) c.fs);
        const int impulseAt = 3;
        const auto out = impulseThrough (line, 0, c.seconds, impulseAt, impulseAt + e.whole + 4);

        for (int k = 0; k < (int) out.size(); ++k)
        {
            float expected = 0.0f;
            if (k == impulseAt + e.whole)
                expected = 1.0f - e.fraction;
            if (k == impulseAt + e.whole + 1)
                expected = e.fraction;
            ASSERT_NEAR (out[(size_t) k], expected, 1.0e-6f) << "step " << k;
        }
    }
}

TEST (FxNodeFracDelayLine, ChannelsAreIndependent)
{
    FractionalDelayLine line;
    line.prepare (1000.0, 100);
    for (int k = 0; k < 60; ++k)
    {
        const float left = line.readWrite (0, 0.010f, k == 1 ? 1.0f : 0.0f);
        const float right = line.readWrite (1, 0.020f, k == 1 ? -1.0f : 0.0f);
        EXPECT_FLOAT_EQ (left, k == 11 ? 1.0f : 0.0f) << k;
        EXPECT_FLOAT_EQ (right, k == 21 ? -1.0f : 0.0f) << k;
    }
}

TEST (FxNodeFracDelayLine, LongestDelayReadsTheOldestSampleAndNeverWraps)
{
    // A ring of sr + 2 holds a whole second: the impulse returns exactly sr steps later.
    FractionalDelayLine line;
    line.prepare (1000.0, 1002);
    auto out = impulseThrough (line, 0, 1.0f, 5, 1010);
    EXPECT_FLOAT_EQ (out[1005], 1.0f);
    EXPECT_FLOAT_EQ (out[6], 0.0f);

    // Delays beyond the ring are held at ring - 1 samples: still the longest echo, never a
    // one-sample wrap.
    for (float seconds : { 0.1f, 0.2f, 1.0e9f, std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (seconds);
        FractionalDelayLine shortLine;
        shortLine.prepare (1000.0, 50);
        out = impulseThrough (shortLine, 1, seconds, 2, 60);
        for (int k = 0; k < 60; ++k)
            EXPECT_FLOAT_EQ (out[(size_t) k], k == 2 + 49 ? 1.0f : 0.0f) << k;
    }
}

TEST (FxNodeFracDelayLine, ZeroNegativeAndNanDelaysActAsOneSample)
{
    for (float seconds : { 0.0f, -0.5f, -1.0e30f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (seconds);
        FractionalDelayLine line;
        line.prepare (44100.0, 100);
        const auto out = impulseThrough (line, 0, seconds, 4, 12);
        for (int k = 0; k < 12; ++k)
            EXPECT_FLOAT_EQ (out[(size_t) k], k == 5 ? 1.0f : 0.0f) << k;
    }
}

TEST (FxNodeFracDelayLine, ClearSilencesTheRingAndRateHasAFloor)
{
    FractionalDelayLine line;
    line.prepare (500.0, 100);
    EXPECT_EQ (line.getSampleRate(), 1000.0f);
    EXPECT_EQ (line.getRingSize(), 100);

    for (int k = 0; k < 20; ++k)
        line.readWrite (0, 0.01f, 1.0f);
    line.clear();
    for (int k = 0; k < 120; ++k)
        EXPECT_EQ (line.readWrite (0, 0.01f, 0.0f), 0.0f);

    // After clear the 10 ms delay (10 samples at the 1000 Hz floor) still holds.
    const auto out = impulseThrough (line, 0, 0.01f, 1, 20);
    EXPECT_FLOAT_EQ (out[11], 1.0f);
}

TEST (FxNodeFracDelayLine, StretchesGiveTheSameReadsAndRingAsSingleSteps)
{
    // Delays from one sample to the longest, rings small enough to wrap many times, stretches
    // as long as allowed and shorter ones; from a fresh line (first write beyond the ring).
    struct Case
    {
        int ring;
        float delaySamples;
        int longestStretch;
    };
    const Case cases[] = { { 40, 1.0f, 64 }, { 40, 7.25f, 64 }, { 40, 39.0f, 64 }, { 53, 12.5f, 5 }, { 1000, 300.7f, 128 } };
    constexpr double fs = 1000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delaySamples);
        FractionalDelayLine stepped, stretched;
        stepped.prepare (fs, c.ring);
        stretched.prepare (fs, c.ring);
        const float seconds[2] = { c.delaySamples / (float) fs, 0.5f * c.delaySamples / (float) fs };

        juce::Random random (7);
        for (int done = 0; done < 5 * c.ring;)
        {
            for (int ch = 0; ch < 2; ++ch)
                stretched.setDelay (ch, seconds[ch]);

            const int count = juce::jmin (c.longestStretch, stretched.stretchLimit (0), stretched.stretchLimit (1));
            ASSERT_GE (count, 1);

            for (int ch = 0; ch < 2; ++ch)
            {
                std::vector<float> in ((size_t) count), expected ((size_t) count), got ((size_t) count);
                for (int k = 0; k < count; ++k)
                {
                    in[(size_t) k] = random.nextFloat() - 0.5f;
                    expected[(size_t) k] = stepped.readWrite (ch, seconds[ch], in[(size_t) k]);
                }

                stretched.readStretch (ch, got.data(), count);
                stretched.writeStretch (ch, in.data(), count);
                for (int k = 0; k < count; ++k)
                    ASSERT_EQ (got[(size_t) k], expected[(size_t) k]) << "step " << done + k << ", channel " << ch;
            }
            done += count;
        }
    }
}
