#pragma once

// The windows a process puts at the top of the X server's window tree (menus, dialogs: what an
// editor opens beside its host's window), asked and stacked on a connection of its own through
// XCB, which reports a window that goes meanwhile as a failed reply, not through Xlib's error
// handler.
namespace host
{
    // The mapped top-level windows on the display named by DISPLAY whose _NET_WM_PID is this
    // process or a child of it (a desktop file chooser it started); 0 without a display.
    int numTopLevelWindowsOfThisProcess();

    // Puts a top-level window above its siblings, over the windows of other tests that share
    // the display.
    void raiseWindow (unsigned long window);
}
