#include "NativeVst2Host.h"
#include "NativeVst3Host.h"
#include "OwnXServer.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "ScreenPointer.h"
#include "ScreenWindows.h"
#include "TestHelpers.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

// The menus and choosers an editor opens beside its window, as hosts that are not built on the
// framework leave them: a host hides the editor or closes it while one is open. Nothing of the
// editor may stay on screen answering nothing; and a chooser takes the keyboard, so that a key
// meant for it does not reach the host's window (Carla hides the editor on Escape).
namespace editor_popups_host
{
    using namespace host::native;
    using host::HostWindow;

    constexpr std::uint32_t kPopupsEditorBackground = 0x262624; // the editor at (575, 1)
    const juce::Point<int> kTypeSelectorAt { 135, 128 };        // the low band's first effect-type box
    const juce::Point<int> kSaveAsAt { 843, 13 };               // the top bar's Save as button

    // One instance with its editor in a host window at the screen's top left, driven as the
    // host of its format does: a VST2 host calls the editor's idle operation from its loop and
    // stops when it hides or closes the editor (Carla); a VST3 host serves its run loop all the
    // time.
    class EditorHost
    {
    public:
        virtual ~EditorHost() = default;
        virtual bool open() = 0;
        virtual void turn() = 0;
        virtual void hide() = 0;
        virtual void showAgain() = 0;
        virtual void close() = 0;
        virtual HostWindow& window() = 0;

        bool turnUntil (const std::function<bool()>& done)
        {
            return testing_support::waitUntil (done, [this] { turn(); });
        }

        bool paints()
        {
            return turnUntil ([this] { return window().pixelAt (575, 1) == kPopupsEditorBackground; });
        }
    };

    class Vst2EditorHost final : public EditorHost
    {
    public:
        Vst2EditorHost() : instance (host::pluginPath (host::Kind::vst2).toStdString()) {}

        bool open() override
        {
            hidden = false;
            return instance.isValid() && instance.openEditor();
        }

        // Hidden or closed, the host makes no call.
        void turn() override
        {
            if (hidden || ! window().windowId())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            else
                instance.idle();
        }

        void hide() override
        {
            window().setMapped (false);
            hidden = true;
        }

        void showAgain() override
        {
            window().setMapped (true);
            hidden = false;
        }

        void close() override { instance.closeEditor(); }
        HostWindow& window() override { return instance.getWindow(); }

    private:
        Vst2Instance instance;
        bool hidden = false;
    };

    class Vst3EditorHost final : public EditorHost
    {
    public:
        Vst3EditorHost() : module (host::pluginPath (host::Kind::vst3).toStdString()) {}

        bool open() override
        {
            if (! module.isLoaded())
                return false;
            if (instance == nullptr)
                instance = std::make_unique<Vst3Instance> (module);
            editor = std::make_unique<Vst3EditorWindow> (*instance, runLoop);
            return instance->isValid() && editor->open();
        }

        void turn() override { runLoop.runOnce (1, editor != nullptr && editor->isOpen() ? &editor->getWindow() : nullptr); }
        void hide() override { window().setMapped (false); }
        void showAgain() override { window().setMapped (true); }
        void close() override { editor->close(); }
        HostWindow& window() override { return editor->getWindow(); }

    private:
        RunLoop runLoop;
        Vst3Module module;
        std::unique_ptr<Vst3Instance> instance;
        std::unique_ptr<Vst3EditorWindow> editor;
    };

    std::unique_ptr<EditorHost> makeHost (host::Kind kind)
    {
        if (kind == host::Kind::vst2)
            return std::make_unique<Vst2EditorHost>();
        return std::make_unique<Vst3EditorHost>();
    }

    // A click of the X server's pointer at a point of the editor, with the host's loop turning.
    // False when another window (of a test sharing the display) covered the point at the press
    // or the release: the click may have gone there instead.
    bool clickAt (EditorHost& h, testing_support::ScreenPointer& pointer, juce::Point<int> at)
    {
        h.window().raise();
        pointer.moveTo (at);
        for (int i = 0; i < 5; ++i)
            h.turn();
        const bool pressedHere = h.window().isTopmostAt (at.x, at.y);
        pointer.press();
        for (int i = 0; i < 3; ++i)
            h.turn();
        const bool releasedHere = h.window().isTopmostAt (at.x, at.y);
        pointer.release();
        return pressedHere && releasedHere;
    }

    enum class HostAction
    {
        hides,      // and shows the editor again
        closes,     // and opens it again
        hidesCloses // hides it, closes it hidden, and opens it again
    };

    struct PopupCase
    {
        const char* name;
        host::Kind kind;
        juce::Point<int> openedBy;
        HostAction action;
    };

    const PopupCase popupCases[] = {
        { "Vst2HidesWithTheEffectTypeMenuOpen", host::Kind::vst2, kTypeSelectorAt, HostAction::hides },
        { "Vst2HidesWithTheSaveAsChooserOpen", host::Kind::vst2, kSaveAsAt, HostAction::hides },
        { "Vst2ClosesWithTheEffectTypeMenuOpen", host::Kind::vst2, kTypeSelectorAt, HostAction::closes },
        { "Vst2ClosesWithTheSaveAsChooserOpen", host::Kind::vst2, kSaveAsAt, HostAction::closes },
        { "Vst2HidesAndClosesWithTheSaveAsChooserOpen", host::Kind::vst2, kSaveAsAt, HostAction::hidesCloses },
        { "Vst3HidesWithTheEffectTypeMenuOpen", host::Kind::vst3, kTypeSelectorAt, HostAction::hides },
        { "Vst3HidesWithTheSaveAsChooserOpen", host::Kind::vst3, kSaveAsAt, HostAction::hides },
        { "Vst3ClosesWithTheEffectTypeMenuOpen", host::Kind::vst3, kTypeSelectorAt, HostAction::closes },
        { "Vst3ClosesWithTheSaveAsChooserOpen", host::Kind::vst3, kSaveAsAt, HostAction::closes },
    };

    class EditorPopupsHost : public ::testing::TestWithParam<PopupCase>
    {
    protected:
        void SetUp() override
        {
            if (! screen.isOpen())
                GTEST_SKIP() << "no X display";
            if (! pointer.isAvailable())
                GTEST_SKIP() << "needs the X server's XTEST extension and libxtst6";
        }

        host::ScreenWindows screen;
        testing_support::ScreenPointer pointer;
    };
}

using namespace editor_popups_host;

// The host hides the editor (unmapping its window; a VST2 host also stops its idle calls) or
// closes it while a popup of the editor is open: the popup leaves the screen, with no further
// call from the host. Shown or opened again (also after a close while hidden), the editor works
// and shows no popup.
TEST_P (EditorPopupsHost, APopupOpenWhenTheHostHidesOrClosesTheEditorLeavesTheScreen)
{
    const auto& c = GetParam();
    const testing_support::HangGuard guard (c.name, 3 * testing_support::kHungTestMs);
    auto h = makeHost (c.kind);
    ASSERT_TRUE (h->open());
    ASSERT_TRUE (h->paints()) << "the editor never painted";
    ASSERT_TRUE (screen.shownOfThisProcess().empty());

    // A click that another test's window took is made again; one that reached the editor must
    // open the popup.
    bool reached = false;
    for (int attempt = 0; attempt < 5 && ! reached; ++attempt)
        reached = clickAt (*h, pointer, c.openedBy);
    ASSERT_TRUE (reached) << "other windows covered the editor at every click";
    ASSERT_TRUE (h->turnUntil ([&] { return ! screen.shownOfThisProcess().empty(); })) << "no popup opened";

    if (c.action == HostAction::closes)
        h->close();
    else
        h->hide();
    EXPECT_TRUE (h->turnUntil ([&] { return screen.shownOfThisProcess().empty(); }))
        << screen.shownOfThisProcess().size() << " popup windows stay on screen";

    if (c.action == HostAction::hidesCloses)
        h->close();
    if (c.action == HostAction::hides)
        h->showAgain();
    else
        ASSERT_TRUE (h->open());
    EXPECT_TRUE (h->paints()) << "the editor never painted again";
    EXPECT_TRUE (screen.shownOfThisProcess().empty());
    h->close();
}

INSTANTIATE_TEST_SUITE_P (Hosts, EditorPopupsHost, ::testing::ValuesIn (popupCases),
                          [] (const ::testing::TestParamInfo<PopupCase>& p) { return std::string (p.param.name); });

// A window manager shows a new window a moment after the program asks: the chooser, not yet
// shown when it asks for the keyboard, must take it once it shows. The window manager would
// hold up the windows of every test on the display, so a child process of this program runs
// the case on an X server of its own.
namespace editor_popups_host
{
    const char* const kKeyboardChildFormat = "MBFX_KEYBOARD_CHILD_FORMAT";

    class EditorPopupsKeyboard : public ::testing::TestWithParam<host::Kind>
    {
    };
}

TEST_P (EditorPopupsKeyboard, AChooserTakesTheKeyboardOnceTheWindowManagerShowsIt)
{
    const testing_support::HangGuard guard ("AChooserTakesTheKeyboard", 2 * testing_support::kHungTestMs);
    std::string output;
    const int status = host::own_x_server::runChildTests ("EditorPopupsKeyboardChild.*", kKeyboardChildFormat,
                                                          GetParam() == host::Kind::vst2 ? "vst2" : "vst3", output);
    if (status == host::own_x_server::kNoServer)
        GTEST_SKIP() << "Xvfb is not installed";

    EXPECT_EQ (status, 0) << output;
    EXPECT_NE (output.find ("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ (output.find ("SKIPPED"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorPopupsKeyboard, ::testing::Values (host::Kind::vst2, host::Kind::vst3),
                          [] (const ::testing::TestParamInfo<host::Kind>& p) { return p.param == host::Kind::vst2 ? std::string ("Vst2") : std::string ("Vst3"); });

TEST (EditorPopupsKeyboardChild, TheSaveAsChooserTakesTheKeyboard)
{
    const char* format = std::getenv (kKeyboardChildFormat);
    if (format == nullptr)
        GTEST_SKIP() << "runs only as the child of EditorPopupsKeyboard";

    host::ScreenWindows screen;
    if (! screen.isOpen())
        std::_Exit (host::own_x_server::kDisplayRefused);
    testing_support::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the X server has no XTEST extension";

    auto h = makeHost (std::string (format) == "vst2" ? host::Kind::vst2 : host::Kind::vst3);
    ASSERT_TRUE (h->open());
    ASSERT_TRUE (h->paints()) << "the editor never painted";

    host::MapOnServeWindowManager manager;
    ASSERT_TRUE (manager.isActive());
    auto turnAndServe = [&] {
        h->turn();
        manager.serve();
    };

    pointer.moveTo (kSaveAsAt);
    for (int i = 0; i < 5; ++i)
        turnAndServe();
    pointer.press();
    for (int i = 0; i < 3; ++i)
        turnAndServe();
    pointer.release();

    unsigned long chooser = 0;
    ASSERT_TRUE (testing_support::waitUntil (
        [&] {
            const auto shown = screen.shownOfThisProcess();
            chooser = shown.empty() ? 0 : shown.front();
            return chooser != 0;
        },
        turnAndServe))
        << "the chooser never showed";
    EXPECT_TRUE (testing_support::waitUntil ([&] { return screen.hasKeyboard (chooser); }, turnAndServe))
        << "the chooser never took the keyboard";

    h->close();
    EXPECT_TRUE (testing_support::waitUntil ([&] { return screen.shownOfThisProcess().empty(); }, turnAndServe));
}
