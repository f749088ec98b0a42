#pragma once

#include <memory>

// Whether anything of the plug-in handles its editor's X events right now, seen from outside the
// plug-in: the test sends the editor's window a window manager's ping (_NET_WM_PING), which the
// framework answers while it handles that window's events, and watches the plug-in's own
// connection to the X server through the RECORD extension for the answer. The answer can only
// come once a thread of the plug-in has read the ping, after every event the X server had sent
// the window before it. Two connections of its own; libXtst (which holds the RECORD functions)
// is opened at run time.
namespace host
{
    class EditorPing
    {
    public:
        EditorPing();
        ~EditorPing();

        EditorPing (const EditorPing&) = delete;
        EditorPing& operator= (const EditorPing&) = delete;

        // Starts watching the requests of the client that made the window inside hostWindow (the
        // embedded editor's): false without a display, the RECORD extension or such a window, or
        // when the server has not begun to record after deadlineMs.
        bool watch (unsigned long hostWindow, int deadlineMs);

        // Pings the watched window, after every request of this process's other connections that
        // the X server has answered (the pointer's moves, once it has waited for the server).
        // Returns the ping's number; each ping has a higher one.
        unsigned send();

        // Whether the plug-in has answered ping number or a later one.
        bool answered (unsigned number);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
