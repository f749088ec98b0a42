#include "NativeVst2Host.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The editor's size as a user changes it with the corner resizer, through the X server's own
// pointer, at any speed, and with the main menu's Resize items and Reset Window Size, mixed with
// sizes the host sets (its window frame, a VST3 host's content scale, an older size a host sends
// from another thread in the middle of a drag): when it ends, the host's window, the editor and
// the size stored in the settings file agree, a drag ends at the size its release point asks
// for, the host was never asked for a size while it was still handling the last request (an X
// event handled inside another), and after a drag's last request the editor's window takes no
// other size than that one.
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

    // What the host shows and what the plug-in has, in one format's terms. The stored size is the
    // editor's own; under a host's content scale the host's pixels are that many of the editor's,
    // and the editor's size in the host's pixels is rounded to a whole pixel.
    struct Sizes
    {
        Size window, child, editor, stored;
        float contentScale = 1.0f;

        bool storedMatchesEditor() const
        {
            if (contentScale == 1.0f)
                return editor == stored;
            const auto near = [this] (int hostPixels, int editorPixels) { return std::abs ((float) editorPixels * contentScale - (float) hostPixels) <= 1.0f; };
            return near (editor.width, stored.width) && near (editor.height, stored.height);
        }
        bool agree() const { return window == child && child == editor && storedMatchesEditor(); }
        std::string describe() const
        {
            return "host window " + text (window) + ", editor's window " + text (child) + ", editor " + text (editor) + ", stored "
                   + text (stored) + (contentScale == 1.0f ? "" : ", content scale " + std::to_string (contentScale));
        }
    };

    // One change of size: a corner drag by (dx, dy) in kDragMoves pointer moves, all sent before
    // the host's loop turns again (fast) or one a turn; a main-menu item chosen with the X
    // server's pointer and keyboard (Resize at a scale, or Reset Window Size); or, VST3 only, the
    // host sizing its window (a frame drag in the host: checkSizeConstraint, then onSize), to a
    // given size or back to the size its window had before the last step (a host's late answer
    // to an earlier request), or setting the view's content scale.
    struct SizeStep
    {
        enum class Kind
        {
            fastDrag,
            slowDrag,
            hostSize,
            earlierHostSize,
            menuScale,
            menuResetSize,
            contentScale
        } kind;
        int x = 0, y = 0; // drag distance, the host's wanted size, or the menu's or the host's scale in per cent
        Size gives {};    // a menu item: the editor's own size it gives
    };

    constexpr int kDragMoves = 40;
    // Presses another test's window took are made again, this many times at most.
    constexpr int kPressAttempts = 5;

    // How a VST3 host answers the editor's size requests: with onSize inside resizeView; later
    // (resizeView sizes only the host's window); or later, and as Carla does when it takes a
    // late configure event of its own window for a size it was asked for, with an older size
    // through onSize from its UI thread in the middle of each drag, while the loop's thread
    // handles the drag and the drag's later requests are accepted; or the same with
    // checkSizeConstraint before that onSize, as Carla asks it.
    enum class Answers
    {
        atOnce,
        later,
        laterWithEarlierSizeMidDrag,
        laterWithCheckedEarlierSizeMidDrag
    };

    bool sendsEarlierSizeMidDrag (Answers a)
    {
        return a == Answers::laterWithEarlierSizeMidDrag || a == Answers::laterWithCheckedEarlierSizeMidDrag;
    }

    struct ResizeCase
    {
        const char* name;
        host::Kind format;
        std::vector<SizeStep> steps;
        Answers answers = Answers::atOnce;
    };

    using Step = SizeStep::Kind;

    // The sizes the menu gives (reset: the base size, the width mode being off).
    constexpr Size kScaled50 { 575, 185 }, kScaled100 { 1150, 370 }, kScaled130 { 1495, 480 }, kScaled150 { 1725, 555 },
        kScaled200 { 2300, 740 };
    constexpr SizeStep menuScale (int percent, Size gives) { return { Step::menuScale, percent, 0, gives }; }
    constexpr SizeStep menuReset { Step::menuResetSize, 0, 0, kScaled100 };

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
          Answers::later },
        { "Vst3EarlierHostSizeMidDrag",
          host::Kind::vst3,
          { { Step::fastDrag, 300, 100 }, { Step::fastDrag, -350, -120 }, { Step::slowDrag, 250, -40 }, { Step::fastDrag, -200, -60 } },
          Answers::laterWithEarlierSizeMidDrag },
        { "Vst3CheckedEarlierHostSizeMidDrag",
          host::Kind::vst3,
          { { Step::fastDrag, 300, 100 }, { Step::fastDrag, -350, -120 }, { Step::slowDrag, 250, -40 }, { Step::fastDrag, -200, -60 } },
          Answers::laterWithCheckedEarlierSizeMidDrag },
        { "Vst2FastGrow", host::Kind::vst2, { { Step::fastDrag, 300, 100 } } },
        { "Vst2FastShrink", host::Kind::vst2, { { Step::fastDrag, -300, -100 } } },
        { "Vst2SlowThenFast", host::Kind::vst2, { { Step::slowDrag, 120, 40 }, { Step::fastDrag, 250, -40 } } },
        { "Vst3MenuScalesAndReset",
          host::Kind::vst3,
          { menuScale (50, kScaled50), menuScale (130, kScaled130), menuReset, menuScale (150, kScaled150), menuScale (200, kScaled200), menuReset } },
        { "Vst2MenuScalesAndReset",
          host::Kind::vst2,
          { menuScale (50, kScaled50), menuScale (130, kScaled130), menuReset, menuScale (150, kScaled150), menuScale (200, kScaled200), menuReset } },
        { "Vst3FastDragsMenuAndHostSizes",
          host::Kind::vst3,
          { { Step::fastDrag, 300, 100 }, menuScale (50, kScaled50), { Step::fastDrag, 250, 80 }, { Step::hostSize, 1400, 500 }, menuReset, { Step::fastDrag, -300, -100 }, menuScale (130, kScaled130), { Step::fastDrag, -200, -60 } } },
        { "Vst3ContentScaleDragsAndMenu",
          host::Kind::vst3,
          { menuReset, { Step::contentScale, 150 }, { Step::fastDrag, -200, -60 }, menuScale (100, kScaled100), { Step::hostSize, 1400, 500 }, menuReset, { Step::contentScale, 100 }, { Step::fastDrag, -300, -100 }, menuScale (50, kScaled50), { Step::contentScale, 125 }, { Step::fastDrag, 200, 60 }, { Step::hostSize, 1000, 300 }, menuScale (130, kScaled130), { Step::contentScale, 100 } } },
        { "Vst3LateHostMenuAndDrags",
          host::Kind::vst3,
          { menuScale (130, kScaled130), { Step::fastDrag, -300, -100 }, { Step::earlierHostSize }, menuReset, { Step::fastDrag, 250, 80 } },
          Answers::later },
        { "Vst2FastDragsAndMenu",
          host::Kind::vst2,
          { { Step::fastDrag, 300, 100 }, menuScale (50, kScaled50), { Step::fastDrag, 250, 80 }, menuReset, { Step::slowDrag, -120, -40 }, menuScale (130, kScaled130), { Step::fastDrag, -300, -100 } } },
    };

    // The size a corner drag from a window of size `from` by (dx, dy) asks for: the editor keeps
    // its aspect of 1150:370 (the width when the dragged box is wider than that, else the
    // height) and is at least 460 x 148.
    Size sizeAtRelease (Size from, int dx, int dy)
    {
        const double aspect = 1150.0 / 370.0;
        const double width = from.width + dx, height = from.height + dy;
        double w = width, h = width / aspect;
        if (height > 0 && width / height <= aspect)
            w = height * aspect, h = height;
        if (w < 460)
            w = 460, h = 460 / aspect;
        return { (int) std::lround (w), (int) std::lround (h) };
    }

    // The sizes that the editor's window took after the host's window took `last` for the last
    // time (its size at the host's last accepted request), other than `last`.
    std::vector<Size> otherSizesAfter (const std::vector<HostWindow::Configure>& configures, Size last)
    {
        std::vector<Size> other;
        bool afterLast = false;
        for (const auto& c : configures)
        {
            const Size s { c.width, c.height };
            if (! c.inside)
                afterLast = s == last;
            else if (afterLast && s != last)
                other.push_back (s);
        }
        return other;
    }

    // How long a host that sent an older size during a drag only turns its loop once that size
    // is answered: the time a late configure of the editor's window is watched for.
    constexpr double kIdleAfterDragMs = 2000.0;

    // The top bar's Menu button, at the editor's base size; the layout scales with the editor.
    const juce::Point<int> kMenuButtonAtBase { 380, 12 };
    constexpr int kBaseWidth = 1150, kBaseHeight = 370;

    // The main menu's keys: from no item, Down reaches the items in order (Copy, Paste,
    // Initialize, Set Preset Folder, Open Preset Folder, Use Corner Resizer, Resize, Reset
    // Window Size, ...); Right opens a sub-menu at its first item (Resize: 50% up in steps of
    // 10%); Return chooses.
    std::vector<const char*> menuKeys (const SizeStep& step)
    {
        std::vector<const char*> keys;
        const int downs = step.kind == Step::menuScale ? 7 : 8;
        keys.insert (keys.end(), (size_t) downs, "Down");
        if (step.kind == Step::menuScale)
        {
            keys.push_back ("Right");
            keys.insert (keys.end(), (size_t) ((step.x - 50) / 10), "Down");
        }
        keys.push_back ("Return");
        return keys;
    }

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
        virtual void sendEarlierSizeDuringNextRequests (bool) {}
        virtual bool earlierSizeAnswered() { return true; }
        virtual bool joinEarlierSize() { return false; }
        virtual bool setContentScale (float) { return false; }
        virtual int nestedSizeRequests() = 0;

        Sizes sizes()
        {
            const auto child = window().childSize();
            const auto g = window().geometry();
            return { { g.width, g.height }, { child.first, child.second }, editorSize(), storedWindowSize(), contentScale };
        }

        float contentScale = 1.0f;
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
        void sendEarlierSizeDuringNextRequests (bool checkedFirst) override { editor.sendEarlierSizeDuringNextRequests (checkedFirst); }
        bool earlierSizeAnswered() override { return editor.earlierSizeAnswered(); }
        bool joinEarlierSize() override { return editor.joinEarlierSize(); }
        bool setContentScale (float factor) override { return editor.setContentScale (factor); }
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
        host->setAnswersResizeLater (scenario.answers != Answers::atOnce);
        const bool earlierSizeMidDrag = sendsEarlierSizeMidDrag (scenario.answers);
        if (earlierSizeMidDrag)
            host->window().watchConfigures();

        auto turns = [&] (int n) {
            for (int i = 0; i < n; ++i)
                host->turn();
        };
        // Until the sizes agree and show the step's outcome (its changes all handled).
        auto settle = [&] (const std::function<bool (const Sizes&)>& outcome) {
            return testing_support::waitUntil (
                [&] {
                    const auto s = host->sizes();
                    return s.agree() && outcome (s);
                },
                [&] { turns (1); });
        };
        ASSERT_TRUE (settle ([] (const Sizes& s) { return s.editor != Size {}; })) << "before any change: " << host->sizes().describe();

        // A press at `at`, kDragMoves moves to `at + by` (none for a click) and a release; true
        // when the press and the release both met the host's window: ctest runs other tests'
        // windows on the same display, and one of them may take a press meant for this one.
        auto pressAndRelease = [&] (juce::Point<int> at, juce::Point<int> by, bool slow) {
            auto& window = host->window();
            window.raise();
            pointer.moveTo (at);
            turns (5);
            const bool pressedHere = window.isTopmostAt (at.x, at.y);
            pointer.press();
            turns (by.isOrigin() ? 3 : 5);
            for (int m = 1; m <= kDragMoves && ! by.isOrigin(); ++m)
            {
                pointer.moveTo (at + juce::Point<int> (by.x * m / kDragMoves, by.y * m / kDragMoves));
                if (slow)
                    turns (3);
            }
            const auto end = at + by;
            const bool releasedHere = window.isTopmostAt (end.x, end.y) || ! by.isOrigin();
            pointer.release();
            return pressedHere && releasedHere;
        };

        // A click on the Menu button gives the editor the keyboard; the menu then takes the keys.
        auto chooseFromMenu = [&] (const SizeStep& step) {
            auto& window = host->window();
            const auto g = window.geometry();
            const juce::Point<int> menuButton { g.x + kMenuButtonAtBase.x * g.width / kBaseWidth,
                                                g.y + kMenuButtonAtBase.y * g.height / kBaseHeight };
            bool clicked = false;
            for (int attempt = 0; attempt < kPressAttempts && ! clicked; ++attempt)
                clicked = pressAndRelease (menuButton, {}, false);
            ASSERT_TRUE (clicked) << "another window kept covering the Menu button";
            ASSERT_TRUE (testing_support::waitUntil ([&] { return window.holdsKeyboardFocus(); }, [&] { turns (1); }))
                << "the editor never took the keyboard focus";
            for (const auto* key : menuKeys (step))
            {
                ASSERT_TRUE (pointer.typeKey (key)) << key;
                turns (3);
            }
        };

        Size earlierWindow;
        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            const auto& step = scenario.steps[i];
            const auto before = host->sizes();
            std::function<bool (const Sizes&)> outcome = [&before] (const Sizes& s) { return s.editor != before.editor; };
            if (step.kind == Step::hostSize)
            {
                host->hostSetSize (step.x, step.y);
            }
            else if (step.kind == Step::earlierHostSize)
            {
                host->hostSetSize (earlierWindow.width, earlierWindow.height);
            }
            else if (step.kind == Step::contentScale)
            {
                // The editor keeps its own size and the host's window takes it at the new scale:
                // the outcome is agreement at that scale.
                host->contentScale = (float) step.x / 100.0f;
                ASSERT_TRUE (host->setContentScale (host->contentScale)) << "the view refused the content scale";
                outcome = [] (const Sizes&) { return true; };
            }
            else if (step.kind == Step::menuScale || step.kind == Step::menuResetSize)
            {
                chooseFromMenu (step);
                if (HasFatalFailure())
                    break;
                outcome = [&step] (const Sizes& s) { return s.stored == step.gives; };
            }
            else
            {
                if (earlierSizeMidDrag)
                {
                    host->window().takeConfigures();
                    host->sendEarlierSizeDuringNextRequests (scenario.answers == Answers::laterWithCheckedEarlierSizeMidDrag);
                }
                // The resizer lies in the editor's bottom right corner.
                const auto g = host->window().geometry();
                const juce::Point<int> corner { g.x + g.width - 6, g.y + g.height - 6 };
                bool dragged = false;
                for (int attempt = 0; attempt < kPressAttempts && ! dragged; ++attempt)
                    dragged = pressAndRelease (corner, { step.x, step.y }, step.kind == Step::slowDrag)
                              || host->sizes().editor != before.editor;
                ASSERT_TRUE (dragged) << "another window kept covering the editor's corner";
            }

            const bool drag = step.kind == Step::fastDrag || step.kind == Step::slowDrag;
            if (drag && earlierSizeMidDrag)
            {
                // Once the host's older size is answered, the host only turns its loop for a
                // while: after its last accepted request the editor's window takes no other size
                // (the older one, applied late, would take the editor back).
                ASSERT_TRUE (testing_support::waitUntil ([&] { return host->earlierSizeAnswered(); }, [&] { turns (1); }))
                    << "the host's older size was never answered";
                const auto idleEnd = juce::Time::getMillisecondCounterHiRes() + kIdleAfterDragMs;
                while (juce::Time::getMillisecondCounterHiRes() < idleEnd)
                    turns (1);
                const auto last = host->sizes().window;
                std::string taken;
                for (const auto& s : otherSizesAfter (host->window().takeConfigures(), last))
                    taken += " " + text (s) + ";";
                EXPECT_TRUE (taken.empty()) << "step " << i << ": after the host's last request (" << text (last)
                                            << "), the editor's window took:" << taken;
            }

            const bool agreed = settle (outcome);
            turns (20);
            const auto after = host->sizes();
            EXPECT_TRUE (agreed && after.agree()) << "step " << i << " (from " << before.describe() << "): " << after.describe();
            if (step.gives != Size {})
            {
                EXPECT_EQ (text (after.stored), text (step.gives)) << "step " << i << ": the menu item's size";
            }
            if (drag && earlierSizeMidDrag)
            {
                EXPECT_TRUE (host->joinEarlierSize()) << "step " << i << ": the host sent no older size while a request waited (too few requests, or its onSize never waited)";
            }
            // Under a content scale the host's pixels are not the editor's: the menu and host
            // sizes there check agreement only.
            if (drag && host->contentScale == 1.0f)
            {
                const auto wanted = sizeAtRelease (before.window, step.x, step.y);
                const auto near = [] (int a, int b) { return std::abs (a - b) <= 2; };
                EXPECT_TRUE (near (after.window.width, wanted.width) && near (after.window.height, wanted.height)
                             && near (after.editor.width, wanted.width) && near (after.editor.height, wanted.height))
                    << "step " << i << ": the drag ends at " << after.describe() << ", its release point asks for " << text (wanted);
            }
            earlierWindow = before.window;
            if (HasFailure())
                break;
        }

        EXPECT_EQ (host->nestedSizeRequests(), 0) << "the plug-in asked for a size inside the host's handling of another";
    }

    INSTANTIATE_TEST_SUITE_P (Drags, EditorResizeHost, ::testing::ValuesIn (resizeCases),
                              [] (const ::testing::TestParamInfo<ResizeCase>& p) { return std::string (p.param.name); });
} // namespace editor_resize
