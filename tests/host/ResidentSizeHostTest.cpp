#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// The memory a host's process holds while it keeps an editor open, resizes it and sets the
// plug-in's parameters from a thread of its own, as a session with automation does for hours.
// Decided by counts of work, not by time: the resident size after a number of rounds against
// that after four times as many.
namespace resident_size
{
    using namespace Steinberg;
    using namespace host::native;
    using host::HostWindow;

    // This process's resident size (VmRSS), in KB; 0 where it cannot be read.
    long residentKb()
    {
        long kb = 0;
        if (FILE* status = std::fopen ("/proc/self/status", "r"))
        {
            char line[256];
            while (std::fgets (line, sizeof line, status) != nullptr)
                if (std::strncmp (line, "VmRSS:", 6) == 0)
                    kb = std::atol (line + 6);
            std::fclose (status);
        }
        return kb;
    }

    // Sweeps of every parameter, each asked for by the UI thread and made on the host's
    // parameter thread; the UI thread serves the loop until the sweep is done.
    class ParameterThread
    {
    public:
        ParameterThread (Vst::IEditController& c, std::vector<Vst::ParamID> p) : controller (c), ids (std::move (p))
        {
            thread = std::thread ([this] { run(); });
        }

        ~ParameterThread()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                stop = true;
            }
            wake.notify_all();
            thread.join();
        }

        void ask()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++asked;
            }
            wake.notify_all();
        }

        bool isDone() const { return done.load() == askedCount(); }

    private:
        int askedCount() const
        {
            const std::lock_guard<std::mutex> guard (lock);
            return asked;
        }

        void run()
        {
            for (int sweep = 0;; ++sweep)
            {
                {
                    std::unique_lock<std::mutex> guard (lock);
                    wake.wait (guard, [this, sweep] { return stop || asked > sweep; });
                    if (stop)
                        return;
                }
                // Every value differs from the sweep before.
                for (size_t i = 0; i < ids.size(); ++i)
                    controller.setParamNormalized (ids[i], (double) ((sweep * 7 + (int) i * 3) % 11) / 10.0);
                ++done;
            }
        }

        Vst::IEditController& controller;
        const std::vector<Vst::ParamID> ids;
        mutable std::mutex lock;
        std::condition_variable wake;
        int asked = 0;
        bool stop = false;
        std::atomic<int> done { 0 };
        std::thread thread;
    };

    // The rounds after which the resident size is read: the first reading once the editor has
    // painted both its sizes many times over and the undo history has reached its limit, the
    // last four times as many rounds on. Each round sets every parameter to a new value, which
    // the undo history records; while one undo step could grow without end, the 3N rounds
    // between the readings added several MB (each round's values, a little over 80 bytes each,
    // once the tree's timer had taken them; it takes them up to 50 times a second).
    constexpr int kFirstReading = 150;
    constexpr int kRounds = 4 * kFirstReading;
    constexpr long kMostGrowthKb = 1536;

    // The host window's own background, which shows where the editor has not yet painted.
    constexpr std::uint32_t kHostBackground = 0xff00ff;

    TEST (ResidentSizeVst3, StopsGrowingWhileTheEditorIsResizedAndParametersChange)
    {
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard ("resident size", 10 * testing_support::kHungTestMs);

        RunLoop runLoop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        auto& controller = *instance.getController();
        std::vector<Vst::ParamID> ids;
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            constexpr auto notSet = Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kIsReadOnly;
            if (controller.getParameterInfo (i, info) == kResultOk && (info.flags & notSet) == 0)
                ids.push_back (info.id);
        }
        ASSERT_GE (ids.size(), 155u);

        Vst3EditorWindow editor (instance, runLoop);
        ASSERT_TRUE (editor.open());
        auto& window = editor.getWindow();
        ParameterThread parameters (controller, ids);

        // Each round: a sweep of every parameter on the parameter thread, while the UI thread
        // shrinks the editor and makes it larger again (one of two sizes, in turn) and serves
        // the loop until the sweep is done and the editor has painted its new corner.
        static constexpr int widths[] = { 1150, 1495 };
        long firstKb = 0, middleKb = 0, lastKb = 0;
        for (int round = 1; round <= kRounds; ++round)
        {
            parameters.ask();
            editor.hostSetSize (805, 259);
            const int width = widths[round % (int) std::size (widths)];
            editor.hostSetSize (width, width * 370 / 1150);
            const auto size = editor.viewSize();
            const int w = size.getWidth(), h = size.getHeight();
            ASSERT_TRUE (runLoop.runUntil ([&] { return parameters.isDone() && window.childSize() == std::make_pair (w, h)
                                                        && window.pixelAt (w - 2, h - 2) != kHostBackground; },
                                           &window))
                << "round " << round << ": the sweep or the paint at " << w << " x " << h << " never ended";
            if (round == kFirstReading)
                firstKb = residentKb();
            else if (round == kRounds / 2)
                middleKb = residentKb();
        }
        lastKb = residentKb();
        editor.close();

        // The readings, for a benchmark's record (--gtest_output=xml).
        RecordProperty ("residentKb", std::to_string (firstKb) + " " + std::to_string (middleKb) + " " + std::to_string (lastKb));
        ASSERT_GT (firstKb, 0) << "/proc/self/status gave no resident size";
        EXPECT_LE (lastKb - firstKb, kMostGrowthKb) << "resident size after " << kFirstReading << ", " << kRounds / 2 << " and " << kRounds
                                                    << " rounds: " << firstKb << ", " << middleKb << ", " << lastKb << " KB";
    }
} // namespace resident_size
