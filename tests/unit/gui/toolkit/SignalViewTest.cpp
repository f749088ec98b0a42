#include "GuiTestSupport.h"

#include "gui/toolkit/SignalView.h"

#include <atomic>
#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace testing_support
{
    // Counts the heap allocations made on this thread inside f (tests/unit/shell).
    long countAllocations (const std::function<void()>& f);
}

namespace signal_view_test
{
    using mbfx::gui::SignalView;

    constexpr int pointsPerBatch = SignalView::handOverThreshold;
    constexpr int batchBlock = SignalView::decimationStep * pointsPerBatch; // one hand-over per block

    // Takes a view through what happens before it is first seen: its first repaint draws the
    // 512 points of silence it starts with, the display thread's digest hands over the other
    // 512, and the repaint after that completes the first sweep. Capture is on and the block
    // prepared for blockSize samples; nothing is pending.
    void prime (SignalView& view, int blockSize)
    {
        view.timerCallback();
        view.useTimeSlice();
        view.timerCallback();
        view.prepare (blockSize);
        view.setCaptureEnabled (true);
    }

    // Feeds `batches` blocks that each hand over 16 points, point k of the run having the value
    // valueOf (k), and draws each batch as the repaint timer does.
    void feedBatches (SignalView& view, int batches, const std::function<float (int)>& valueOf, int firstPoint = 0)
    {
        std::vector<float> block ((size_t) batchBlock, 0.0f);
        for (int b = 0; b < batches; ++b)
        {
            for (int p = 0; p < pointsPerBatch; ++p)
                block[(size_t) (p * SignalView::decimationStep)] = valueOf (firstPoint + b * pointsPerBatch + p);
            view.pushSamples (block.data(), batchBlock);
            view.timerCallback();
        }
    }

    // The box around every coordinate of the trace from x = xMin on: line ends, sub-path starts
    // and the corner points of the rounded joins.
    juce::Rectangle<float> traceBoundsFrom (const juce::Path& path, float xMin)
    {
        float left = std::numeric_limits<float>::max(), right = -left, top = left, bottom = -left;
        auto add = [&] (float x, float y) {
            if (x < xMin)
                return;
            left = std::min (left, x);
            right = std::max (right, x);
            top = std::min (top, y);
            bottom = std::max (bottom, y);
        };

        for (juce::Path::Iterator it (path); it.next();)
        {
            if (it.elementType == juce::Path::Iterator::quadraticTo)
            {
                add (it.x1, it.y1);
                add (it.x2, it.y2);
            }
            else if (it.elementType != juce::Path::Iterator::closePath)
            {
                add (it.x1, it.y1);
            }
        }
        return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
    }

    // Where a view's background shows, and where it does not, inside its plot area.
    std::set<std::pair<int, int>> tracePixels (SignalView& view)
    {
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
        const auto background = juce::Colour (0xff2a2a2a);
        const auto plot = view.getPlotArea().toNearestInt();
        std::set<std::pair<int, int>> pixels;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                if (image.getPixelAt (x, y) != background)
                    pixels.insert ({ x, y });
        return pixels;
    }

    void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* what)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
    }

    class SignalViewTest : public testing_support::GuiTest
    {
    };


    TEST_F (SignalViewTest, StartingSilenceCompletesTheFirstSweepBeforeTheViewIsSeen)
    {
        SignalView view;
        EXPECT_FALSE (view.isCaptureEnabled());
        EXPECT_FALSE (view.isOpaque()) << "a view built on a host thread must not repaint";
        EXPECT_TRUE (view.isTimerRunning());
        EXPECT_EQ (view.getTimerInterval(), 10);
        EXPECT_EQ (view.getTraceColour().getARGB(), 0xff00a3a7u) << "colour scheme entry 15";
        EXPECT_EQ (view.getHandOverBatch().size(), 512);

        // The first repaint draws the first 512 points of silence.
        view.timerCallback();
        EXPECT_FALSE (view.isTimerRunning());
        EXPECT_TRUE (view.isTraceReady());
        EXPECT_EQ (view.getPointIndex(), 512);
        EXPECT_TRUE (view.getHandOverBatch().isEmpty());

        // The display thread's only digest hands over the other 512 (here on the message thread,
        // which restarts the repaint timer at 1 ms at once); they complete the sweep of 1024 points.
        EXPECT_EQ (view.useTimeSlice(), 5);
        EXPECT_FALSE (view.hasNewData());
        EXPECT_EQ (view.getHandOverBatch().size(), 512);
        EXPECT_EQ (view.getNumPendingPoints(), 0);
        EXPECT_TRUE (view.isTimerRunning());
        EXPECT_EQ (view.getTimerInterval(), 1);
        view.timerCallback();
        EXPECT_EQ (view.getPointIndex(), 0);

        // Later slices find nothing new.
        EXPECT_EQ (view.useTimeSlice(), 5);
        EXPECT_TRUE (view.getHandOverBatch().isEmpty());
        EXPECT_FALSE (view.isTimerRunning());
    }

    TEST_F (SignalViewTest, PointsAre128SamplesApartAcrossBlocks)
    {
        // Sample i of block b carries the value 1000 b + i, so each point names where it came from.
        struct Case
        {
            int blockSize;
            int blocks;                                   // until the first hand-over
            std::vector<std::pair<int, int>> firstPoints; // (block, position in the block)
        };
        const Case cases[] = {
            { 64, 31, { { 0, 0 }, { 2, 0 }, { 4, 0 }, { 6, 0 } } }, // one point every second block
            { 441, 5, { { 0, 0 }, { 0, 128 }, { 0, 256 }, { 0, 384 }, { 1, 71 }, { 1, 199 }, { 1, 327 } } },
            { 128, 16, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
            { 100, 20, { { 0, 0 }, { 1, 28 }, { 2, 56 }, { 3, 84 }, { 5, 12 } } },
        };

        for (const auto& c : cases)
        {
            SignalView view;
            prime (view, c.blockSize);

            std::vector<float> block ((size_t) c.blockSize);
            int before = 0;
            for (int b = 0; b < c.blocks; ++b)
            {
                for (int i = 0; i < c.blockSize; ++i)
                    block[(size_t) i] = (float) (1000 * b + i);
                before = view.getNumPendingPoints();
                view.pushSamples (block.data(), c.blockSize);
            }

            // The block that brought 16 or more points handed them all over.
            EXPECT_LT (before, 16) << c.blockSize;
            EXPECT_EQ (view.getNumPendingPoints(), 0) << c.blockSize;
            const auto points = view.getHandOverBatch();
            ASSERT_GE (points.size(), 16) << c.blockSize;

            for (size_t k = 0; k < c.firstPoints.size(); ++k)
                EXPECT_EQ (points[(int) k], (float) (1000 * c.firstPoints[k].first + c.firstPoints[k].second))
                    << c.blockSize << " samples, point " << k;

            for (int k = 0; k < points.size(); ++k)
            {
                const int value = (int) points[k];
                EXPECT_EQ ((value / 1000) * c.blockSize + value % 1000, 128 * k) << c.blockSize << " samples, point " << k;
            }
        }
    }

    TEST_F (SignalViewTest, PendingPointsStopAt256AndAnUntakenBatchIsReplaced)
    {
        SignalView view;
        constexpr int longBlock = 300 * SignalView::decimationStep;
        prime (view, longBlock);

        std::vector<float> block ((size_t) longBlock);
        for (int i = 0; i < longBlock; ++i)
            block[(size_t) i] = (float) i;

        // 300 points fall in the block; the first 256 are kept and handed over together.
        view.pushSamples (block.data(), longBlock);
        auto points = view.getHandOverBatch();
        ASSERT_EQ (points.size(), 256);
        EXPECT_EQ (points.getFirst(), 0.0f);
        EXPECT_EQ (points.getLast(), 255.0f * 128.0f);

        // The timer has not taken them: the next batch replaces them.
        for (int i = 0; i < batchBlock; ++i)
            block[(size_t) i] = -(float) i;
        view.pushSamples (block.data(), batchBlock);
        points = view.getHandOverBatch();
        ASSERT_EQ (points.size(), 16);
        EXPECT_EQ (points.getFirst(), 0.0f);
        EXPECT_EQ (points.getLast(), -15.0f * 128.0f);

        view.timerCallback();
        EXPECT_EQ (view.getPointIndex(), 16);
        EXPECT_TRUE (view.getHandOverBatch().isEmpty());
    }

    TEST_F (SignalViewTest, ClearingFeedAddsNoPointAndAsksForARepaintAtOnce)
    {
        SignalView view;
        prime (view, 512);
        const std::vector<float> block (512, 0.5f);
        view.pushSamples (block.data(), 512); // four points, below the hand-over
        ASSERT_EQ (view.getNumPendingPoints(), 4);
        ASSERT_FALSE (view.isTimerRunning());

        // On the message thread the repaint timer restarts at 1 ms directly.
        view.pushSamples (nullptr, 0);
        EXPECT_EQ (view.getNumPendingPoints(), 4);
        EXPECT_TRUE (view.getHandOverBatch().isEmpty());
        EXPECT_TRUE (view.isTimerRunning());
        EXPECT_EQ (view.getTimerInterval(), 1);
        EXPECT_FALSE (view.isRepaintRequested());

        // On the audio thread it only asks; the owner's message-thread service starts the timer.
        view.stopTimer();
        std::thread audio ([&] { view.pushSamples (nullptr, 0); });
        audio.join();
        EXPECT_EQ (view.getNumPendingPoints(), 4);
        EXPECT_FALSE (view.isTimerRunning());
        EXPECT_TRUE (view.isRepaintRequested());

        view.startRequestedTimers();
        EXPECT_FALSE (view.isRepaintRequested());
        EXPECT_TRUE (view.isTimerRunning());
        EXPECT_EQ (view.getTimerInterval(), 1);

        // The repaint draws what was handed over (nothing) and stops its timer.
        view.timerCallback();
        EXPECT_FALSE (view.isTimerRunning());
        EXPECT_EQ (view.getPointIndex(), 0);

        // With capture off a feed changes nothing and asks for nothing.
        view.setCaptureEnabled (false);
        std::thread idle ([&] { view.pushSamples (nullptr, 0); view.pushSamples (block.data(), 512); });
        idle.join();
        EXPECT_EQ (view.getNumPendingPoints(), 4);
        EXPECT_FALSE (view.isRepaintRequested());
    }

    TEST_F (SignalViewTest, LayoutSetsThePlotInsetAndTheLineThickness)
    {
        struct Case
        {
            int height;
            float inset;
            float thickness;
        };
        const Case cases[] = {
            { 100, 10.0f, 2.8f },
            { 20, 2.0f, 1.0f }, // 0.56 raised to the lower bound
            { 160, 16.0f, 4.48f },
            { 161, 16.1f, 4.5f }, // 4.508 held at the upper bound from here on
            { 400, 40.0f, 4.5f },
            { 0, 0.0f, 1.0f },
        };

        for (const auto& c : cases)
        {
            SignalView view;
            view.setSize (300, c.height);
            const auto plot = view.getPlotArea();
            EXPECT_FLOAT_EQ (plot.getX(), c.inset) << c.height;
            EXPECT_FLOAT_EQ (plot.getY(), c.inset) << c.height;
            EXPECT_FLOAT_EQ (plot.getWidth(), 300.0f - 2.0f * c.inset) << c.height;
            EXPECT_FLOAT_EQ (plot.getHeight(), (float) c.height - 2.0f * c.inset) << c.height;
            EXPECT_FLOAT_EQ (view.getLineThickness(), c.thickness) << c.height;
        }

        // Wider than high insets never make the plot negative.
        SignalView narrow;
        narrow.setSize (10, 100);
        EXPECT_EQ (narrow.getPlotArea().getWidth(), 0.0f);
    }

    TEST_F (SignalViewTest, PointsMapOntoThePlotAndValuesOutsideStayOnItsEdges)
    {
        // Height 100, width 1044: plot (10, 10, 1024, 80), so a point's x is 10 + its index.
        struct Case
        {
            float value;
            float y;
        };
        const Case cases[] = {
            { 0.5f, 50.0f },
            { 1.0f, 10.0f },
            { 0.0f, 90.0f },
            { 0.25f, 70.0f },
            { 1.5f, 10.0f },
            { -0.5f, 90.0f },
            { 40.0f, 10.0f },
        };

        for (const auto& c : cases)
        {
            SignalView view;
            view.setSize (1044, 100);
            prime (view, batchBlock);
            feedBatches (view, 1, [&] (int) { return c.value; });

            // The sweep's first point (index 0, at 0 from the starting silence) lies at x = 10.
            EXPECT_EQ (view.getPointIndex(), 16);
            const auto drawn = traceBoundsFrom (view.getTrace(), 11.0f);
            EXPECT_FLOAT_EQ (drawn.getY(), c.y) << c.value;
            EXPECT_FLOAT_EQ (drawn.getBottom(), c.y) << c.value;
            EXPECT_FLOAT_EQ (drawn.getRight(), 26.0f) << c.value;
        }
    }

    TEST_F (SignalViewTest, ThePointThatWouldGetIndex1024StartsTheNextSweepAtTheLeftEdge)
    {
        SignalView view;
        view.setSize (1044, 100);
        prime (view, batchBlock);

        // 63 batches: points 1 to 1008 of the sweep, the last one at x = 10 + 1008.
        feedBatches (view, 63, [] (int k) { return 0.25f + 0.5f * (float) (k % 2); });
        EXPECT_EQ (view.getPointIndex(), 1008);
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getRight(), 1018.0f);
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getX(), 10.0f);

        // The next batch reaches 1023 with its 15th point; its 16th clears the trace, gets index 0
        // and starts the next sweep at the left edge of the plot.
        feedBatches (view, 1, [] (int) { return 0.5f; });
        EXPECT_EQ (view.getPointIndex(), 0);
        const auto bounds = view.getTrace().getBounds();
        EXPECT_FLOAT_EQ (bounds.getX(), 10.0f);
        EXPECT_FLOAT_EQ (bounds.getY(), 50.0f);
        EXPECT_EQ (bounds.getWidth(), 0.0f);
        EXPECT_EQ (bounds.getHeight(), 0.0f);

        // And the sweep goes on from there, joined to its first point.
        feedBatches (view, 1, [] (int) { return 0.5f; });
        EXPECT_EQ (view.getPointIndex(), 16);
        EXPECT_FALSE (view.getTrace().isEmpty()) << "lines, not a run of sub-path starts";
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getX(), 10.0f);
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getRight(), 26.0f);
    }

    TEST_F (SignalViewTest, TraceIsDrawnInItsColourFaintAtTheEndsOverTheBackground)
    {
        const juce::SharedResourcePointer<mbfx::gui::ColourScheme> sharedScheme;
        const auto& scheme = *sharedScheme;
        // Entry 4 (0xff1a1a19) brightened by 0.08: 255 - (255 - c) / 1.08, truncated.
        const juce::Colour background (0xff2a2a2a);

        struct Case
        {
            juce::Colour trace;
            juce::Colour centre;
        };
        const Case cases[] = {
            { scheme[15], juce::Colour (0xff78ced0) }, // 0xff00a3a7 brightened by 0.9
            { scheme[16], juce::Colour (0xfff191c1) }, // 0xffe62f8b brightened by 0.9
        };

        for (const auto& c : cases)
        {
            SignalView view;
            view.setSize (1044, 100);
            EXPECT_EQ (view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f).getPixelAt (522, 50).getARGB(),
                       background.getARGB())
                << "no trace before the first build";

            prime (view, batchBlock);
            view.setTraceColour (c.trace);
            EXPECT_EQ (view.getTraceColour(), c.trace);
            feedBatches (view, 63, [] (int) { return 0.5f; }); // a flat line at y = 50, x = 11 to 1018

            const auto image = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
            EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), background.getARGB());
            EXPECT_EQ (image.getPixelAt (522, 20).getARGB(), background.getARGB());
            expectNear (image.getPixelAt (522, 49), c.centre, 3, "middle of the trace");
            expectNear (image.getPixelAt (522, 50), c.centre, 3, "middle of the trace");
            // Near the left edge the gradient's alpha is about 11 of 255: the trace barely shows.
            expectNear (image.getPixelAt (12, 50), background, 8, "left end of the trace");
            EXPECT_EQ (image.getPixelAt (1030, 50).getARGB(), background.getARGB()) << "beyond the last point";
        }
    }

    TEST_F (SignalViewTest, AnLfoLikeSignalGivesAMovingTrace)
    {
        SignalView view;
        view.setSize (300, 100);
        prime (view, batchBlock);

        // A slow sine between 0.1 and 0.9, as LFO 1 renders it: 40 points per cycle.
        auto lfo = [] (int k) { return 0.5f + 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * k / 40.0); };

        feedBatches (view, 20, lfo);
        const auto first = tracePixels (view);
        feedBatches (view, 5, lfo, 20 * pointsPerBatch);
        const auto second = tracePixels (view);

        EXPECT_GT (first.size(), 100u);
        EXPECT_GT (second.size(), first.size()) << "the sweep has grown to the right";
        EXPECT_NE (first, second);
    }

    // The audio thread's feeds, hand-overs and clearing feeds swap lists that hold room for every
    // point, and ask for the repaint instead of starting the timer: nothing allocates.
    TEST_F (SignalViewTest, FeedingOnTheAudioThreadAllocatesNothing)
    {
        SignalView view;
        prime (view, 441);

        std::vector<float> block (441);
        long allocations = -1;
        std::thread audio ([&] {
            allocations = testing_support::countAllocations ([&] {
                for (int b = 0; b < 400; ++b)
                {
                    for (int i = 0; i < 441; ++i)
                        block[(size_t) i] = (float) std::sin (0.001 * (b * 441 + i));
                    view.pushSamples (block.data(), b % 3 == 0 ? 64 : 441);
                    if (b % 50 == 49)
                        view.pushSamples (nullptr, 0);
                }
            });
        });
        audio.join();

        EXPECT_EQ (allocations, 0);
        EXPECT_TRUE (view.isRepaintRequested());

        // Batches taken between feeds keep their storage in the rotation too.
        view.startRequestedTimers();
        view.timerCallback();
        audio = std::thread ([&] {
            allocations = testing_support::countAllocations ([&] {
                for (int b = 0; b < 200; ++b)
                    view.pushSamples (block.data(), 441);
            });
        });
        audio.join();
        EXPECT_EQ (allocations, 0);
    }

    // The audio thread feeds, "Mod Disp Thread" digests and the message thread lays out, recolours
    // and repaints, all at once. Run under ThreadSanitizer, this finds any state the threads share
    // outside the view lock and the atomics.
    TEST_F (SignalViewTest, FeedDigestLayoutAndRepaintShareOnlyTheLockAndAtomics)
    {
        SignalView view;
        view.prepare (256);
        view.setCaptureEnabled (true);

        std::atomic<bool> done { false };
        std::thread audio ([&] {
            std::vector<float> block (256);
            for (int b = 0; ! done.load(); ++b)
            {
                for (int i = 0; i < 256; ++i)
                    block[(size_t) i] = (float) ((b * 256 + i) % 1000) / 1000.0f;
                view.pushSamples (b % 20 == 19 ? nullptr : block.data(), b % 20 == 19 ? 0 : 256);
            }
        });
        std::thread digest ([&] {
            while (! done.load())
                view.useTimeSlice();
        });

        const juce::SharedResourcePointer<mbfx::gui::ColourScheme> sharedScheme;
        const auto& scheme = *sharedScheme;
        juce::Image canvas (juce::Image::ARGB, 200, 80, true);
        for (int round = 0; round < 300; ++round)
        {
            view.setSize (200, 40 + round % 40);
            view.setTraceColour (scheme[round % 2 == 0 ? 15 : 16]);
            view.startRequestedTimers();
            view.timerCallback();
            juce::Graphics g (canvas);
            view.paintEntireComponent (g, false);
            if (round % 100 == 50)
                view.setCaptureEnabled (false);
            else if (round % 100 == 60)
                view.setCaptureEnabled (true);
        }

        done = true;
        audio.join();
        digest.join();
        EXPECT_GE (view.getPointIndex(), 0);
        EXPECT_LT (view.getPointIndex(), SignalView::pointsPerSweep);
    }

} // namespace signal_view_test
