#include "NativeVst2Host.h"
#include "ProcessWatch.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "TestHelpers.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Editors a host has built but does not show: Carla makes every VST3 instance's view (and so the
// plug-in's editor) when it loads the plug-in, and hides a VST2 editor by unmapping its window
// without closing the editor. Such editors run no meter or display thread; the threads come
// when the editor is on screen and go when its window is hidden. Threads are counted by name.
namespace editor_on_screen
{
    using namespace host::native;
    using host::HostWindow;

    constexpr double kOnScreenSampleRate = 44100.0;
    constexpr int kOnScreenBlockSize = 512;

    struct ThreadCount
    {
        int meter = 0, display = 0;
        bool operator== (const ThreadCount& other) const { return meter == other.meter && display == other.display; }
    };

    ThreadCount editorThreads() { return { testing_support::countThreadsNamed ("Meter Thread"), testing_support::countThreadsNamed ("Mod Disp Thread") }; }

    // The threads of n editors on screen: four meter pairs and one signal display each.
    ThreadCount onScreen (int n) { return { 4 * n, n }; }

    std::string describe (const ThreadCount& c)
    {
        return std::to_string (c.meter) + " meter threads, " + std::to_string (c.display) + " display threads";
    }

    // Turns of the host's loop before a test gives up waiting: a new thread names itself once
    // it runs, a stopped one leaves the list once it has ended, and a hidden window is noticed
    // by the editor's next look at it.
    constexpr int kMaxTurnsOnScreen = 10000;

    bool turnUntil (const ThreadCount& wanted, const std::function<void()>& turn)
    {
        for (int i = 0; i < kMaxTurnsOnScreen && ! (editorThreads() == wanted); ++i)
            turn();
        return editorThreads() == wanted;
    }

    // Turns the loop for a while with audio running and reports whether the count ever went
    // beyond `most` (threads of editors that are not on screen would show up here).
    bool staysWithin (const ThreadCount& most, const std::function<void()>& turn)
    {
        for (int i = 0; i < 200; ++i)
        {
            turn();
            const auto c = editorThreads();
            if (c.meter > most.meter || c.display > most.display)
                return false;
        }
        return true;
    }

    class EditorOnScreenHost : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! display.isOpen())
                GTEST_SKIP() << "no X display";
            display.create (320, 200, 0x202020); // the host's own main window
        }

        HostWindow display;
        std::vector<float> left = std::vector<float> (kOnScreenBlockSize, 0.25f), right = std::vector<float> (kOnScreenBlockSize, 0.25f);
    };

    // Carla's order: three instances, each with its view made at load; none runs a thread until its
    // view is attached; the attached one runs its own while the others stay without; hiding the
    // host's window stops them, showing it starts them again, and detaching ends them.
    TEST_F (EditorOnScreenHost, Vst3ViewsMadeAtLoadRunNoThreadsUntilAttachedAndShown)
    {
        RunLoop runLoop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());

        constexpr int numInstances = 3;
        std::vector<std::unique_ptr<Vst3Instance>> instances;
        std::vector<std::unique_ptr<Vst3EditorWindow>> editors;
        for (int i = 0; i < numInstances; ++i)
        {
            instances.push_back (std::make_unique<Vst3Instance> (module));
            ASSERT_TRUE (instances.back()->isValid());
            ASSERT_TRUE (instances.back()->startProcessing (kOnScreenSampleRate, kOnScreenBlockSize));
            editors.push_back (std::make_unique<Vst3EditorWindow> (*instances.back(), runLoop));
            ASSERT_TRUE (editors.back()->createView()) << "instance " << i;
        }

        auto& shown = *editors[1];
        const auto turn = [&] {
            for (auto& instance : instances)
                instance->process (left.data(), right.data(), kOnScreenBlockSize);
            runLoop.runOnce (1, shown.isOpen() ? &shown.getWindow() : nullptr);
        };
        EXPECT_TRUE (turnUntil (onScreen (0), turn)) << "views made, none attached: " << describe (editorThreads());

        ASSERT_TRUE (shown.attach());
        EXPECT_TRUE (turnUntil (onScreen (1), turn)) << "one attached: " << describe (editorThreads());
        EXPECT_TRUE (staysWithin (onScreen (1), turn)) << "the views not attached run threads too";

        shown.getWindow().setMapped (false);
        EXPECT_TRUE (turnUntil (onScreen (0), turn)) << "its window hidden: " << describe (editorThreads());
        shown.getWindow().setMapped (true);
        EXPECT_TRUE (turnUntil (onScreen (1), turn)) << "its window shown again: " << describe (editorThreads());

        shown.detach();
        EXPECT_TRUE (turnUntil (onScreen (0), turn)) << "detached: " << describe (editorThreads());

        // Attached again, as a host reopens the editor on the view it kept.
        ASSERT_TRUE (shown.attach());
        EXPECT_TRUE (turnUntil (onScreen (1), turn)) << "attached again: " << describe (editorThreads());

        for (auto& editor : editors)
            editor->close();
        for (auto& instance : instances)
            instance->stopProcessing();
        EXPECT_TRUE (turnUntil (onScreen (0), [&] { runLoop.runOnce (1); })) << "closed: " << describe (editorThreads());
        editors.clear();
        instances.clear();
        EXPECT_EQ (editorThreads(), onScreen (0));
    }

    // Carla's VST2 "hide": the host unmaps the editor's window and never sends effEditClose. Two open
    // editors; each one's threads follow its own window.
    TEST_F (EditorOnScreenHost, Vst2EditorsHiddenWithoutClosingRunNoThreads)
    {
        Vst2Instance a (host::pluginPath (host::Kind::vst2).toStdString());
        Vst2Instance b (host::pluginPath (host::Kind::vst2).toStdString());
        ASSERT_TRUE (a.isValid() && b.isValid());
        ASSERT_TRUE (a.startProcessing (kOnScreenSampleRate, kOnScreenBlockSize));
        ASSERT_TRUE (b.startProcessing (kOnScreenSampleRate, kOnScreenBlockSize));
        const auto turn = [&] {
            for (auto* instance : { &a, &b })
            {
                instance->process (left.data(), right.data(), kOnScreenBlockSize);
                instance->idle();
            }
        };

        ASSERT_TRUE (a.openEditor());
        ASSERT_TRUE (b.openEditor());
        EXPECT_TRUE (turnUntil (onScreen (2), turn)) << "both open: " << describe (editorThreads());

        struct Step
        {
            const char* what;
            Vst2Instance& instance;
            bool mapped;
            int editorsOnScreen;
        };
        const Step steps[] = {
            { "A hidden", a, false, 1 },
            { "B hidden", b, false, 0 },
            { "A shown", a, true, 1 },
            { "B shown", b, true, 2 },
        };
        for (const auto& step : steps)
        {
            step.instance.getWindow().setMapped (step.mapped);
            EXPECT_TRUE (turnUntil (onScreen (step.editorsOnScreen), turn)) << step.what << ": " << describe (editorThreads());
        }

        // Hidden and then closed, as the host removes the plug-in.
        a.getWindow().setMapped (false);
        a.closeEditor();
        b.closeEditor();
        EXPECT_TRUE (turnUntil (onScreen (0), turn)) << "closed: " << describe (editorThreads());
        a.stopProcessing();
        b.stopProcessing();
    }

} // namespace editor_on_screen
