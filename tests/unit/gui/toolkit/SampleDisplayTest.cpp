/*
 * Drives SampleDisplay through ProbeDisplay, whose processNewData counts its calls and copies the
 * valid samples it sees. Samples go in through pushSamples, pushBuffer or fillWith. Each replaces
 * the pending block and marks new data. useTimeSlice then digests only the latest block, once, and
 * returns 5 in each case shown. Multi-channel buffers are merged into one channel by keeping the
 * sample of largest magnitude, with a tie rule that depends on the channel count. While the busy
 * flag is set, the digest waits for a later slice.
 */
#include "GuiTestSupport.h"

#include "gui/toolkit/SampleDisplay.h"

#include <vector>

using namespace mbfx::gui;

namespace
{
    // Records what the digest saw.
    struct ProbeDisplay : SampleDisplay
    {
        void processNewData() override
        {
            ++digests;
            // Copies only the first validCount samples, so an empty feed gives an empty vector.
            seen.assign (sampleBuffer.getReadPointer (0), sampleBuffer.getReadPointer (0) + validCount);
        }

        // Sets the display's busy flag, which holds the digest back.
        void setBusy (bool b) { busy = b; }

        int digests = 0;
        std::vector<float> seen;
    };

    class SampleDisplayTest : public testing_support::GuiTest
    {
    };

    // Returns n consecutive values from start; for example ramp (3, 5.0f) gives 5, 6, 7. The
    // values are distinct, so the checks can tell which samples were kept.
    std::vector<float> ramp (int n, float start = 1.0f)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = start + (float) i;
        return v;
    }
}

TEST_F (SampleDisplayTest, StartsWithOneBlockOfSilenceToDigest)
{
    ProbeDisplay display;
    EXPECT_TRUE (display.hasNewData());
    // A new display holds 512 samples of silence waiting to be digested, and runs a 30 ms timer.
    EXPECT_EQ (display.getValidCount(), 512);
    EXPECT_TRUE (display.isTimerRunning());
    EXPECT_EQ (display.getTimerInterval(), 30);

    // The first slice digests that silent block.
    EXPECT_EQ (display.useTimeSlice(), 5);
    EXPECT_EQ (display.digests, 1);
    EXPECT_EQ (display.seen, std::vector<float> (512, 0.0f));

    // Nothing new: the slice returns at once, with the same interval.
    EXPECT_EQ (display.useTimeSlice(), 5);
    EXPECT_EQ (display.digests, 1);
}

TEST_F (SampleDisplayTest, PushSamplesKeepsAtMostTheCapacityOfTheLatestBlock)
{
    ProbeDisplay display;
    display.useTimeSlice();

    const auto long1024 = ramp (1024);
    // 1024 samples into a capacity of 512: the first 512 of the block are kept.
    display.pushSamples (long1024.data(), 1024);
    EXPECT_EQ (display.getValidCount(), 512);
    display.useTimeSlice();
    EXPECT_EQ (display.seen, std::vector<float> (long1024.begin(), long1024.begin() + 512));

    // Two feeds between two slices: only the second is digested.
    const auto first = ramp (100, 1000.0f), second = ramp (40, -50.0f);
    display.pushSamples (first.data(), 100);
    display.pushSamples (second.data(), 40);
    display.useTimeSlice();
    EXPECT_EQ (display.seen, second);

    // An empty feed still counts as new data; the digest sees an empty block.
    const int before = display.digests;
    display.pushSamples (first.data(), 0);
    EXPECT_EQ (display.getValidCount(), 0);
    EXPECT_TRUE (display.hasNewData());
    display.useTimeSlice();
    EXPECT_EQ (display.digests, before + 1);
    EXPECT_TRUE (display.seen.empty());
}

TEST_F (SampleDisplayTest, PushBufferMergesChannelsByLargestMagnitude)
{
    struct Case
    {
        std::vector<std::vector<float>> channels;
        float expected;
    };
    // Each case is one frame per channel, and expected is the merged sample.
    const Case cases[] = {
        { { { 0.25f } }, 0.25f },
        { { { 0.3f }, { -0.3f } }, -0.3f }, // two channels, a tie: the second channel's sample
        { { { -0.6f }, { 0.5f } }, -0.6f },
        { { { -0.8f }, { 0.5f }, { 0.7f } }, -0.8f },
        { { { 0.4f }, { -0.4f }, { 0.2f } }, 0.4f }, // three or more, a tie: the earliest channel
        { { { 0.0f }, { 0.0f }, { -0.0f }, { 0.1f } }, 0.1f },
    };

    for (const auto& c : cases)
    {
        ProbeDisplay display;
        std::vector<const float*> pointers;
        for (auto& ch : c.channels)
            pointers.push_back (ch.data());

        display.pushBuffer (pointers.data(), 1, (int) pointers.size());
        EXPECT_EQ (display.getValidCount(), 1);
        display.useTimeSlice();
        ASSERT_EQ (display.seen.size(), 1u);
        EXPECT_EQ (display.seen[0], c.expected) << c.channels.size() << " channels";
    }
}

TEST_F (SampleDisplayTest, ThreeChannelMergeStartsFromSilenceAndLongBlocksGrowTheBuffer)
{
    ProbeDisplay display;
    const auto loud = std::vector<float> (8, 0.9f);
    const float* one[] = { loud.data() };
    // A single-channel push of 0.9 comes first; the result of the three-channel merge shows that
    // this value is not carried into it.
    display.pushBuffer (one, 8, 1);

    const std::vector<float> a (8, 0.1f), b (8, -0.2f), c (8, 0.15f);
    const float* three[] = { a.data(), b.data(), c.data() };
    display.pushBuffer (three, 8, 3);
    display.useTimeSlice();
    // -0.2 has the largest magnitude of 0.1, -0.2 and 0.15.
    EXPECT_EQ (display.seen, std::vector<float> (8, -0.2f));

    // More than the capacity: the buffer grows and later single-channel feeds keep that many.
    const auto big = ramp (700);
    const float* bigOne[] = { big.data() };
    // 700 samples is more than the capacity of 512; on this path the buffer grows instead of
    // cutting the block.
    display.pushBuffer (bigOne, 700, 1);
    display.useTimeSlice();
    EXPECT_EQ (display.seen, big);
    display.pushSamples (big.data(), 700);
    EXPECT_EQ (display.getValidCount(), 700);
}

TEST_F (SampleDisplayTest, FillWithSetsTheValidSamples)
{
    ProbeDisplay display;
    const auto block = ramp (16);
    display.pushSamples (block.data(), 16);
    display.useTimeSlice();

    // Overwrites the 16 valid samples from the last feed.
    display.fillWith (-0.5f);
    EXPECT_TRUE (display.hasNewData());
    display.useTimeSlice();
    EXPECT_EQ (display.seen, std::vector<float> (16, -0.5f));
}

TEST_F (SampleDisplayTest, WhileBusyNewDataWaitsForTheNextSlice)
{
    ProbeDisplay display;
    display.useTimeSlice();

    const auto first = ramp (10), second = ramp (20, 5.0f);
    // While busy, slices return 5 without digesting, and the second push replaces the first as the
    // pending block.
    display.setBusy (true);
    display.pushSamples (first.data(), 10);
    EXPECT_EQ (display.useTimeSlice(), 5);
    display.pushSamples (second.data(), 20);
    EXPECT_EQ (display.useTimeSlice(), 5);
    EXPECT_EQ (display.digests, 1);
    EXPECT_TRUE (display.hasNewData());

    display.setBusy (false);
    display.useTimeSlice();
    EXPECT_EQ (display.digests, 2);
    // Once busy clears, only the latest block, second, is digested.
    EXPECT_EQ (display.seen, second);
    EXPECT_FALSE (display.hasNewData());
}
