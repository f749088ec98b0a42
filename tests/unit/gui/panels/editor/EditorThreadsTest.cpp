// The editor opened, used and closed on the message thread while a host's audio thread runs
// blocks and another host thread loads states and moves parameters, as a DAW does. Run under
// ThreadSanitizer by scripts/test.sh; here it checks what closing leaves behind.

#include "EditorTestSupport.h"
#include "ProcessWatch.h"

#include "gui/toolkit/BaseLook.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
    // Runs work() over and over on a thread of its own until stopped.
    class RepeatingThread
    {
    public:
        explicit RepeatingThread (std::function<void()> w) : work (std::move (w))
        {
            thread = std::thread ([this] {
                while (running.load())
                {
                    work();
                    ++rounds;
                }
                finished.store (true);
            });
        }

        ~RepeatingThread() { join(); }

        // Stops the thread; the message thread keeps dispatching until it has ended, since a
        // state load waits for the message thread.
        void stopWhilePumping()
        {
            running.store (false);
            testing_support::pumpUntil ([this] { return finished.load(); });
            join();
        }

        std::atomic<int> rounds { 0 };

    private:
        void join()
        {
            running.store (false);
            if (thread.joinable())
                thread.join();
        }

        std::function<void()> work;
        std::atomic<bool> running { true }, finished { false };
        std::thread thread;
    };

    // Every component of type T under root, at any depth.
    template<typename T>
    std::vector<T*> componentsUnder (juce::Component& root)
    {
        std::vector<T*> found;
        for (auto* child : root.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
                found.push_back (t);
            const auto below = componentsUnder<T> (*child);
            found.insert (found.end(), below.begin(), below.end());
        }
        return found;
    }

    // Not the GUI fixture: that installs a base look of its own as the default, and the test
    // checks that closing the editor takes the editor's away.
    class EditorThreadsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (testing_support::hasDisplay())
                testing_support::ignoreXErrors();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        void TearDown() override
        {
            editor.reset();
            processor.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }

        // Opens the editor on screen where there is a display (its meter threads run only there).
        void openEditor()
        {
            editor.reset (dynamic_cast<mbfx::gui::PluginEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            if (testing_support::hasDisplay())
                testing_support::showOnDesktop (*editor);
        }

        static int meterThreadsWhileOpen() { return testing_support::hasDisplay() ? 4 : 0; }

        const juce::ScopedJuceInitialiser_GUI gui;
        const testing_support::ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor;
        std::unique_ptr<mbfx::gui::PluginEditor> editor;

        // Waits, dispatching messages, until the other threads have done some more rounds.
        void letThreadsRun (RepeatingThread& audio, RepeatingThread& host)
        {
            const int a = audio.rounds.load() + 8, h = host.rounds.load() + 2;
            ASSERT_TRUE (testing_support::pumpUntil ([&] { return audio.rounds.load() >= a && host.rounds.load() >= h; }));
        }
    };
}

TEST_F (EditorThreadsTest, OpenUseAndCloseWhileAudioAndHostLoadsRun)
{
    processor = testing_support::makePrepared();

    // Two states the host thread loads in turn: different unit types, band settings and names.
    juce::MemoryBlock chunks[2];
    const std::function<void (mbfx::shell::PluginProcessor&)> edits[2] = {
        [] (mbfx::shell::PluginProcessor& p) {
            testing_support::setParam (p, "low_unit1_fxtype", 1.0f);
            testing_support::setParam (p, "mid_bandctrl_pan", 0.2f);
            p.setPresetName ("first");
        },
        [] (mbfx::shell::PluginProcessor& p) {
            testing_support::setParam (p, "low_unit1_fxtype", 19.0f);
            testing_support::setParam (p, "high_bandctrl_mute", 1.0f);
            testing_support::setParam (p, "master_bandctrl_out", 0.7f);
            p.setPresetName ("second");
        },
    };
    for (int i = 0; i < 2; ++i)
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (testing_support::stateTextAfter (edits[i])), chunks[i]);

    auto& proc = *processor;
    const int automated = proc.parameterIds.indexOf ("low_bandctrl_pan");
    ASSERT_GE (automated, 0);
    std::atomic<int> loads { 0 };
    RepeatingThread audio ([&proc] {
        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                block.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i));
        testing_support::processStereo (proc, block);
    });
    RepeatingThread host ([&proc, &chunks, &loads, automated] {
        const auto& chunk = chunks[loads++ % 2];
        proc.setStateInformation (chunk.getData(), (int) chunk.getSize());
        // Automation from the host's thread between loads.
        if (auto* parameter = proc.getParameters()[automated])
            parameter->setValueNotifyingHost ((float) (loads.load() % 3) / 2.0f);
    });

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_NO_FATAL_FAILURE (openEditor());
        ASSERT_NO_FATAL_FAILURE (letThreadsRun (audio, host));
        EXPECT_TRUE (testing_support::pumpUntil ([] { return testing_support::countThreadsNamed ("Meter Thread") == meterThreadsWhileOpen(); }))
            << "round " << round << ": " << testing_support::countThreadsNamed ("Meter Thread") << " meter threads";

        // Use it: band and master controls, a unit type chosen by the user, undo and redo, a
        // pasted state through the deferred load, and paints of the whole editor.
        auto& main = *editor->getMainPanel();
        auto* lowUnit = main.getBandPanel (0)->getUnitList()->getUnitPanel (0);
        lowUnit->setLoadingFlag (false);
        lowUnit->getTypeSelector().setSelectedItemIndex (10 + round, juce::sendNotificationSync);

        for (auto* knob : componentsUnder<juce::Slider> (*main.getBandPanel (1)))
            knob->setValue (0.25 + 0.1 * round, juce::sendNotificationSync);
        for (auto* button : componentsUnder<juce::Button> (main.getMasterPanel()))
            if (button->getClickingTogglesState())
                button->triggerClick();
        editor->getProcessorServices().getUndoManager().undo();
        editor->getProcessorServices().getUndoManager().redo();
        (void) editor->createComponentSnapshot (editor->getLocalBounds());

        editor->requestPastedTextLoad (testing_support::stateTextAfter (edits[round % 2]));
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! editor->isLoadBusy(); })) << "round " << round;
        ASSERT_NO_FATAL_FAILURE (letThreadsRun (audio, host));
        (void) editor->createComponentSnapshot (editor->getLocalBounds());

        // Closing leaves no meter thread and no default look of the editor's behind.
        editor.reset();
        ASSERT_NO_FATAL_FAILURE (letThreadsRun (audio, host));
        EXPECT_TRUE (testing_support::pumpUntil ([] { return testing_support::countThreadsNamed ("Meter Thread") == 0; })) << "round " << round;
        EXPECT_EQ (dynamic_cast<mbfx::gui::BaseLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
            << "round " << round;
    }

    host.stopWhilePumping();
    audio.stopWhilePumping();
    EXPECT_GT (loads.load(), 6);
}
