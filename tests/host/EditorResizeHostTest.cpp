#include "NativeVst2Host.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"

#include <string>
#include <vector>

// The editor's size as a user changes it with the corner resizer, through the X server's own
// pointer, at any speed, mixed with sizes the host sets: when it ends, the host's window, the
// editor and the size stored in the settings file agree, and the host was never asked for a
// size while it was still handling the last request (an X event handled inside another).
namespace editor_resize
{
    using namespace host::native;
    using host::HostWindow;

    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size& o) const { return width == o.width && height == o.height; }
        bool operator!= (const Size& o) const { return ! operator== (o); }
    };

    std::string text (Size s) { return std::to_string (s.width) + " x " + std::to_string (s.height); }

    // The editor's size as the settings file holds it ({0, 0} while it holds none or cannot be
    // read, as when a write is under way).
    Size storedWindowSize()
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "VU-ZODOVA2 deza";
        o.filenameSuffix = "ini";
        o.folderName = "VI-Razarov";
        const auto xml = juce::XmlDocument::parse (o.getDefaultFile());
        Size s;
        if (xml == nullptr)
            return s;
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            if (value->getStringAttribute ("name") == "window_width")
                s.width = value->getIntAttribute ("val");
            if (value->getStringAttribute ("name") == "window_height")
                s.height = value->getIntAttribute ("val");
        }
        return s;
    }

    // What the host shows and what the plug-in has, in one format's terms.
    struct Sizes
    {
        Size window, child, editor, stored;
        bool agree() const { return window == child && child == editor && editor == stored; }
        std::string describe() const
        {
            return "host window " + text (window) + ", editor's window " + text (child) + ", editor " + text (editor) + ", stored "
                   + text (stored);
        }
    };

    // One change of size: a corner drag by (dx, dy) in kDragMoves pointer moves, all sent before
    // the host's loop turns again (fast) or one a turn; or the host sizing its window (a frame drag
    // in the host: checkSizeConstraint, then onSize), VST3 only: to a given size, or back to the
    // size its window had before the last step (a host's late answer to an earlier request).
    struct SizeStep
    {
        enum class Kind
        {
            fastDrag,
            slowDrag,
            hostSize,
            earlierHostSize
        } kind;
        int x = 0, y = 0; // drag distance, or the host's wanted size
    };

    constexpr int kDragMoves = 40;

    struct ResizeCase
    {
        const char* name;
        host::Kind format;
        std::vector<SizeStep> steps;
        bool hostAnswersLater = false; // VST3: resizeView sizes only the host's window
    };

    using Step = SizeStep::Kind;

    const ResizeCase resizeCases[] = {
        { "Vst3FastGrow", host::Kind::vst3, { { Step::fastDrag, 300, 100 } } },
        { "Vst3FastShrink", host::Kind::vst3, { { Step::fastDrag, -300, -100 } } },
        { "Vst3FastWiderLower", host::Kind::vst3, { { Step::fastDrag, 250, -40 } } },
        { "Vst3SlowGrow", host::Kind::vst3, { { Step::slowDrag, 300, 100 } } },
        { "Vst3HostSizesAndDrags",
          host::Kind::vst3,
          { { Step::hostSize, 1400, 500 }, { Step::fastDrag, -200, 60 }, { Step::hostSize, 1000, 300 }, { Step::slowDrag, 120, 40 }, { Step::fastDrag, 300, 100 } } },
        { "Vst3LateHostDragsAndEarlierSizes",
          host::Kind::vst3,
          { { Step::fastDrag, 300, 100 }, { Step::earlierHostSize }, { Step::slowDrag, -200, -60 }, { Step::earlierHostSize } },
          true },
        { "Vst2FastGrow", host::Kind::vst2, { { Step::fastDrag, 300, 100 } } },
        { "Vst2FastShrink", host::Kind::vst2, { { Step::fastDrag, -300, -100 } } },
        { "Vst2SlowThenFast", host::Kind::vst2, { { Step::slowDrag, 120, 40 }, { Step::fastDrag, 250, -40 } } },
    };

    // One editor in a host of either format: the host's loop, its window and the sizes.
    class ResizeHost
    {
    public:
        virtual ~ResizeHost() = default;
        virtual bool open() = 0;
        virtual void turn() = 0;
        virtual HostWindow& window() = 0;
        virtual Size editorSize() = 0;
        virtual void hostSetSize (int width, int height) = 0;
        virtual void setAnswersResizeLater (bool later) = 0;
        virtual int nestedSizeRequests() = 0;

        Sizes sizes()
        {
            const auto child = window().childSize();
            const auto g = window().geometry();
            return { { g.width, g.height }, { child.first, child.second }, editorSize(), storedWindowSize() };
        }
    };

    class Vst3ResizeHost final : public ResizeHost
    {
    public:
        Vst3ResizeHost() : module (host::pluginPath (host::Kind::vst3).toStdString()), instance (module), editor (instance, runLoop) {}
        bool open() override { return module.isLoaded() && instance.isValid() && editor.open(); }
        void turn() override { runLoop.runOnce (1, &editor.getWindow()); }
        HostWindow& window() override { return editor.getWindow(); }
        Size editorSize() override
        {
            const auto r = editor.viewSize();
            return { r.getWidth(), r.getHeight() };
        }
        void hostSetSize (int width, int height) override { editor.hostSetSize (width, height); }
        void setAnswersResizeLater (bool later) override { editor.setAnswersResizeLater (later); }
        int nestedSizeRequests() override { return editor.numNestedResizes(); }

    private:
        RunLoop runLoop;
        Vst3Module module;
        Vst3Instance instance;
        Vst3EditorWindow editor;
    };

    class Vst2ResizeHost final : public ResizeHost
    {
    public:
        Vst2ResizeHost() : instance (host::pluginPath (host::Kind::vst2).toStdString()) {}
        bool open() override { return instance.isValid() && instance.openEditor(); }
        void turn() override { instance.idle(); }
        HostWindow& window() override { return instance.getWindow(); }
        Size editorSize() override
        {
            const auto s = instance.editorSize();
            return { s.first, s.second };
        }
        void hostSetSize (int, int) override {}
        void setAnswersResizeLater (bool) override {}
        int nestedSizeRequests() override { return instance.numNestedSizeWindows(); }

    private:
        Vst2Instance instance;
    };

    class EditorResizeHost : public ::testing::TestWithParam<ResizeCase>
    {
    };

    TEST_P (EditorResizeHost, HostWindowEditorAndStoredSizeAgreeAfterEverySizeChange)
    {
        const auto& scenario = GetParam();
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard (scenario.name, 4 * testing_support::kHungTestMs);

        testing_support::ScreenPointer pointer;
        ASSERT_TRUE (pointer.isAvailable()) << "the X server's XTEST extension (and libXtst) is needed to drag the corner";

        std::unique_ptr<ResizeHost> host;
        if (scenario.format == host::Kind::vst3)
            host = std::make_unique<Vst3ResizeHost>();
        else
            host = std::make_unique<Vst2ResizeHost>();
        ASSERT_TRUE (host->open());
        host->window().move (0, 0);
        host->setAnswersResizeLater (scenario.hostAnswersLater);

        auto turns = [&] (int n) {
            for (int i = 0; i < n; ++i)
                host->turn();
        };
        // Until the sizes agree at a size other than `from` (the step's changes all handled).
        auto settleAwayFrom = [&] (Size from) {
            return testing_support::waitUntil (
                [&] {
                    const auto s = host->sizes();
                    return s.agree() && s.editor != from;
                },
                [&] { turns (1); });
        };
        ASSERT_TRUE (settleAwayFrom ({})) << "before any change: " << host->sizes().describe();

        Size earlierWindow;
        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            const auto& step = scenario.steps[i];
            const auto before = host->sizes();
            if (step.kind == Step::hostSize)
            {
                host->hostSetSize (step.x, step.y);
            }
            else if (step.kind == Step::earlierHostSize)
            {
                host->hostSetSize (earlierWindow.width, earlierWindow.height);
            }
            else
            {
                // The resizer lies in the editor's bottom right corner.
                const auto g = host->window().geometry();
                const juce::Point<int> corner { g.x + g.width - 6, g.y + g.height - 6 };
                pointer.moveTo (corner);
                turns (5);
                pointer.press();
                turns (5);
                for (int m = 1; m <= kDragMoves; ++m)
                {
                    pointer.moveTo (corner + juce::Point<int> (step.x * m / kDragMoves, step.y * m / kDragMoves));
                    if (step.kind == Step::slowDrag)
                        turns (3);
                }
                pointer.release();
            }

            const bool agreed = settleAwayFrom (before.editor);
            turns (20);
            const auto after = host->sizes();
            EXPECT_TRUE (agreed && after.agree()) << "step " << i << " (from " << before.describe() << "): " << after.describe();
            earlierWindow = before.window;
            if (HasFailure())
                break;
        }

        EXPECT_EQ (host->nestedSizeRequests(), 0) << "the plug-in asked for a size inside the host's handling of another";
    }

    INSTANTIATE_TEST_SUITE_P (Drags, EditorResizeHost, ::testing::ValuesIn (resizeCases),
                              [] (const ::testing::TestParamInfo<ResizeCase>& p) { return std::string (p.param.name); });
} // namespace editor_resize
