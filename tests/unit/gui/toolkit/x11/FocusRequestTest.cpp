// A focus request names a window that the host, another X client, may unmap or destroy at any
// time (a removal while the editor is open): before the check that it is viewable, or between
// the check and the request itself. The server's error must not reach the host's X error
// handler: Xlib's own ends the process.

// The framework's X11 declarations come with its module header only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "GuiTestSupport.h"
#include "TestHelpers.h"

#include <vector>

namespace focus_request_test
{
    struct DesktopWindow : juce::Component
    {
        DesktopWindow() { setBounds (0, 0, 300, 200); }
        ~DesktopWindow() override { removeFromDesktop(); }
    };

    // The errors the "host's" handler saw, by request code.
    std::vector<int> hostHandlerSaw;

    int hostHandler (::Display*, XErrorEvent* event)
    {
        hostHandlerSaw.push_back ((int) event->request_code);
        return 0;
    }

    // Stands in for the host: the first time the framework checks `watched`, the host unmaps
    // `unmapped` right after the answer, before the framework's next request.
    struct UnmapAfterCheck
    {
        static inline juce::X11Symbols::XGetWindowAttributes real = nullptr;
        static inline ::Window watched = 0, unmapped = 0;
        static inline bool fired = false;

        static Status check (::Display* display, ::Window window, XWindowAttributes* attributes)
        {
            const auto status = real (display, window, attributes);

            if (window == watched && ! fired)
            {
                fired = true;
                juce::X11Symbols::getInstance()->xUnmapWindow (display, unmapped);
            }

            return status;
        }

        UnmapAfterCheck (::Window watchedWindow, ::Window unmappedWindow)
        {
            auto& x = *juce::X11Symbols::getInstance();
            real = x.xGetWindowAttributes;
            watched = watchedWindow;
            unmapped = unmappedWindow;
            fired = false;
            x.xGetWindowAttributes = check;
        }

        ~UnmapAfterCheck() { juce::X11Symbols::getInstance()->xGetWindowAttributes = real; }
    };

    class FocusRequestTest : public testing_support::GuiTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "focus requests need a display";
            GuiTest::SetUp();
            display = juce::XWindowSystem::getInstance()->getDisplay();
            ASSERT_NE (display, nullptr);
        }

        void TearDown() override
        {
            testing_support::ignoreXErrors();
            GuiTest::TearDown();
        }

        // From here on, X errors reach a handler that records them, as a host's would.
        void handOverToTheHostsHandler()
        {
            x.xSync (display, False);
            hostHandlerSaw.clear();
            x.xSetErrorHandler (hostHandler);
        }

        // Reads every answer still on its way, so that an error of a request sent meanwhile has
        // reached a handler.
        void collectErrors() { x.xSync (display, False); }

        // Shows host as a window of its own and editor inside it, as a host shows an editor.
        static void showInside (DesktopWindow& host, DesktopWindow& editor)
        {
            testing_support::showOnDesktop (host);
            editor.setVisible (true);
            editor.addToDesktop (0, host.getPeer()->getNativeHandle());
            ASSERT_NE (editor.getPeer(), nullptr);
        }

        static ::Window windowOf (juce::Component& component)
        {
            return (::Window) (juce::pointer_sized_uint) component.getPeer()->getNativeHandle();
        }

        juce::X11Symbols& x = *juce::X11Symbols::getInstance();
        ::Display* display = nullptr;
    };
}

using namespace focus_request_test;

TEST_F (FocusRequestTest, AFocusGrabOnAnEditorWhoseHostWindowGoesMeanwhileIsRefusedQuietly)
{
    DesktopWindow host, editor;
    ASSERT_NO_FATAL_FAILURE (showInside (host, editor));
    ASSERT_FALSE (editor.getPeer()->isFocused());

    handOverToTheHostsHandler();
    {
        const UnmapAfterCheck hostUnmaps (windowOf (editor), windowOf (host));
        editor.getPeer()->grabFocus();
        ASSERT_TRUE (UnmapAfterCheck::fired) << "the grab checked the editor's window";
    }
    collectErrors();

    EXPECT_EQ (hostHandlerSaw, std::vector<int> {}) << "request codes the host's handler saw (42: X_SetInputFocus)";
    EXPECT_FALSE (editor.getPeer()->isFocused());
}

TEST_F (FocusRequestTest, AFocusGrabOnAnEditorWhoseHostWindowIsAlreadyDestroyedIsRefusedQuietly)
{
    DesktopWindow host, editor;
    ASSERT_NO_FATAL_FAILURE (showInside (host, editor));

    // The host destroys its window, and the editor's window inside it goes with it, before the
    // plug-in hears of it.
    handOverToTheHostsHandler();
    x.xDestroyWindow (display, windowOf (host));
    editor.getPeer()->grabFocus();
    collectErrors();

    EXPECT_EQ (hostHandlerSaw, std::vector<int> {}) << "request codes the host's handler saw (3: X_GetWindowAttributes)";
}

TEST_F (FocusRequestTest, AWindowManagersTakeFocusForAWindowUnmappedMeanwhileIsRefusedQuietly)
{
    DesktopWindow popup;
    testing_support::showOnDesktop (popup);
    ASSERT_NE (popup.getPeer(), nullptr);
    const auto window = windowOf (popup);

    // What a window manager sends a window that takes the focus itself.
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = x.xInternAtom (display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = (long) x.xInternAtom (display, "WM_TAKE_FOCUS", False);
    message.xclient.data.l[1] = CurrentTime;

    handOverToTheHostsHandler();
    {
        const UnmapAfterCheck windowGoes (window, window);
        x.xSendEvent (display, window, False, NoEventMask, &message);
        x.xFlush (display);

        // The framework reads the message in its event loop.
        ASSERT_TRUE (testing_support::pumpUntil ([] { return UnmapAfterCheck::fired; }))
            << "the framework answered the window manager's message";
    }
    collectErrors();

    EXPECT_EQ (hostHandlerSaw, std::vector<int> {}) << "request codes the host's handler saw (42: X_SetInputFocus)";
}

namespace focus_request_test
{
    // Stands in for another X client of the host's process (its own display connection) whose
    // refused request is answered while the framework asks about a window.
    struct OtherDisplayErrorDuringQuery
    {
        static inline juce::X11Symbols::XQueryTree real = nullptr;
        static inline ::Display* other = nullptr;

        static Status query (::Display* display, ::Window window, ::Window* root, ::Window* parent, ::Window** children,
                             unsigned int* count)
        {
            if (other != nullptr)
            {
                auto& x = *juce::X11Symbols::getInstance();
                x.xUnmapWindow (other, (::Window) 1); // no such window: BadWindow on the other display
                x.xSync (other, False);
                other = nullptr;
            }

            return real (display, window, root, parent, children, count);
        }

        explicit OtherDisplayErrorDuringQuery (::Display* otherDisplay)
        {
            auto& x = *juce::X11Symbols::getInstance();
            real = x.xQueryTree;
            other = otherDisplay;
            x.xQueryTree = query;
        }

        ~OtherDisplayErrorDuringQuery() { juce::X11Symbols::getInstance()->xQueryTree = real; }
    };
}

// Asking whether a window that is already gone (the focus window of a dialog closed while its
// events were queued) lies inside the editor's gives no, and the server's BadWindow reaches no
// handler of the host's; while the framework asks, the errors of the host's own display
// connections still reach its handler.
TEST_F (FocusRequestTest, AQueryAboutAGoneWindowFailsQuietlyAndLeavesOtherDisplaysErrorsToTheHost)
{
    DesktopWindow host, editor, gone;
    ASSERT_NO_FATAL_FAILURE (showInside (host, editor));
    testing_support::showOnDesktop (gone);
    const auto goneWindow = windowOf (gone);
    x.xDestroyWindow (display, goneWindow);

    handOverToTheHostsHandler();
    EXPECT_FALSE (juce::XWindowSystem::getInstance()->isParentWindowOf (windowOf (editor), goneWindow));
    collectErrors();
    EXPECT_EQ (hostHandlerSaw, std::vector<int> {}) << "request codes the host's handler saw (15: X_QueryTree)";

    ::Display* const other = x.xOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    {
        const OtherDisplayErrorDuringQuery otherClientErrs (other);
        EXPECT_TRUE (juce::XWindowSystem::getInstance()->isParentWindowOf (windowOf (host), windowOf (editor)));
    }
    x.xCloseDisplay (other);
    EXPECT_EQ (hostHandlerSaw, std::vector<int> { 10 }) << "the other display's refused X_UnmapWindow (10)";
}
