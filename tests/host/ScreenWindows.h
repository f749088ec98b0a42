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
        // whose _NET_WM_PID is this process's, as the framework marks every window it makes;
        // the test host's own windows carry no such mark). Other processes' windows, such as
        // those of tests running beside this one, are left out.
        std::vector<unsigned long> shownOfThisProcess();

        // Whether the keyboard focus is on topLevel or a window inside it.
        bool hasKeyboard (unsigned long topLevel);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
