#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A top-level X window of the test host's own, on its own display connection, made with plain
// Xlib as a non-JUCE DAW makes the window it embeds a plug-in editor in. The test host installs
// no X error handler: an X error from the plug-in or from here ends the process, as it does in
// such a host.
namespace host
{
    class HostWindow
    {
    public:
        // Opens the display named by DISPLAY; isOpen() tells whether that worked.
        HostWindow();
        ~HostWindow();

        bool isOpen() const;

        // Creates and maps the window, filled with backgroundRgb.
        void create (int width, int height, std::uint32_t backgroundRgb);
        void destroy();

        // The X window ID a plug-in editor is embedded in (0 before create).
        unsigned long windowId() const;

        void resize (int width, int height);

        // The window's place on the screen and its size, as the X server has them.
        struct Geometry
        {
            int x = 0, y = 0, width = 0, height = 0;
        };
        Geometry geometry();

        // Moves the window's top left corner to (x, y) on the screen.
        void move (int x, int y);

        // Unmaps or maps the window again, as a host hides and shows an editor's window without
        // closing the editor.
        void setMapped (bool mapped);

        // The size of the editor's embedded child window as the X server has it; {0, 0} while
        // there is none.
        std::pair<int, int> childSize();

        // Puts the window above every other window of the screen.
        void raise();

        // Whether the window is the one the screen shows at (x, y): no other top-level window
        // covers it there.
        bool isTopmostAt (int x, int y);

        // Whether the X server's keyboard focus is on this window or a window inside it (an
        // embedded editor that took the focus).
        bool holdsKeyboardFocus();

        // Whether the keyboard focus is on a window inside this one (the embedded editor's),
        // not on this window itself.
        bool editorHoldsKeyboardFocus();

        // Whether the keyboard focus has left this window and the windows inside it since the
        // last call (another client took it: keys typed meanwhile went elsewhere).
        bool lostKeyboardFocus();

        // Gives this window itself the keyboard focus, as a window manager does when the user
        // clicks into it: the editor's window inside loses it.
        void takeKeyboardFocus();

        // As Carla does: whenever this window gets the keyboard focus, it hands it on to the
        // editor's window inside (its first child, if that shows), while handling its events.
        // Off unless set.
        void setHandsFocusToEditor (bool hands);

        // Handles this connection's pending events and flushes its requests.
        void handleEvents();

        // A change of size or place of this window or of a window inside it (the editor's), as
        // the X server reported it (ConfigureNotify).
        struct Configure
        {
            bool inside = false; // a window inside this one
            int width = 0, height = 0;
        };

        // From now on, the configure events that handleEvents meets are kept, in the server's
        // order.
        void watchConfigures();

        // The configure events kept since the last call, after a round trip to the server (every
        // request that it has carried out so far is reported).
        std::vector<Configure> takeConfigures();

        // The file descriptor of this connection (for the host's run loop).
        int fileDescriptor() const;

        // Whether the X server named by DISPLAY knows the atom name (false without a server),
        // asked on a connection of its own that creates nothing.
        static bool serverHasAtom (const char* name);

        // One pixel of the window as the screen shows it (0xRRGGBB).
        std::uint32_t pixelAt (int x, int y);

        // The window's pixels as the screen shows them (0xRRGGBB, row by row).
        std::vector<std::uint32_t> capture (int& width, int& height);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
