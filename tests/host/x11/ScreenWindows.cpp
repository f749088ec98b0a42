#include "ScreenWindows.h"

#include <X11/Xatom.h>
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
    struct ScreenWindows::Impl
    {
        Display* display = nullptr;
    };

    namespace
    {
        // Other clients wait while it lives, so no window goes between two questions about it
        // (asking about a window that has gone is an X error, which ends the test host).
        struct ServerHeld
        {
            explicit ServerHeld (Display* display) : d (display) { XGrabServer (d); }
            ~ServerHeld()
            {
                XUngrabServer (d);
                XFlush (d);
            }
            Display* d;
        };

        // The process a window's _NET_WM_PID names; 0 without one.
        unsigned long processOf (Display* d, Window w)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            unsigned long pid = 0;
            if (XGetWindowProperty (d, w, XInternAtom (d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                                    &count, &remaining, &data)
                    == Success
                && data != nullptr && format == 32 && count == 1)
                pid = *reinterpret_cast<unsigned long*> (data);
            if (data != nullptr)
                XFree (data);
            return pid;
        }

        // The parent of a process, from /proc; 0 when it is gone.
        unsigned long parentOf (unsigned long pid)
        {
            std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
            std::string text;
            std::getline (stat, text);
            // The fields after the name, which may hold spaces and parentheses itself.
            const auto nameEnd = text.rfind (')');
            char state = 0;
            unsigned long parent = 0;
            if (nameEnd == std::string::npos || std::sscanf (text.c_str() + nameEnd + 1, " %c %lu", &state, &parent) != 2)
                return 0;
            return parent;
        }
    }

    ScreenWindows::ScreenWindows() : impl (std::make_unique<Impl>())
    {
        impl->display = XOpenDisplay (nullptr);
    }

    ScreenWindows::~ScreenWindows()
    {
        if (impl->display != nullptr)
            XCloseDisplay (impl->display);
    }

    bool ScreenWindows::isOpen() const { return impl->display != nullptr; }

    std::vector<unsigned long> ScreenWindows::shownOfThisProcess()
    {
        std::vector<unsigned long> windows;
        auto* d = impl->display;
        const ServerHeld held (d);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
            return windows;

        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            const auto self = (unsigned long) getpid();
            if (const auto pid = processOf (d, children[i]); pid == self || (pid != 0 && parentOf (pid) == self))
                windows.push_back (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return windows;
    }

    bool ScreenWindows::hasKeyboard (unsigned long topLevel)
    {
        auto* d = impl->display;
        const ServerHeld held (d);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (d, &focus, &revert);

        // Up from the focus window to the root.
        while (focus != None && focus != PointerRoot && focus != DefaultRootWindow (d))
        {
            if (focus == topLevel)
                return true;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree (d, focus, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree (children);
            focus = parent;
        }
        return false;
    }

    int numTopLevelWindowsOfThisProcess()
    {
        ScreenWindows screen;
        return screen.isOpen() ? (int) screen.shownOfThisProcess().size() : 0;
    }

    void raiseWindow (unsigned long window)
    {
        // Through XCB, which reports a window that went meanwhile as a failed request, not
        // through Xlib's error handler.
        auto* connection = xcb_connect (nullptr, nullptr);
        if (xcb_connection_has_error (connection) == 0)
        {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            std::free (xcb_request_check (connection, xcb_configure_window_checked (connection, (xcb_window_t) window,
                                                                                    XCB_CONFIG_WINDOW_STACK_MODE, &above)));
        }
        xcb_disconnect (connection);
    }

    //==============================================================================
    struct MapOnServeWindowManager::Impl
    {
        Display* display = nullptr;

        // Only one client may redirect the root's structure requests: a second one gets BadAccess.
        static int refused (Display*, XErrorEvent*)
        {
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

        XSync (d, False);
        Impl::redirectRefused() = false;
        auto* previous = XSetErrorHandler (Impl::refused);
        XSelectInput (d, DefaultRootWindow (d), SubstructureRedirectMask);
        XSync (d, False);
        XSetErrorHandler (previous);

        if (Impl::redirectRefused())
            XCloseDisplay (d);
        else
            impl->display = d;
    }

    MapOnServeWindowManager::~MapOnServeWindowManager()
    {
        if (impl->display == nullptr)
            return;
        serve();
        XCloseDisplay (impl->display);
    }

    bool MapOnServeWindowManager::isActive() const { return impl->display != nullptr; }

    void MapOnServeWindowManager::serve()
    {
        auto* d = impl->display;
        if (d == nullptr)
            return;

        XSync (d, False);
        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);
            if (event.type == MapRequest)
            {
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
                XConfigureWindow (d, request.window, (unsigned) request.value_mask, &changes);
            }
        }
        XSync (d, False);
    }
}
