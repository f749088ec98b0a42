#pragma once

#include <memory>
#include <vector>

// The X server's top-level windows as a window manager sees them, read on a connection of the
// test's own: which windows show, and which one has the keyboard.
namespace host
{
    class ScreenWindows
    {
    public:
        // Opens the display named by DISPLAY; isOpen() tells whether that worked.
        ScreenWindows();
        ~ScreenWindows();

        bool isOpen() const;

        // The top-level windows of this process that show now (viewable children of the root
        // whose _NET_WM_PID is this process's, as the framework marks every window it makes,
        // or a child process's, such as a desktop file chooser it started; the test host's own
        // windows carry no such mark). Other processes' windows, such as those of tests running
        // beside this one, are left out.
        std::vector<unsigned long> shownOfThisProcess();

        // Whether the keyboard focus is on topLevel or a window inside it.
        bool hasKeyboard (unsigned long topLevel);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };

    // The number of windows shownOfThisProcess finds; 0 without a display.
    int numTopLevelWindowsOfThisProcess();

    // Puts a top-level window above its siblings, over the windows of other tests that share
    // the display. A window that has gone is left alone.
    void raiseWindow (unsigned long window);

    // The least a window manager does: it takes the server's map and configure requests of
    // top-level windows and grants them, but only when served, as a real one maps a window a
    // moment after the request. A client that maps a top-level window and asks at once whether
    // it shows finds it not shown yet. It sets no focus. It holds up every client of the
    // display: a test runs it on a server of its own. Where another window manager runs,
    // isActive() is false and serve() does nothing.
    class MapOnServeWindowManager
    {
    public:
        MapOnServeWindowManager();
        ~MapOnServeWindowManager();

        bool isActive() const;

        // Grants the requests made since the last turn.
        void serve();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
