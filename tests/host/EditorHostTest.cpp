#include "EditorSampleTable.h"
#include "ProcessWatch.h"
#include "ExpectedParameters.h"
#include "NativeVst2Host.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "TestHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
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

    juce::File snapshotFolder() { return juce::File (MBFX_SNAPSHOT_DIR).getChildFile ("host"); }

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
    ASSERT_TRUE (runLoop.runUntil ([&] {
        return window.childSize() == std::make_pair (1150, 370) && window.pixelAt (575, 1) == kEditorBackground;
    },
                                   &window))
        << "the editor never painted its window";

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
    ASSERT_TRUE (instance.idleUntil ([&] {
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
        bool viewsOutliveThePlugIns; // detached at close, released only after both are removed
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
    const testing_support::HangGuard guard (scenario.name);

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

// The level meters with the editor open: one "Meter Thread" per meter pair (three bands and the
// output), meters that light up while the host runs audio through the plug-in, and no thread
// left once the editor is closed.
namespace
{
    constexpr const char* kMeterThreadName = "Meter Thread";

    // Lit segments of the lower ten: the meters' green.
    constexpr std::uint32_t kMeterGreen = 0x00a968;

    constexpr double kMeterTestSampleRate = 44100.0;
    constexpr int kMeterTestBlockSize = 512;

    // Blocks run before a test gives up on the meters; each block also turns the host's loop
    // once, so this is far more than the few dozen the meters' timers need.
    constexpr int kMaxBlocks = 10000;
    constexpr int kBlocksPerLook = 8;

    // Turns of the host's loop before a test gives up waiting for the thread count: a new
    // thread names itself once it runs, and a stopped one leaves the task list once it has
    // ended, both a moment after the editor has opened or closed.
    constexpr int kMaxTurns = 5000;

    // Turns the host's loop until the process runs count "Meter Thread"s.
    bool turnUntilMeterThreads (int count, const std::function<void()>& turn)
    {
        for (int i = 0; i < kMaxTurns && testing_support::countThreadsNamed (kMeterThreadName) != count; ++i)
            turn();
        return testing_support::countThreadsNamed (kMeterThreadName) == count;
    }

    // Where the editor at its base size shows each meter pair: inside each band panel and the
    // master panel (the main panel's layout at 1150 x 348).
    struct MeterSection
    {
        const char* name;
        juce::Rectangle<int> area;
    };

    const MeterSection meterSections[] = {
        { "low band", { 0, 26, 287, 274 } },
        { "mid band", { 287, 26, 287, 274 } },
        { "high band", { 574, 26, 287, 274 } },
        { "output", { 861, 26, 289, 86 } },
    };

    // How many separate runs of columns of area hold the meters' green: one per lit meter.
    int litMeterColumns (const std::vector<std::uint32_t>& pixels, int width, int height, juce::Rectangle<int> area)
    {
        area = area.getIntersection ({ 0, 0, width, height });
        int runs = 0;
        bool inRun = false;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            bool green = false;
            for (int y = area.getY(); y < area.getBottom() && ! green; ++y)
                green = pixels[(size_t) (y * width + x)] == kMeterGreen;
            if (green && ! inRun)
                ++runs;
            inRun = green;
        }
        return runs;
    }

    // The sections whose two meters are not both lit, as the host window shows them.
    std::vector<std::string> sectionsNotLit (HostWindow& window)
    {
        int width = 0, height = 0;
        const auto pixels = window.capture (width, height);
        std::vector<std::string> unlit;
        for (const auto& section : meterSections)
            if (pixels.empty() || litMeterColumns (pixels, width, height, section.area) != 2)
                unlit.push_back (section.name);
        return unlit;
    }

    bool anyMeterLit (HostWindow& window)
    {
        int width = 0, height = 0;
        const auto pixels = window.capture (width, height);
        for (const auto& section : meterSections)
            if (! pixels.empty() && litMeterColumns (pixels, width, height, section.area) > 0)
                return true;
        return false;
    }

    // A tone in each band (100 Hz, 1 kHz, 8 kHz at -10.5 dB each), block after block.
    class ThreeBandTone
    {
    public:
        void fill (float* left, float* right, int numSamples)
        {
            for (int i = 0; i < numSamples; ++i, ++sample)
            {
                const double t = (double) sample / kMeterTestSampleRate;
                float v = 0.0f;
                for (const double hz : { 100.0, 1000.0, 8000.0 })
                    v += 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * t);
                left[i] = right[i] = v;
            }
        }

    private:
        long long sample = 0;
    };

    // Runs blocks of the tone through process, turning the host's loop after each, until every
    // section shows both meters lit; the sections still unlit when the blocks run out.
    std::vector<std::string> runAudioUntilMetersLight (HostWindow& window,
                                                       const std::function<bool (float*, float*, int)>& process,
                                                       const std::function<void()>& turn)
    {
        ThreeBandTone tone;
        std::vector<float> left (kMeterTestBlockSize), right (kMeterTestBlockSize);
        std::vector<std::string> unlit { "no block processed" };
        for (int block = 0; block < kMaxBlocks; ++block)
        {
            tone.fill (left.data(), right.data(), kMeterTestBlockSize);
            if (! process (left.data(), right.data(), kMeterTestBlockSize))
                return { "the plug-in refused a block" };
            turn();

            if (block % kBlocksPerLook == kBlocksPerLook - 1)
            {
                unlit = sectionsNotLit (window);
                if (unlit.empty())
                    break;
            }
        }
        return unlit;
    }

    std::string joined (const std::vector<std::string>& names)
    {
        std::string text;
        for (const auto& n : names)
            text += (text.empty() ? "" : ", ") + n;
        return text;
    }
}

TEST_F (NativeEditorHost, Vst3EditorRunsFourMeterThreadsAndItsMetersFollowTheAudio)
{
    RunLoop runLoop;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());
    Vst3Instance instance (module);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.startProcessing (kMeterTestSampleRate, kMeterTestBlockSize));

    Vst3EditorWindow editor (instance, runLoop);
    auto& window = editor.getWindow();
    const auto turn = [&] { runLoop.runOnce (1, &window); };
    EXPECT_TRUE (turnUntilMeterThreads (0, turn)) << "no editor, no meter thread";

    ASSERT_TRUE (editor.open());
    EXPECT_TRUE (turnUntilMeterThreads (4, turn)) << testing_support::countThreadsNamed (kMeterThreadName) << " meter threads";

    ASSERT_TRUE (runLoop.runUntil ([&] { return window.pixelAt (575, 1) == kEditorBackground; }, &window))
        << "the editor never painted its window";
    EXPECT_FALSE (anyMeterLit (window)) << "before any audio the meters are dark";

    const auto unlit = runAudioUntilMetersLight (
        window, [&] (float* l, float* r, int n) { return instance.process (l, r, n); }, turn);
    EXPECT_TRUE (unlit.empty()) << "meters that never lit: " << joined (unlit);

    editor.close();
    EXPECT_TRUE (turnUntilMeterThreads (0, [&] { runLoop.runOnce (1); }))
        << testing_support::countThreadsNamed (kMeterThreadName) << " meter threads after closing";

    // The processor keeps feeding its meters with no editor to show them.
    ThreeBandTone tone;
    std::vector<float> left (kMeterTestBlockSize), right (kMeterTestBlockSize);
    for (int block = 0; block < 16; ++block)
    {
        tone.fill (left.data(), right.data(), kMeterTestBlockSize);
        ASSERT_TRUE (instance.process (left.data(), right.data(), kMeterTestBlockSize));
        runLoop.runOnce (1);
    }
    EXPECT_EQ (testing_support::countThreadsNamed (kMeterThreadName), 0);
    instance.stopProcessing();
}

TEST_F (NativeEditorHost, Vst2EditorRunsFourMeterThreadsAndItsMetersFollowTheAudio)
{
    Vst2Instance instance (host::pluginPath (host::Kind::vst2).toStdString());
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.startProcessing (kMeterTestSampleRate, kMeterTestBlockSize));
    const auto turn = [&] { instance.idle(); };
    EXPECT_TRUE (turnUntilMeterThreads (0, turn)) << "no editor, no meter thread";

    ASSERT_TRUE (instance.openEditor());
    EXPECT_TRUE (turnUntilMeterThreads (4, turn)) << testing_support::countThreadsNamed (kMeterThreadName) << " meter threads";

    auto& window = instance.getWindow();
    ASSERT_TRUE (instance.idleUntil ([&] { return window.pixelAt (575, 1) == kEditorBackground; }))
        << "the editor never painted its window";
    EXPECT_FALSE (anyMeterLit (window)) << "before any audio the meters are dark";

    const auto unlit = runAudioUntilMetersLight (
        window, [&] (float* l, float* r, int n) { return instance.process (l, r, n); }, turn);
    EXPECT_TRUE (unlit.empty()) << "meters that never lit: " << joined (unlit);

    instance.closeEditor();
    EXPECT_TRUE (turnUntilMeterThreads (0, turn)) << testing_support::countThreadsNamed (kMeterThreadName) << " meter threads after closing";

    ThreeBandTone tone;
    std::vector<float> left (kMeterTestBlockSize), right (kMeterTestBlockSize);
    for (int block = 0; block < 16; ++block)
    {
        tone.fill (left.data(), right.data(), kMeterTestBlockSize);
        ASSERT_TRUE (instance.process (left.data(), right.data(), kMeterTestBlockSize));
        instance.idle();
    }
    EXPECT_EQ (testing_support::countThreadsNamed (kMeterThreadName), 0);
    instance.stopProcessing();
}

// The whole editor of each format at stored scale 1 and 2: the settings file written before the
// plug-in loads, a unit type stored for each band, the real window grabbed to a PNG and checked
// against the sample-point table of its size (tests/support). Then audio runs on a thread of its
// own, as a DAW's audio thread, and the editor closes while it runs: no "Meter Thread" and
// nothing in the host's run loop stays behind, and the plug-in keeps processing.
namespace
{
    namespace view = testing_support::editor_view;

    // The plug-in's settings file in the test program's home. Removed again at the end, so that
    // no other test opens an editor at this scale.
    class ScopedStoredScale
    {
    public:
        explicit ScopedStoredScale (double scale)
        {
            file().deleteFile();
            juce::PropertiesFile settings (options());
            settings.setValue ("window_scalefactor", scale);
            saved = settings.save();
        }

        ~ScopedStoredScale() { file().deleteFile(); }

        bool saved = false;

    private:
        // Where the plug-in keeps its settings (the same options as the plug-in's own).
        static juce::PropertiesFile::Options options()
        {
            juce::PropertiesFile::Options o;
            o.applicationName = "VU-ZODOVA2 deza";
            o.filenameSuffix = "ini";
            o.folderName = "VI-Razarov";
            o.osxLibrarySubFolder = "Application Support";
            return o;
        }

        static juce::File file() { return options().getDefaultFile(); }
    };

    // One format's instance with its editor in a host window, driven the way that format's
    // hosts drive it.
    class HostedEditor
    {
    public:
        virtual ~HostedEditor() = default;
        virtual bool isValid() const = 0;
        virtual bool setStoredType (int band, int type) = 0;
        virtual bool startProcessing() = 0;
        virtual bool process (float* left, float* right, int numSamples) = 0;
        virtual void stopProcessing() = 0;
        virtual bool open() = 0;
        virtual std::pair<int, int> size() = 0;
        virtual void close() = 0;
        virtual void turn() = 0;
        virtual HostWindow& window() = 0;
        // What the editor left registered with the host (VST3's run loop); 0 for VST2.
        virtual size_t leftInHost() const = 0;
    };

    const char* const kTypeTitles[3] = { "Low Unit1 FxType", "Mid Unit1 FxType", "High Unit1 FxType" };
    const char* const kTypeIds[3] = { "low_unit1_fxtype", "mid_unit1_fxtype", "high_unit1_fxtype" };

    class HostedVst3Editor final : public HostedEditor
    {
    public:
        HostedVst3Editor()
            : module (host::pluginPath (host::Kind::vst3).toStdString()), instance (module), editor (instance, runLoop)
        {
        }

        bool isValid() const override { return module.isLoaded() && instance.isValid(); }
        bool setStoredType (int band, int type) override { return instance.setParameter (kTypeTitles[band], type / 22.0); }
        bool startProcessing() override { return instance.startProcessing (kMeterTestSampleRate, kMeterTestBlockSize); }
        bool process (float* l, float* r, int n) override { return instance.process (l, r, n); }
        void stopProcessing() override { instance.stopProcessing(); }
        bool open() override { return editor.open(); }
        std::pair<int, int> size() override { return { editor.viewSize().getWidth(), editor.viewSize().getHeight() }; }
        void close() override { editor.close(); }
        void turn() override { runLoop.runOnce (1, editor.isOpen() ? &editor.getWindow() : nullptr); }
        HostWindow& window() override { return editor.getWindow(); }
        size_t leftInHost() const override { return runLoop.numEventHandlers(); }

    private:
        RunLoop runLoop;
        Vst3Module module;
        Vst3Instance instance;
        Vst3EditorWindow editor;
    };

    class HostedVst2Editor final : public HostedEditor
    {
    public:
        HostedVst2Editor() : instance (host::pluginPath (host::Kind::vst2).toStdString()) {}

        bool isValid() const override { return instance.isValid(); }
        bool setStoredType (int band, int type) override
        {
            const int index = expected::rowOf (kTypeIds[band]);
            instance.setParameter (index, type / 22.0f);
            return index >= 0;
        }
        bool startProcessing() override { return instance.startProcessing (kMeterTestSampleRate, kMeterTestBlockSize); }
        bool process (float* l, float* r, int n) override { return instance.process (l, r, n); }
        void stopProcessing() override { instance.stopProcessing(); }
        bool open() override { return instance.openEditor(); }
        std::pair<int, int> size() override { return instance.editorSize(); }
        void close() override { instance.closeEditor(); }
        void turn() override { instance.idle(); }
        HostWindow& window() override { return instance.getWindow(); }
        size_t leftInHost() const override { return 0; }

    private:
        Vst2Instance instance;
    };

    // The editor of the given format in a native host window.
    std::unique_ptr<HostedEditor> hostEditor (host::Kind kind)
    {
        if (kind == host::Kind::vst3)
            return std::make_unique<HostedVst3Editor>();
        return std::make_unique<HostedVst2Editor>();
    }

    // The window as an image, opaque.
    juce::Image windowImage (HostWindow& window)
    {
        int width = 0, height = 0;
        const auto pixels = window.capture (width, height);
        if (pixels.empty())
            return {};
        juce::Image image (juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * width + x)])));
        return image;
    }

    // Blocks of the tone, one after the other on a thread of its own, until stopped.
    class AudioThread
    {
    public:
        explicit AudioThread (HostedEditor& e) : editor (e)
        {
            thread = std::thread ([this] {
                ThreeBandTone tone;
                std::vector<float> left (kMeterTestBlockSize), right (kMeterTestBlockSize);
                while (running.load())
                {
                    tone.fill (left.data(), right.data(), kMeterTestBlockSize);
                    if (! editor.process (left.data(), right.data(), kMeterTestBlockSize))
                        refused.store (true);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });
        }

        ~AudioThread() { stop(); }

        void stop()
        {
            running.store (false);
            if (thread.joinable())
                thread.join();
        }

        std::atomic<int> blocks { 0 };
        std::atomic<bool> refused { false };

    private:
        HostedEditor& editor;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    struct ViewCase
    {
        host::Kind kind;
        int scale;
    };

    class EditorViewHost : public NativeEditorHost,
                           public ::testing::WithParamInterface<ViewCase>
    {
    };

    const ViewCase viewCases[] = { { host::Kind::vst3, 1 }, { host::Kind::vst3, 2 }, { host::Kind::vst2, 1 }, { host::Kind::vst2, 2 } };
}

TEST_P (EditorViewHost, ShowsTheSampleTableAndClosesCleanlyWhileAudioRuns)
{
    const auto [kind, scale] = GetParam();
    const std::string format = kind == host::Kind::vst3 ? "vst3" : "vst2";

    const ScopedStoredScale storedScale (scale);
    ASSERT_TRUE (storedScale.saved);

    const auto hosted = hostEditor (kind);
    ASSERT_TRUE (hosted->isValid());

    for (int band = 0; band < 3; ++band)
        ASSERT_TRUE (hosted->setStoredType (band, view::kStoredTypes[band])) << "band " << band;
    ASSERT_TRUE (hosted->startProcessing());

    ASSERT_TRUE (hosted->open());
    const int width = 1150 * scale, height = 370 * scale;
    EXPECT_EQ (hosted->size(), std::make_pair (width, height));

    // Before any audio: every meter is silent, as the table expects.
    const auto table = view::expectedView (width, height);
    const auto turn = [&] { hosted->turn(); };
    EXPECT_TRUE (turnUntilMeterThreads (4, turn)) << testing_support::countThreadsNamed (kMeterThreadName) << " meter threads";
    auto& window = hosted->window();
    testing_support::waitUntil ([&] { return window.childSize() == std::make_pair (width, height)
                                             && view::mismatches (windowImage (window), table).empty(); },
                                turn);

    const auto name = format + "-editor@" + std::to_string (scale) + "x.png";
    const auto png = writeWindowPng (window, name);
    ASSERT_TRUE (png.isValid()) << name;
    ASSERT_EQ (png.getWidth(), width);
    ASSERT_EQ (png.getHeight(), height);
    const auto wrong = view::mismatches (png, table);
    EXPECT_TRUE (wrong.empty()) << name << ": " << wrong.size() << " entries differ:" << view::joined (wrong);

    // Audio on its own thread while the editor shows it; the editor closes while it runs.
    AudioThread audio (*hosted);
    for (int i = 0; i < kMaxTurns && audio.blocks.load() < 64; ++i)
        turn();
    EXPECT_GE (audio.blocks.load(), 64) << "the audio thread did not get going";

    hosted->close();
    const int blocksAtClose = audio.blocks.load();
    EXPECT_TRUE (turnUntilMeterThreads (0, turn)) << testing_support::countThreadsNamed (kMeterThreadName) << " meter threads after closing";
    EXPECT_EQ (hosted->leftInHost(), 0u) << "a closed editor leaves nothing in the host's run loop";

    // The plug-in keeps processing with no editor.
    for (int i = 0; i < kMaxTurns && audio.blocks.load() < blocksAtClose + 64; ++i)
        turn();
    audio.stop();
    EXPECT_GE (audio.blocks.load(), blocksAtClose + 64);
    EXPECT_FALSE (audio.refused.load()) << "the plug-in refused a block";
    EXPECT_EQ (testing_support::countThreadsNamed (kMeterThreadName), 0);
    hosted->stopProcessing();
}

INSTANTIATE_TEST_SUITE_P (Hosts, EditorViewHost, ::testing::ValuesIn (viewCases),
                          [] (const ::testing::TestParamInfo<ViewCase>& p) {
                              return std::string (host::kindName (p.param.kind)) + "At" + std::to_string (p.param.scale) + "x";
                          });

// LFO 1's trace in the real window while a DAW's audio thread runs the plug-in: nothing in the
// plot until the display has switched its capture on and the engine feeds it, then a trace in
// the LFO colour that moves on from one grab to the next.
namespace
{
    // What the window shows, grabbed once.
    struct Grab
    {
        explicit Grab (HostWindow& window) { pixels = window.capture (width, height); }

        // The trace-coloured pixels of area, row by row (empty when the grab failed).
        std::vector<bool> tracePixels (juce::Rectangle<int> area) const
        {
            area = area.getIntersection ({ 0, 0, width, height });
            std::vector<bool> mask;
            if (pixels.empty())
                return mask;
            mask.reserve ((size_t) (area.getWidth() * area.getHeight()));
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    mask.push_back (view::near (0xff000000u | pixels[(size_t) (y * width + x)], view::kLfoTrace,
                                                view::kTraceTolerance));
            return mask;
        }

        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };

    int countOf (const std::vector<bool>& mask) { return (int) std::count (mask.begin(), mask.end(), true); }

    // Blocks between the two grabs: 64 blocks of 512 samples are 256 points of the trace, a
    // quarter of a sweep.
    constexpr int kBlocksBetweenGrabs = 64;

    class SignalTraceHost : public NativeEditorHost,
                            public ::testing::WithParamInterface<ViewCase>
    {
    };
}

TEST_P (SignalTraceHost, ShowsAMovingLfo1TraceWhileAudioRuns)
{
    const auto [kind, scale] = GetParam();
    const ScopedStoredScale storedScale (scale);
    ASSERT_TRUE (storedScale.saved);

    const auto hosted = hostEditor (kind);
    ASSERT_TRUE (hosted->isValid());
    ASSERT_TRUE (hosted->startProcessing());
    ASSERT_TRUE (hosted->open());

    const int width = 1150 * scale, height = 370 * scale;
    const auto areas = view::rules::traceAreasInEditor (width, height);
    const auto plot = areas.all;
    ASSERT_FALSE (areas.aboveSilence.isEmpty());
    const auto turn = [&] { hosted->turn(); };
    auto& window = hosted->window();

    // Painted, with the view's own fill above the plot and no trace yet but silence.
    const auto signalBackground = view::kSignalBackground & 0xffffffu;
    ASSERT_TRUE (testing_support::waitUntil ([&] { return window.childSize() == std::make_pair (width, height)
                                                          && window.pixelAt (plot.getCentreX(), plot.getY()) == signalBackground; },
                                             turn))
        << "the signal view never painted";
    EXPECT_EQ (countOf (Grab (window).tracePixels (areas.aboveSilence)), 0) << "a trace before any audio";

    AudioThread audio (*hosted);

    // Between two grabs the message loop runs while the audio thread renders a few blocks: the
    // editor's display works only while its message loop keeps confirming that the window is on
    // screen, which a loop grabbing the window on every turn leaves no time for on a busy machine.
    const auto turnBetweenGrabs = [&] {
        const int until = audio.blocks.load() + 16;
        for (int i = 0; i < 200 && audio.blocks.load() < until; ++i)
            turn();
    };

    // Capture starts a while after the display opened; until then the engine feeds nothing.
    std::vector<bool> first, second;
    ASSERT_TRUE (testing_support::waitUntil ([&] {
        const Grab grab (window);
        first = grab.tracePixels (plot);
        return countOf (grab.tracePixels (areas.aboveSilence)) > 0;
    },
                                             turnBetweenGrabs))
        << "no trace in the plot " << plot.toString() << " after " << audio.blocks.load() << " blocks";

    const int blocksAtFirst = audio.blocks.load();
    ASSERT_TRUE (testing_support::waitUntil ([&] { return audio.blocks.load() >= blocksAtFirst + kBlocksBetweenGrabs; }, turn));
    const bool moved = testing_support::waitUntil ([&] {
        second = Grab (window).tracePixels (plot);
        return countOf (second) > 0 && second != first;
    },
                                                   turnBetweenGrabs);
    EXPECT_TRUE (moved) << countOf (first) << " trace pixels, then " << countOf (second) << " at the same places";

    const auto name = std::string (kind == host::Kind::vst3 ? "vst3" : "vst2") + "-signal-trace@" + std::to_string (scale) + "x.png";
    EXPECT_TRUE (writeWindowPng (window, name).isValid()) << name;

    hosted->close();
    audio.stop();
    EXPECT_FALSE (audio.refused.load()) << "the plug-in refused a block";
    hosted->stopProcessing();
}

INSTANTIATE_TEST_SUITE_P (Hosts, SignalTraceHost, ::testing::ValuesIn (viewCases),
                          [] (const ::testing::TestParamInfo<ViewCase>& p) {
                              return std::string (host::kindName (p.param.kind)) + "At" + std::to_string (p.param.scale) + "x";
                          });
