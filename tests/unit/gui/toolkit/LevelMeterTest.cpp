#include "GuiTestSupport.h"
#include "TestHelpers.h"

#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/StereoLevelMeter.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace mbfx::gui;

namespace
{
    class LevelMeterTest : public testing_support::GuiTest
    {
    protected:
        // Feeds n samples of value and digests them, as the meter timer and "Meter Thread" do.
        static void feed (LevelMeter& meter, float value, int n)
        {
            const std::vector<float> block ((size_t) n, value);
            meter.pushSamples (block.data(), n);
            meter.useTimeSlice();
        }

        static juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
    };

    constexpr juce::uint32 kGreen = 0xff00a968, kYellow = 0xfffff352, kRed = 0xffea5549, kDark = 0xff423f3f;
}

TEST_F (LevelMeterTest, LevelAndStepFollowTheHeldPeak)
{
    struct Case
    {
        float sample;
        float level;
        int step;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 14 }, // 0 dB: green and yellow lit, both reds dark
        { 0.5f, 0.5f, 12 }, // -6.02 dB: nearest (11.99)
        { 4.0f, 4.0f, 18 }, // +12 dB: beyond the top, everything lit
        { -0.9f, 0.0f, 0 }, // a block of only negative samples does not raise the level
        { 0.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        LevelMeter meter;
        meter.useTimeSlice(); // the initial block of silence
        feed (meter, c.sample, 256);
        EXPECT_FLOAT_EQ (meter.getLevel(), c.level) << c.sample;

        meter.timerCallback();
        EXPECT_EQ (meter.getCurrentStep(), c.step) << c.sample;
        EXPECT_FLOAT_EQ (meter.getLevel(), c.level * 0.91f) << c.sample;

        // A steady feed holds the step.
        for (int tick = 0; tick < 5; ++tick)
        {
            feed (meter, c.sample, 256);
            meter.timerCallback();
        }
        EXPECT_EQ (meter.getCurrentStep(), c.step) << c.sample;
    }
}

TEST_F (LevelMeterTest, LevelRisesOnlyAtHoldBoundariesOf256FedSamples)
{
    LevelMeter meter;
    // The initial 512 zero samples cross two boundaries and leave the counter at 0.
    meter.useTimeSlice();

    feed (meter, 0.8f, 255);
    EXPECT_EQ (meter.getLevel(), 0.0f) << "one sample short of the boundary";
    feed (meter, 0.0f, 1);
    EXPECT_FLOAT_EQ (meter.getLevel(), 0.8f) << "the peak since the previous boundary";

    // The block in which the boundary falls counts whole, also its samples after the boundary.
    feed (meter, 0.0f, 200);
    std::vector<float> block (100, 0.0f);
    block[90] = 0.95f;
    meter.pushSamples (block.data(), 100);
    meter.useTimeSlice();
    EXPECT_FLOAT_EQ (meter.getLevel(), 0.95f);

    // The pending peak starts again at 0: a quieter peak does not lower the level, and it rises
    // above the level only once the next boundary is crossed.
    feed (meter, 0.99f, 211);
    EXPECT_FLOAT_EQ (meter.getLevel(), 0.95f);
    feed (meter, 0.0f, 1);
    EXPECT_FLOAT_EQ (meter.getLevel(), 0.99f);

    // A block longer than 512 samples: the rest is never seen.
    std::vector<float> longBlock (1024, 0.0f);
    longBlock[700] = 2.0f;
    meter.pushSamples (longBlock.data(), 1024);
    meter.useTimeSlice();
    EXPECT_FLOAT_EQ (meter.getLevel(), 0.99f);
}

TEST_F (LevelMeterTest, SilenceAfterAPeakDecaysToStepZero)
{
    LevelMeter meter;
    meter.useTimeSlice();
    feed (meter, 1.0f, 256);

    // Each tick reads the level, then multiplies it by 0.91. The bottom segment goes dark below
    // -40.5 dB: 0.91^49 is -40.1 dB (step 1), 0.91^50 is -41.0 dB (step 0).
    std::vector<int> steps;
    for (int tick = 0; tick < 60; ++tick)
    {
        meter.timerCallback();
        steps.push_back (meter.getCurrentStep());
    }

    EXPECT_EQ (steps.front(), 14);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE (steps[i], steps[i - 1]) << "tick " << i;
    EXPECT_EQ (steps[49], 1);
    EXPECT_EQ (steps[50], 0);
    EXPECT_EQ (steps.back(), 0);
}

TEST_F (LevelMeterTest, PaintedSegmentsShowTheStep)
{
    // Height 161: segments of 10 pixels, segment k from y = 160 - 10k down to 170 - 10k.
    auto paintAt = [this] (float sample) {
        LevelMeter meter;
        meter.setSize (20, 161);
        meter.useTimeSlice();
        feed (meter, sample, 256);
        meter.timerCallback();
        return meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);
    };

    auto middleOf = [] (int segment) { return 165 - 10 * segment; };

    const auto zeroDb = paintAt (1.0f); // step 14
    EXPECT_EQ (pixel (zeroDb, 10, middleOf (1)).getARGB(), kGreen);
    EXPECT_EQ (pixel (zeroDb, 10, middleOf (10)).getARGB(), kGreen);
    EXPECT_EQ (pixel (zeroDb, 10, middleOf (11)).getARGB(), kYellow);
    EXPECT_EQ (pixel (zeroDb, 10, middleOf (14)).getARGB(), kYellow);
    EXPECT_EQ (pixel (zeroDb, 10, middleOf (15)).getARGB(), kDark);
    EXPECT_EQ (pixel (zeroDb, 10, middleOf (16)).getARGB(), kDark);

    const auto loud = paintAt (4.0f); // step 18: no overlay at all
    EXPECT_EQ (pixel (loud, 10, middleOf (15)).getARGB(), kRed);
    EXPECT_EQ (pixel (loud, 10, middleOf (16)).getARGB(), kRed);
    EXPECT_EQ (pixel (loud, 3, middleOf (16)).getARGB(), kRed);

    const auto quiet = paintAt (0.0f); // step 0: every segment dark
    for (int k : { 2, 9, 13, 16 })
        EXPECT_EQ (pixel (quiet, 10, middleOf (k)).getARGB(), kDark) << "segment " << k;

    // The separators are drawn in the line colour, over both images.
    EXPECT_EQ (pixel (zeroDb, 10, 100).getARGB(), 0xff000000u);
    EXPECT_EQ (pixel (quiet, 10, 100).getARGB(), 0xff000000u);
}

TEST_F (LevelMeterTest, ColourChangesRenderTheSegmentsAgain)
{
    LevelMeter meter;
    meter.setSize (20, 161);
    meter.useTimeSlice();
    feed (meter, 1.0f, 256);
    meter.timerCallback();

    meter.setSegmentColours (juce::Colours::blue, juce::Colours::white, juce::Colours::red);
    meter.setLineColour (juce::Colour (0xff2a2a2a));
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (pixel (image, 10, 115).getARGB(), juce::Colours::blue.getARGB());
    EXPECT_EQ (pixel (image, 10, 45).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ (pixel (image, 10, 100).getARGB(), 0xff2a2a2au);
}

TEST_F (LevelMeterTest, TinyAndEmptyMetersPaintWithoutFailing)
{
    for (auto size : { juce::Point<int> (20, 1), juce::Point<int> (1, 20), juce::Point<int> (0, 0) })
    {
        LevelMeter meter;
        meter.setSize (size.x, size.y);
        feed (meter, 1.0f, 256);
        meter.timerCallback();
        juce::Image canvas (juce::Image::ARGB, 4, 24, true);
        juce::Graphics g (canvas);
        meter.paintEntireComponent (g, false);
    }
}

TEST_F (LevelMeterTest, PairPlacesItsMetersAndOwnsAMeterThread)
{
    LevelMeter left, right;
    {
        StereoLevelMeter pair (left, right);
        pair.setSize (41, 64);

        // Area (1, 1, 39, 62); the right meter starts at 1 + trunc (0.53 x 39).
        EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (1, 1, 19, 62));
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (21, 1, 19, 62));
        EXPECT_EQ (left.getParentComponent(), &pair);
        bool clicks = true, childClicks = true;
        right.getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks);
        EXPECT_FALSE (childClicks);
        EXPECT_TRUE (pair.isOpaque());
        EXPECT_TRUE (left.isOpaque());
        EXPECT_TRUE (right.isOpaque());

        // Not on screen: the thread waits, with no client, and the meters' timers too.
        auto& thread = pair.getThread();
        EXPECT_EQ (thread.getThreadName(), "Meter Thread");
        EXPECT_FALSE (thread.isThreadRunning());
        EXPECT_EQ (thread.getNumClients(), 0);
        EXPECT_FALSE (left.isTimerRunning());
        EXPECT_FALSE (right.isTimerRunning());

        // The background (scheme colour 2 darkened by 0.2) shows in the frame and the gap.
        const auto image = pair.createComponentSnapshot (pair.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff3c3c3cu);
        EXPECT_EQ (image.getPixelAt (20, 30).getARGB(), 0xff3c3c3cu);
        EXPECT_EQ (image.getPixelAt (40, 63).getARGB(), 0xff3c3c3cu);

        // Other sizes keep the rule: left width = w - trunc (0.53 w), the right one as wide.
        pair.setSize (100, 30);
        EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (1, 1, 47, 28));
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (52, 1, 47, 28));
    }

    // The meters stay with their owner and leave the pair.
    EXPECT_EQ (left.getParentComponent(), nullptr);
    EXPECT_EQ (right.getParentComponent(), nullptr);
}

TEST_F (LevelMeterTest, MeterThreadDigestsWhatTheFeedBrings)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "the thread runs while the pair is on screen";

    LevelMeter left, right;
    StereoLevelMeter pair (left, right);
    pair.setSize (41, 64);
    testing_support::showOnDesktop (pair);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return pair.getThread().isThreadRunning(); }));

    const std::vector<float> block (256, 0.5f);
    left.pushSamples (block.data(), 256);

    // The message thread waits for the digest by polling the flag it clears; no clock involved.
    while (left.hasNewData() || right.hasNewData())
        std::this_thread::yield();

    EXPECT_FLOAT_EQ (left.getLevel(), 0.5f);
    EXPECT_EQ (right.getLevel(), 0.0f);
}

// Feeds and ticks on this (message) thread against digests on another, as with the editor open.
// Run under ThreadSanitizer, this finds any flag or level that is shared without being atomic.
TEST_F (LevelMeterTest, FeedDigestAndTickShareOnlyAtomicsAndTheLock)
{
    LevelMeter meter;
    std::atomic<bool> done { false };
    std::thread digest ([&] {
        while (! done.load())
            meter.useTimeSlice();
    });

    std::vector<float> block (300);
    for (int round = 0; round < 2000; ++round)
    {
        std::fill (block.begin(), block.end(), (float) (round % 7) * 0.1f);
        meter.pushSamples (block.data(), (int) block.size());
        meter.timerCallback();
    }

    done = true;
    digest.join();
    EXPECT_TRUE (std::isfinite (meter.getLevel()));
    EXPECT_GE (meter.getCurrentStep(), 0);
}

// A VST3 host on Linux builds the plug-in, and with it the processor's eight meters, on its own
// thread while the framework's message thread runs elsewhere: building a meter there must not
// touch what only the message thread may.
TEST_F (LevelMeterTest, AMeterBuiltOffTheMessageThreadTouchesNothingOfIt)
{
    testing_support::AssertionLog log;
    std::unique_ptr<LevelMeter> meter;
    std::thread builder ([&] { meter = std::make_unique<LevelMeter>(); });
    builder.join();

    EXPECT_EQ (log.failures(), 0) << log.assertions.joinIntoString ("\n");
    meter.reset();
}
