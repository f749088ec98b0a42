#include "GuiTestSupport.h"
#include "TestHelpers.h"

#include "gui/panels/modulation/ModulationDisplayPanel.h"

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace modulation_display_test
{
    using mbfx::gui::ModulationDisplayPanel;
    using mbfx::gui::SignalView;

    // The threads of this process that carry the display thread's name, as the system lists them.
    int countDisplayThreads()
    {
        int count = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
            std::string name;
            if (std::getline (comm, name) && name == "Mod Disp Thread")
                ++count;
        }
        return count;
    }

    // Waits, without a clock, until the condition holds; a fault shows as a test that never ends.
    template<typename Condition>
    void waitFor (Condition condition)
    {
        while (! condition())
            std::this_thread::yield();
    }

    // Feeds one block that hands 16 points of value v over and draws them, as the audio thread
    // and the repaint timer do.
    void feedBatch (SignalView& view, float v)
    {
        const std::vector<float> block (2048, v);
        view.pushSamples (block.data(), 2048);
        view.timerCallback();
    }

    class ModulationDisplayPanelTest : public testing_support::GuiTest
    {
    protected:
        // The panel as a window on screen, where its thread and capture run.
        static void show (ModulationDisplayPanel& panel)
        {
            panel.setSize (300, 60);
            testing_support::showOnDesktop (panel);
            ASSERT_TRUE (testing_support::pumpUntil ([&] { return panel.isRunning(); }));
        }
    };


    TEST_F (ModulationDisplayPanelTest, FramesTheViewInsideTwoRoundedAreas)
    {
        struct Case
        {
            int w, h;
            juce::Rectangle<float> outer, inner;
            juce::Rectangle<int> view;
        };
        const Case cases[] = {
            // Inset max (1, 298 x 0.012 = 3.576); the view's rectangle taken to the nearest integers.
            { 300, 120, { 1, 1, 298, 118 }, { 4.576f, 4.576f, 290.848f, 110.848f }, { 6, 6, 289, 109 } },
            // 0.012 x 48 is below 1: the inset is 1.
            { 50, 20, { 1, 1, 48, 18 }, { 2, 2, 46, 16 }, { 3, 3, 44, 14 } },
            // Nothing left: every area keeps its place with zero size.
            { 0, 0, { 1, 1, 0, 0 }, { 2, 2, 0, 0 }, { 3, 3, 0, 0 } },
        };

        for (const auto& c : cases)
        {
            SignalView view;
            ModulationDisplayPanel panel (view);
            panel.setSize (10, 10);
            panel.setSize (c.w, c.h);

            const auto& layout = panel.getLayout();
            for (auto [actual, expected] : { std::pair { layout.outer, c.outer }, std::pair { layout.inner, c.inner } })
            {
                EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f) << c.w;
                EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f) << c.w;
                EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f) << c.w;
                EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f) << c.w;
            }
            EXPECT_EQ (view.getBounds(), c.view) << c.w;
        }
    }

    TEST_F (ModulationDisplayPanelTest, PaintsFrameAroundTheView)
    {
        SignalView view;
        ModulationDisplayPanel panel (view);
        panel.setSize (300, 120);
        EXPECT_TRUE (panel.isOpaque());
        EXPECT_TRUE (view.isOpaque()) << "made opaque by the panel, on the message thread";

        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (0, 60).getARGB(), 0xff4b4b48u) << "colour scheme entry 1 around everything";
        EXPECT_EQ (image.getPixelAt (299, 0).getARGB(), 0xff4b4b48u);
        EXPECT_EQ (image.getPixelAt (2, 60).getARGB(), 0xff1a1a19u) << "the outer area in entry 4";
        EXPECT_EQ (image.getPixelAt (150, 2).getARGB(), 0xff1a1a19u);
        EXPECT_EQ (image.getPixelAt (150, 60).getARGB(), 0xff2a2a2au) << "the view's background, entry 4 brightened by 0.08";
    }

    TEST_F (ModulationDisplayPanelTest, CaptureRunsFromThePanelsTimerUntilThePanelGoes)
    {
        if (! testing_support::hasDisplay())
            GTEST_SKIP() << "the capture runs while the panel is on screen";

        SignalView view;
        view.timerCallback(); // the processor's view has drawn its first points long before
        view.prepare (2048);

        {
            ModulationDisplayPanel panel (view);
            EXPECT_FALSE (panel.isTimerRunning()) << "off screen";
            ASSERT_NO_FATAL_FAILURE (show (panel));
            waitFor ([&] { return ! view.hasNewData(); }); // the thread's one digest
            EXPECT_EQ (view.getParentComponent(), &panel);
            EXPECT_TRUE (view.isVisible());
            EXPECT_FALSE (view.isCaptureEnabled());
            EXPECT_TRUE (panel.isTimerRunning());
            EXPECT_EQ (panel.getTimerInterval(), 500);

            // Until the timer fires, the engine's feed finds capture off and the view keeps nothing.
            feedBatch (view, 0.5f);
            EXPECT_EQ (view.getNumPendingPoints(), 0);

            panel.timerCallback();
            EXPECT_TRUE (view.isCaptureEnabled());
            EXPECT_FALSE (panel.isTimerRunning()) << "once";

            const std::vector<float> block (512, 0.5f);
            view.pushSamples (block.data(), 512);
            EXPECT_EQ (view.getNumPendingPoints(), 4);
        }

        EXPECT_FALSE (view.isCaptureEnabled());
        EXPECT_FALSE (view.hasNewData());
        EXPECT_EQ (view.getParentComponent(), nullptr) << "the view stays with its owner";
    }

    TEST_F (ModulationDisplayPanelTest, DisplayThreadLivesWithThePanelAndDigestsTheViewOnce)
    {
        if (! testing_support::hasDisplay())
            GTEST_SKIP() << "the thread runs while the panel is on screen";

        SignalView view;
        view.timerCallback();
        ASSERT_TRUE (view.hasNewData());

        {
            ModulationDisplayPanel panel (view);
            auto& thread = panel.getThread();
            EXPECT_FALSE (thread.isThreadRunning()) << "off screen";
            ASSERT_NO_FATAL_FAILURE (show (panel));
            EXPECT_EQ (thread.getThreadName(), "Mod Disp Thread");
            EXPECT_TRUE (thread.isThreadRunning());
            ASSERT_EQ (thread.getNumClients(), 2) << "the gate and the view";

            // The second client reaches the view: its first call hands the other half of the
            // starting silence over; off the message thread, the view asks for its repaint
            // instead of starting the timer.
            waitFor ([&] { return ! view.hasNewData(); });
            EXPECT_EQ (view.getHandOverBatch().size(), 512);
            EXPECT_TRUE (view.isRepaintRequested());
            view.startRequestedTimers();
            EXPECT_EQ (view.getTimerInterval(), 1);
            view.timerCallback();
            EXPECT_EQ (view.getPointIndex(), 0);

            waitFor ([] { return countDisplayThreads() == 1; });
        }

        waitFor ([] { return countDisplayThreads() == 0; });

        // A second panel starts a thread of its own, which finds nothing left to digest.
        ModulationDisplayPanel again (view);
        ASSERT_NO_FATAL_FAILURE (show (again));
        EXPECT_TRUE (again.getThread().isThreadRunning());
        waitFor ([] { return countDisplayThreads() == 1; });
        EXPECT_TRUE (view.getHandOverBatch().isEmpty());
    }

    TEST_F (ModulationDisplayPanelTest, ClosingAndReopeningKeepsTheTrace)
    {
        if (! testing_support::hasDisplay())
            GTEST_SKIP() << "the capture runs while the panel is on screen";

        SignalView view;
        view.timerCallback();
        view.prepare (2048);

        auto panel = std::make_unique<ModulationDisplayPanel> (view);
        ASSERT_NO_FATAL_FAILURE (show (*panel));
        view.setSize (1044, 100); // plot (10, 10, 1024, 80): a point's x is 10 + its index
        waitFor ([&] { return ! view.hasNewData(); });
        view.startRequestedTimers();
        view.timerCallback();
        panel->timerCallback();
        for (int b = 0; b < 10; ++b)
            feedBatch (view, 0.25f);
        ASSERT_EQ (view.getPointIndex(), 160);
        const auto traceBefore = view.getTrace();

        // Closed: the feed stops reaching the view, the trace stays as it was.
        panel.reset();
        feedBatch (view, 0.75f);
        EXPECT_EQ (view.getPointIndex(), 160);

        // Reopened: capture waits for the new panel's timer, then the sweep goes on from point 160.
        panel = std::make_unique<ModulationDisplayPanel> (view);
        ASSERT_NO_FATAL_FAILURE (show (*panel));
        view.setSize (1044, 100);
        EXPECT_FALSE (view.isCaptureEnabled());
        EXPECT_EQ (view.getPointIndex(), 160);
        EXPECT_EQ (view.getTrace(), traceBefore);

        panel->timerCallback();
        feedBatch (view, 0.75f);
        EXPECT_EQ (view.getPointIndex(), 176);
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getRight(), 10.0f + 176.0f);
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getY(), 30.0f) << "the new points at 0.75";
        EXPECT_FLOAT_EQ (view.getTrace().getBounds().getBottom(), 90.0f) << "the old ones at 0.25 and the start";
    }

} // namespace modulation_display_test
