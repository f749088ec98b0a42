#include "NativeVst2Host.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "TestHelpers.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

// The editor as a DAW that is not built on JUCE shows it (Ardour, Carla): embedded in a plain X
// window of the host, on a display without a window manager (a bare virtual display, as in CI),
// with no X error handler of the host's own, so that an X error from the plug-in ends the test.
namespace
{
    using namespace host::native;
    using host::HostWindow;

    // Colour-scheme entry 0, the editor's and the main panel's background, which shows at
    // (575, 1) in the main panel's top margin, where no child panel lies.
    constexpr std::uint32_t kEditorBackground = 0x262624;

    // The host window's own fill, which the editor covers once it has painted.
    constexpr std::uint32_t kHostBackground = 0xff00ff;

    juce::File snapshotFolder() { return juce::File (VO_SNAPSHOT_DIR).getChildFile ("host"); }

    // Writes what the host window shows as a PNG; returns the image read back from the file.
    juce::Image writeWindowPng (HostWindow& window, const juce::String& fileName)
    {
        int width = 0, height = 0;
        const auto pixels = window.capture (width, height);
        if (pixels.empty())
            return {};

        juce::Image image (juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * width + x)])));

        const auto file = snapshotFolder().getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
                return {};
        }
        return juce::ImageFileFormat::loadFrom (file);
    }

    // A teardown that hangs cannot be interrupted from the test: this ends the process instead,
    // long after any real run would have finished.
    class HangGuard
    {
    public:
        explicit HangGuard (std::string scenarioName) : scenario (std::move (scenarioName))
        {
            watcher = std::thread ([this]
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (! finished.wait_for (lock, std::chrono::milliseconds (testing_support::kHungTestMs), [this] { return done; }))
                {
                    std::fprintf (stderr, "hung: %s\n", scenario.c_str());
                    std::abort();
                }
            });
        }

        ~HangGuard()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }
            finished.notify_all();
            watcher.join();
        }

    private:
        std::string scenario;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread watcher;
    };

    // A DAW's main window exists before it loads any plug-in.
    class NativeEditorHost : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! mainWindow.isOpen())
                GTEST_SKIP() << "no X display";
            mainWindow.create (320, 200, 0x202020);
        }

        HostWindow mainWindow;
    };
}

TEST_F (NativeEditorHost, Vst3EditorOpensAtItsBaseSizeAndPaints)
{
    RunLoop runLoop;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());
    Vst3Instance instance (module);
    ASSERT_TRUE (instance.isValid());

    Vst3EditorWindow editor (instance, runLoop);
    ASSERT_TRUE (editor.open());

    const auto size = editor.viewSize();
    EXPECT_EQ (size.getWidth(), 1150);
    EXPECT_EQ (size.getHeight(), 370);

    auto& window = editor.getWindow();
    ASSERT_TRUE (runLoop.runUntil ([&]
    {
        return window.childSize() == std::make_pair (1150, 370) && window.pixelAt (575, 1) == kEditorBackground;
    }, &window)) << "the editor never painted its window";

    const auto png = writeWindowPng (window, "vst3-editor.png");
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getWidth(), 1150);
    EXPECT_EQ (png.getHeight(), 370);
    EXPECT_EQ (png.getPixelAt (575, 1).getARGB(), 0xff000000u | kEditorBackground);

    editor.close();
    EXPECT_EQ (runLoop.numEventHandlers(), 0u) << "a closed editor leaves nothing in the host's run loop";
}

TEST_F (NativeEditorHost, Vst2EditorOpensAtItsBaseSizeAndPaints)
{
    Vst2Instance instance (host::pluginPath (host::Kind::vst2).toStdString());
    ASSERT_TRUE (instance.isValid());

    EXPECT_EQ (instance.editorSize(), std::make_pair (1150, 370));
    ASSERT_TRUE (instance.openEditor());

    auto& window = instance.getWindow();
    ASSERT_TRUE (instance.idleUntil ([&]
    {
        return window.childSize() == std::make_pair (1150, 370) && window.pixelAt (575, 1) == kEditorBackground;
    })) << "the editor never painted its window";
    EXPECT_EQ (instance.editorSize(), std::make_pair (1150, 370));

    const auto png = writeWindowPng (window, "vst2-editor.png");
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getWidth(), 1150);
    EXPECT_EQ (png.getHeight(), 370);

    instance.closeEditor();
}

// Two instances; editors opened and closed one after the other in the given order; then the
// host removes both plug-ins. Whatever the order, the host must get through.
namespace
{
    struct TwoInstanceCase
    {
        const char* name;
        std::vector<int> editorOrder;
        RemovalOrder removal;
        bool viewsOutliveThePlugIns;   // detached at close, released only after both are removed
    };

    class TwoVst3Instances : public NativeEditorHost,
                             public ::testing::WithParamInterface<TwoInstanceCase>
    {
    };

    const TwoInstanceCase twoInstanceCases[] = {
        { "FirstEditorOnly", { 0 }, RemovalOrder::controllerFirst, false },
        { "FirstEditorOnlyComponentRemovedFirst", { 0 }, RemovalOrder::componentFirst, false },
        { "FirstThenSecond", { 0, 1 }, RemovalOrder::controllerFirst, false },
        { "SecondThenFirst", { 1, 0 }, RemovalOrder::controllerFirst, false },
        { "FirstThenSecondComponentRemovedFirst", { 0, 1 }, RemovalOrder::componentFirst, false },
        { "SecondThenFirstComponentRemovedFirst", { 1, 0 }, RemovalOrder::componentFirst, false },
        { "FirstThenSecondViewsReleasedLast", { 0, 1 }, RemovalOrder::controllerFirst, true },
        { "SecondThenFirstViewsReleasedLast", { 1, 0 }, RemovalOrder::componentFirst, true },
    };
}

TEST_P (TwoVst3Instances, OpenAndCloseEditorsThenRemoveBoth)
{
    const auto& scenario = GetParam();
    const HangGuard guard (scenario.name);

    RunLoop runLoop;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());

    std::unique_ptr<Vst3Instance> instances[2] = { std::make_unique<Vst3Instance> (module),
                                                   std::make_unique<Vst3Instance> (module) };
    std::unique_ptr<Vst3EditorWindow> editors[2];
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (instances[i]->isValid());
        editors[i] = std::make_unique<Vst3EditorWindow> (*instances[i], runLoop);
    }

    for (int i : scenario.editorOrder)
    {
        auto& editor = *editors[i];
        ASSERT_TRUE (editor.open()) << "editor " << i;
        auto& window = editor.getWindow();
        ASSERT_TRUE (runLoop.runUntil ([&] { return window.pixelAt (575, 1) == kEditorBackground; }, &window))
            << "editor " << i << " never painted";

        if (scenario.viewsOutliveThePlugIns)
            editor.detach();
        else
            editor.close();
        runLoop.runOnce (0, &mainWindow);
    }

    EXPECT_EQ (runLoop.numEventHandlers(), 0u);

    if (! scenario.viewsOutliveThePlugIns)
        for (auto& editor : editors)
            editor.reset();

    for (auto& instance : instances)
        instance->remove (scenario.removal);
    for (auto& instance : instances)
        instance.reset();

    for (auto& editor : editors)
        editor.reset();
}

INSTANTIATE_TEST_SUITE_P (Hosts, TwoVst3Instances, ::testing::ValuesIn (twoInstanceCases),
                          [] (const ::testing::TestParamInfo<TwoInstanceCase>& p) { return std::string (p.param.name); });
