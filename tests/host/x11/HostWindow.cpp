#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace host
{
    struct HostWindow::Impl
    {
        Display* display = nullptr;
        Window window = 0;
        // Questions about windows of other clients (the plug-in's, other tests'), which may go
        // at any moment: XCB reports such a window as a failed reply, where Xlib's error
        // handler would end the test host.
        xcb_connection_t* queries = nullptr;
        bool offScreenCopy = false;
        bool focusLeft = false;
        bool handsFocusToEditor = false;
        bool watchesConfigures = false;
        std::vector<HostWindow::Configure> configures;

        // The window's contents, read from the server's off-screen copy of it where the window
        // has one (so parts beyond the screen's edge read as drawn), else from the screen.
        XImage* read (int x, int y, unsigned width, unsigned height)
        {
            if (! offScreenCopy)
                return XGetImage (display, window, x, y, width, height, AllPlanes, ZPixmap);

            const Pixmap pixmap = XCompositeNameWindowPixmap (display, window);
            auto* image = XGetImage (display, pixmap, x, y, width, height, AllPlanes, ZPixmap);
            XFreePixmap (display, pixmap);
            return image;
        }

        // Whether the keyboard focus is on this window (where itself counts) or a window inside.
        bool focusWithin (bool itselfCounts)
        {
            if (queries == nullptr || window == 0)
                return false;

            xcb_generic_error_t* error = nullptr;
            auto* focus = xcb_get_input_focus_reply (queries, xcb_get_input_focus (queries), &error);
            std::free (error);
            const xcb_window_t focused = focus != nullptr ? focus->focus : (xcb_window_t) XCB_NONE;
            std::free (focus);
            if (focused == XCB_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || (! itselfCounts && focused == window))
                return false;

            // Up from the focused window (another client's, which may go meanwhile): this one is
            // among its ancestors.
            for (xcb_window_t w = focused; w != 0;)
            {
                if (w == window)
                    return true;
                error = nullptr;
                auto* tree = xcb_query_tree_reply (queries, xcb_query_tree (queries, w), &error);
                std::free (error);
                if (tree == nullptr)
                    return false;
                w = tree->parent == tree->root ? 0 : tree->parent;
                std::free (tree);
            }
            return false;
        }

        // The embedded editor's window (the first child), if it shows; 0 otherwise.
        xcb_window_t shownChild()
        {
            if (queries == nullptr || window == 0)
                return 0;
            xcb_generic_error_t* error = nullptr;
            auto* tree = xcb_query_tree_reply (queries, xcb_query_tree (queries, (xcb_window_t) window), &error);
            std::free (error);
            xcb_window_t child = 0;
            if (tree != nullptr && xcb_query_tree_children_length (tree) > 0)
                child = xcb_query_tree_children (tree)[0];
            std::free (tree);
            if (child == 0)
                return 0;
            error = nullptr;
            auto* attributes = xcb_get_window_attributes_reply (queries, xcb_get_window_attributes (queries, child), &error);
            std::free (error);
            const bool shows = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free (attributes);
            return shows ? child : 0;
        }

        // Focus to the editor's window, with the current time as Carla gives it; an error (the
        // window went meanwhile) comes back as a reply here and is dropped.
        void handFocusToEditor()
        {
            if (const auto child = shownChild())
                std::free (xcb_request_check (queries, xcb_set_input_focus_checked (queries, XCB_INPUT_FOCUS_POINTER_ROOT, child,
                                                                                    XCB_CURRENT_TIME)));
        }
    };

    HostWindow::HostWindow() : impl (std::make_unique<Impl>())
    {
        impl->display = XOpenDisplay (nullptr);
        impl->queries = xcb_connect (nullptr, nullptr);
        if (xcb_connection_has_error (impl->queries) != 0)
        {
            xcb_disconnect (impl->queries);
            impl->queries = nullptr;
        }
    }

    HostWindow::~HostWindow()
    {
        destroy();
        if (impl->display != nullptr)
            XCloseDisplay (impl->display);
        if (impl->queries != nullptr)
            xcb_disconnect (impl->queries);
    }

    bool HostWindow::isOpen() const { return impl->display != nullptr; }

    void HostWindow::create (int width, int height, std::uint32_t backgroundRgb)
    {
        auto* d = impl->display;
        const int screen = DefaultScreen (d);
        impl->window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                            BlackPixel (d, screen), backgroundRgb);
        XSelectInput (d, impl->window, StructureNotifyMask | SubstructureNotifyMask | FocusChangeMask);

        // An editor at twice its size is wider than many virtual screens: the server keeps the
        // whole window off screen as well, where it offers that.
        int eventBase = 0, errorBase = 0, major = 0, minor = 2;
        impl->offScreenCopy = XCompositeQueryExtension (d, &eventBase, &errorBase) != 0
                              && XCompositeQueryVersion (d, &major, &minor) != 0 && (major > 0 || minor >= 2);
        if (impl->offScreenCopy)
            XCompositeRedirectWindow (d, impl->window, CompositeRedirectAutomatic);

        // Every toolkit announces the close protocol on its top-level windows.
        Atom deleteWindow = XInternAtom (d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols (d, impl->window, &deleteWindow, 1);

        XMapWindow (d, impl->window);
        XSync (d, False);
    }

    void HostWindow::destroy()
    {
        if (impl->window == 0)
            return;
        XDestroyWindow (impl->display, impl->window);
        XSync (impl->display, False);
        impl->window = 0;
        impl->offScreenCopy = false;
    }

    unsigned long HostWindow::windowId() const { return impl->window; }

    void HostWindow::resize (int width, int height)
    {
        XResizeWindow (impl->display, impl->window, (unsigned) width, (unsigned) height);
        XSync (impl->display, False);
    }

    HostWindow::Geometry HostWindow::geometry()
    {
        Geometry g;
        XWindowAttributes attributes {};
        if (impl->window == 0 || XGetWindowAttributes (impl->display, impl->window, &attributes) == 0)
            return g;
        Window child = 0;
        XTranslateCoordinates (impl->display, impl->window, attributes.root, 0, 0, &g.x, &g.y, &child);
        g.width = attributes.width;
        g.height = attributes.height;
        return g;
    }

    void HostWindow::move (int x, int y)
    {
        if (impl->window == 0)
            return;
        XMoveWindow (impl->display, impl->window, x, y);
        XSync (impl->display, False);
    }

    void HostWindow::setMapped (bool mapped)
    {
        if (impl->window == 0)
            return;
        if (mapped)
            XMapWindow (impl->display, impl->window);
        else
            XUnmapWindow (impl->display, impl->window);
        XSync (impl->display, False);
    }

    std::pair<int, int> HostWindow::childSize()
    {
        auto* c = impl->queries;
        if (c == nullptr || impl->window == 0)
            return { 0, 0 };

        xcb_generic_error_t* error = nullptr;
        auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, (xcb_window_t) impl->window), &error);
        std::free (error);
        error = nullptr;
        std::pair<int, int> size { 0, 0 };
        if (tree != nullptr && xcb_query_tree_children_length (tree) > 0)
        {
            const auto child = xcb_query_tree_children (tree)[0];
            auto* g = xcb_get_geometry_reply (c, xcb_get_geometry (c, child), &error);
            std::free (error);
            if (g != nullptr)
                size = { g->width, g->height };
            std::free (g);
        }
        std::free (tree);
        return size;
    }

    void HostWindow::raise()
    {
        if (impl->window == 0)
            return;
        XRaiseWindow (impl->display, impl->window);
        XSync (impl->display, False);
    }

    bool HostWindow::isTopmostAt (int x, int y)
    {
        const Window root = DefaultRootWindow (impl->display);
        Window child = 0;
        int childX = 0, childY = 0;
        return impl->window != 0 && XTranslateCoordinates (impl->display, root, root, x, y, &childX, &childY, &child) != 0
               && child == impl->window;
    }

    bool HostWindow::holdsKeyboardFocus() { return impl->focusWithin (true); }

    bool HostWindow::editorHoldsKeyboardFocus() { return impl->focusWithin (false); }

    bool HostWindow::lostKeyboardFocus()
    {
        handleEvents();
        const bool left = impl->focusLeft;
        impl->focusLeft = false;
        return left;
    }

    void HostWindow::takeKeyboardFocus()
    {
        if (impl->window == 0)
            return;
        XSetInputFocus (impl->display, impl->window, RevertToPointerRoot, CurrentTime);
        XSync (impl->display, False);
    }

    void HostWindow::setHandsFocusToEditor (bool hands) { impl->handsFocusToEditor = hands; }

    void HostWindow::handleEvents()
    {
        while (XPending (impl->display) > 0)
        {
            XEvent event;
            XNextEvent (impl->display, &event);
            if (event.type == ConfigureNotify && impl->watchesConfigures)
                impl->configures.push_back ({ event.xconfigure.window != impl->window, event.xconfigure.width, event.xconfigure.height });
            if (event.type == FocusIn && event.xfocus.window == impl->window && impl->handsFocusToEditor)
                impl->handFocusToEditor();
            // Out of this window and every window inside it; not into one inside it, nor away
            // from the pointer's window while the focus followed the pointer.
            if (event.type == FocusOut && event.xfocus.window == impl->window)
            {
                const auto detail = event.xfocus.detail;
                if (detail == NotifyAncestor || detail == NotifyVirtual || detail == NotifyNonlinear || detail == NotifyNonlinearVirtual)
                    impl->focusLeft = true;
            }
        }
        XFlush (impl->display);
    }

    void HostWindow::watchConfigures() { impl->watchesConfigures = true; }

    std::vector<HostWindow::Configure> HostWindow::takeConfigures()
    {
        XSync (impl->display, False);
        handleEvents();
        return std::exchange (impl->configures, {});
    }

    int HostWindow::fileDescriptor() const { return ConnectionNumber (impl->display); }

    std::uint32_t HostWindow::pixelAt (int x, int y)
    {
        auto* image = impl->read (x, y, 1, 1);
        if (image == nullptr)
            return 0;
        const auto pixel = (std::uint32_t) XGetPixel (image, 0, 0) & 0xffffffu;
        XDestroyImage (image);
        return pixel;
    }

    std::vector<std::uint32_t> HostWindow::capture (int& width, int& height)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (impl->display, impl->window, &attributes);
        width = attributes.width;
        height = attributes.height;

        std::vector<std::uint32_t> pixels;
        auto* image = impl->read (0, 0, (unsigned) width, (unsigned) height);
        if (image == nullptr)
            return pixels;

        pixels.reserve ((size_t) width * (size_t) height);
        // Rows of 32-bit pixels in the machine's byte order are copied as they are: a pixel at a
        // time through XGetPixel takes long enough for a whole window that the editor, whose
        // message loop waits meanwhile, takes its window for one no longer on screen.
        const std::uint32_t one = 1;
        const bool littleEndian = *reinterpret_cast<const unsigned char*> (&one) == 1;
        const bool plainRows = image->bits_per_pixel == 32 && image->byte_order == (littleEndian ? LSBFirst : MSBFirst);
        for (int y = 0; y < height; ++y)
        {
            if (plainRows)
            {
                const auto* row = image->data + (std::ptrdiff_t) y * image->bytes_per_line;
                for (int x = 0; x < width; ++x)
                {
                    std::uint32_t pixel;
                    std::memcpy (&pixel, row + 4 * x, sizeof (pixel));
                    pixels.push_back (pixel & 0xffffffu);
                }
            }
            else
            {
                for (int x = 0; x < width; ++x)
                    pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0xffffffu);
            }
        }

        XDestroyImage (image);
        return pixels;
    }

    bool HostWindow::serverHasAtom (const char* name)
    {
        Display* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return false;
        const bool exists = XInternAtom (d, name, True) != None;
        XCloseDisplay (d);
        return exists;
    }
}
