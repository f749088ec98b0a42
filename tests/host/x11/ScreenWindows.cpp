/*
 * Finds which top-level windows on screen belong to the test host or a process it started, and
 * where the keyboard focus sits. It walks window trees over an XCB connection opened once, keeping
 * the connection, the root and the _NET_WM_PID atom in Impl. Two free functions open connections
 * of their own for a single count or raise. MapOnServeWindowManager acts as a minimal window
 * manager: it takes over the root's structure requests when no other client holds them, and grants
 * map and configure requests each time serve() runs and once more on destruction.
 */
#include "ScreenWindows.h"

#include <X11/Xlib.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace host
{
    // Asked on an XCB connection of its own, which reports a window that goes between two
    // questions about it as a failed reply, not through Xlib's error handler (which would end
    // the test host). No server grab: a test that asks in a loop would hold up every other
    // client of a shared display, the plug-in's own connections among them.
    struct ScreenWindows::Impl
    {
        // Null when connecting failed; the queries then answer empty or false.
        xcb_connection_t* connection = nullptr;
        xcb_window_t root = 0;
        // Stays XCB_ATOM_NONE if interning failed, so no property is found and processOf gives 0.
        xcb_atom_t pidAtom = XCB_ATOM_NONE;
    };

    namespace
    {
        // The parent of a process, from /proc; 0 when it is gone.
        unsigned long parentOf (unsigned long pid)
        {
            // A line of the form pid (name) state ppid and so on; e.g. 1234 (my (app)) S 1000
            // gives state S and parent 1000, because the last closing parenthesis ends the name.
            std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
            std::string text;
            std::getline (stat, text);
            // The fields after the name, which may hold spaces and parentheses itself.
            const auto nameEnd = text.rfind (')');
            char state = 0;
            unsigned long parent = 0;
            // A missing file reads as an empty line, which has no parenthesis and so gives 0.
            if (nameEnd == std::string::npos || std::sscanf (text.c_str() + nameEnd + 1, " %c %lu", &state, &parent) != 2)
                return 0;
            return parent;
        }

        // The process a window's _NET_WM_PID names; 0 without one or once the window has gone.
        unsigned long processOf (xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom)
        {
            auto* reply = xcb_get_property_reply (
                connection, xcb_get_property (connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            unsigned long pid = 0;
            if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length (reply) == 4)
                pid = *static_cast<const std::uint32_t*> (xcb_get_property_value (reply));
            std::free (reply);
            return pid;
        }

        bool isViewable (xcb_connection_t* connection, xcb_window_t window)
        {
            auto* reply = xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, window),
                                                           nullptr);
            const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free (reply);
            return viewable;
        }

        // The parent of a window; 0 once it has gone.
        xcb_window_t parentWindowOf (xcb_connection_t* connection, xcb_window_t window)
        {
            auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, window), nullptr);
            const xcb_window_t parent = tree != nullptr ? tree->parent : 0;
            std::free (tree);
            return parent;
        }
    }

    ScreenWindows::ScreenWindows() : impl (std::make_unique<Impl>())
    {
        int screenNumber = 0;
        auto* connection = xcb_connect (nullptr, &screenNumber);
        // A failed XCB connection still needs xcb_disconnect; impl->connection stays null.
        if (xcb_connection_has_error (connection) != 0)
        {
            xcb_disconnect (connection);
            return;
        }
        auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
        // Steps to the screen number the display name chose, so that root is that screen's root.
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next (&screens);

        const char pidName[] = "_NET_WM_PID";
        auto* atom = xcb_intern_atom_reply (connection, xcb_intern_atom (connection, 0, sizeof (pidName) - 1, pidName),
                                            nullptr);
        impl->pidAtom = atom != nullptr ? atom->atom : xcb_atom_t { XCB_ATOM_NONE };
        std::free (atom);
        impl->root = screens.data->root;
        impl->connection = connection;
    }

    ScreenWindows::~ScreenWindows()
    {
        if (impl->connection != nullptr)
            xcb_disconnect (impl->connection);
    }

    bool ScreenWindows::isOpen() const { return impl->connection != nullptr; }

    std::vector<unsigned long> ScreenWindows::shownOfThisProcess()
    {
        std::vector<unsigned long> windows;
        auto* connection = impl->connection;
        if (connection == nullptr)
            return windows;
        auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, impl->root), nullptr);
        if (tree == nullptr)
            return windows;

        // A window counts if its PID is this process or a direct child of it; grandchildren are
        // not followed.
        const auto self = (unsigned long) getpid();
        const auto* children = xcb_query_tree_children (tree);
        for (int i = 0; i < xcb_query_tree_children_length (tree); ++i)
        {
            // Unmapped windows are skipped before the PID is read.
            if (! isViewable (connection, children[i]))
                continue;
            // pid 0 means no _NET_WM_PID or a window that went, and is never looked up in /proc.
            if (const auto pid = processOf (connection, children[i], impl->pidAtom);
                pid == self || (pid != 0 && parentOf (pid) == self))
                windows.push_back (children[i]);
        }
        std::free (tree);
        return windows;
    }

    bool ScreenWindows::hasKeyboard (unsigned long topLevel)
    {
        auto* connection = impl->connection;
        if (connection == nullptr)
            return false;
        auto* focus = xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr);
        xcb_window_t window = focus != nullptr ? focus->focus : 0;
        std::free (focus);

        // Up from the focus window to the root (None is 0, PointerRoot 1).
        while (window > 1 && window != impl->root)
        {
            if (window == topLevel)
                return true;
            // A vanished window's parent reads as 0, which ends the walk.
            window = parentWindowOf (connection, window);
        }
        return false;
    }

    int numTopLevelWindowsOfThisProcess()
    {
        // A connection of its own, opened and closed for this one count.
        ScreenWindows screen;
        return (int) screen.shownOfThisProcess().size();
    }

    void raiseWindow (unsigned long window)
    {
        auto* connection = xcb_connect (nullptr, nullptr);
        if (xcb_connection_has_error (connection) == 0)
        {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            // The checked request brings back the error of a window that went as a reply, freed
            // here instead of reaching the event queue.
            std::free (xcb_request_check (connection, xcb_configure_window_checked (connection, (xcb_window_t) window,
                                                                                    XCB_CONFIG_WINDOW_STACK_MODE, &above)));
        }
        // A failed connection is disconnected too.
        xcb_disconnect (connection);
    }

    //==============================================================================
    struct MapOnServeWindowManager::Impl
    {
        Display* display = nullptr;

        // Only one client may redirect the root's structure requests: a second one gets BadAccess.
        static int refused (Display*, XErrorEvent*)
        {
            // Any error while this handler is in place counts as a refusal; the flag is
            // function-local static because Xlib handlers take no context.
            redirectRefused() = true;
            return 0;
        }

        static bool& redirectRefused()
        {
            static bool refusedFlag = false;
            return refusedFlag;
        }
    };

    MapOnServeWindowManager::MapOnServeWindowManager() : impl (std::make_unique<Impl>())
    {
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return;

        // Synced first so errors from earlier requests don't reach the temporary handler.
        XSync (d, False);
        Impl::redirectRefused() = false;
        auto* previous = XSetErrorHandler (Impl::refused);
        XSelectInput (d, DefaultRootWindow (d), SubstructureRedirectMask);
        // The second sync makes a BadAccess arrive while refused is still installed.
        XSync (d, False);
        XSetErrorHandler (previous);

        // Refused: another client already manages the root, so this connection closes and the
        // object stays inactive.
        if (Impl::redirectRefused())
            XCloseDisplay (d);
        else
            impl->display = d;
    }

    MapOnServeWindowManager::~MapOnServeWindowManager()
    {
        if (impl->display == nullptr)
            return;
        // Grants requests still pending before the connection closes, so no window is left waiting
        // to be mapped.
        serve();
        XCloseDisplay (impl->display);
    }

    bool MapOnServeWindowManager::isActive() const { return impl->display != nullptr; }

    void MapOnServeWindowManager::serve()
    {
        auto* d = impl->display;
        if (d == nullptr)
            return;

        // Synced first so requests the server has already redirected are in the queue before it is
        // drained.
        XSync (d, False);
        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);
            if (event.type == MapRequest)
            {
                // Each map request is granted as it stands.
                XMapWindow (d, event.xmaprequest.window);
            }
            else if (event.type == ConfigureRequest)
            {
                const auto& request = event.xconfigurerequest;
                XWindowChanges changes {};
                changes.x = request.x;
                changes.y = request.y;
                changes.width = request.width;
                changes.height = request.height;
                changes.border_width = request.border_width;
                changes.sibling = request.above;
                changes.stack_mode = request.detail;
                // The client's own value_mask picks which fields apply, so fields it did not ask
                // for are left unchanged.
                XConfigureWindow (d, request.window, (unsigned) request.value_mask, &changes);
            }
        }
        // Sends the granted changes and waits for the server to process them.
        XSync (d, False);
    }
}
