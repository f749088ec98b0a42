#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testing_support
{
    // The X server's own pointer and keyboard, moved and pressed through the XTEST extension, so
    // that the framework sees the same events as from a real mouse and keyboard: motion and
    // button events arrive at the window under the pointer, key events at the window that has
    // the keyboard focus, and run through the framework's input handling on the message
    // thread. Xlib and libXtst are opened at run time (the framework links neither);
    // isAvailable() is false without a display or without the extension.
    //
    // A display has one pointer and one keyboard focus, and ctest runs tests side by side: each
    // ScreenPointer holds an exclusive lock on a file named after the display while it lives,
    // so the tests that move the pointer or type take their turns.
    class ScreenPointer
    {
    public:
        ScreenPointer()
        {
            lockDisplay();

            x11 = dlopen ("libX11.so.6", RTLD_LAZY);
            xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
            if (x11 == nullptr || xtst == nullptr)
                return;

            openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
            flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
            sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
            queryExtension = reinterpret_cast<QueryExtension> (dlsym (xtst, "XTestQueryExtension"));
            fakeMotion = reinterpret_cast<FakeMotion> (dlsym (xtst, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<FakeButton> (dlsym (xtst, "XTestFakeButtonEvent"));
            fakeKey = reinterpret_cast<FakeKey> (dlsym (xtst, "XTestFakeKeyEvent"));
            keysymFromName = reinterpret_cast<KeysymFromName> (dlsym (x11, "XStringToKeysym"));
            keycodeFromKeysym = reinterpret_cast<KeycodeFromKeysym> (dlsym (x11, "XKeysymToKeycode"));
            rootWindow = reinterpret_cast<RootWindow> (dlsym (x11, "XDefaultRootWindow"));
            queryPointer = reinterpret_cast<QueryPointer> (dlsym (x11, "XQueryPointer"));
            if (openDisplay == nullptr || closeDisplay == nullptr || flush == nullptr || sync == nullptr || queryExtension == nullptr
                || fakeMotion == nullptr || fakeButton == nullptr || fakeKey == nullptr || keysymFromName == nullptr
                || keycodeFromKeysym == nullptr || rootWindow == nullptr || queryPointer == nullptr)
                return;

            display = openDisplay (nullptr);
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            if (display != nullptr && queryExtension (display, &eventBase, &errorBase, &major, &minor) == 0)
            {
                closeDisplay (display);
                display = nullptr;
            }
        }

        ~ScreenPointer()
        {
            if (display != nullptr)
            {
                if (pressed)
                    release();
                closeDisplay (display);
            }
            // The libraries stay loaded: the framework has its own handle on libX11.

            if (lockFile >= 0)
                ::close (lockFile); // also releases the lock
        }

        bool isAvailable() const { return display != nullptr; }

        // Physical screen pixels (the framework's scale is 1 in the tests).
        void moveTo (juce::Point<int> screenPosition)
        {
            fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
            flush (display);
        }

        void press()
        {
            fakeButton (display, 1, 1, 0);
            flush (display);
            pressed = true;
        }

        void release()
        {
            fakeButton (display, 1, 0, 0);
            flush (display);
            pressed = false;
        }

        void click (juce::Point<int> screenPosition)
        {
            moveTo (screenPosition);
            press();
            release();
        }

        // Returns once the X server has taken every move and press made so far: their events
        // are on their way to the windows' clients.
        void waitForServer() { sync (display, 0); }

        // Whether the X server has the pointer over window (a top-level window's native handle)
        // with no other window covering it there: a press made now goes to that window. The
        // framework cannot tell: a window of another program that maps over ours under the
        // pointer only makes ours see the pointer leave at the point where it already was.
        // The server answers after taking every move and press made so far.
        bool isOverWindow (void* window)
        {
            unsigned long root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int buttons = 0;
            return queryPointer (display, rootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &buttons) != 0
                   && child != 0 && child == reinterpret_cast<unsigned long> (window);
        }

        // Presses and releases a key, named as X names its key symbols ("Tab", "Return", "space",
        // "a"); false for a name the keyboard has no key for.
        bool typeKey (const char* keysymName)
        {
            const auto keycode = keycodeFromKeysym (display, keysymFromName (keysymName));
            if (keycode == 0)
                return false;
            fakeKey (display, keycode, 1, 0);
            fakeKey (display, keycode, 0, 0);
            flush (display);
            return true;
        }

    private:
        void lockDisplay()
        {
            const auto* name = std::getenv ("DISPLAY");
            if (name == nullptr || *name == 0)
                return;

            const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("vo-screen-pointer" + juce::File::createLegalFileName (name) + ".lock")
                                  .getFullPathName();
            lockFile = ::open (path.toRawUTF8(), O_RDWR | O_CREAT, 0666);
            if (lockFile >= 0)
                ::flock (lockFile, LOCK_EX);
        }

        int lockFile = -1;

        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        using Flush = int (*) (void*);
        using Sync = int (*) (void*, int);
        using QueryExtension = int (*) (void*, int*, int*, int*, int*);
        using FakeMotion = int (*) (void*, int, int, int, unsigned long);
        using FakeButton = int (*) (void*, unsigned int, int, unsigned long);
        using FakeKey = int (*) (void*, unsigned int, int, unsigned long);
        using KeysymFromName = unsigned long (*) (const char*);
        using KeycodeFromKeysym = unsigned char (*) (void*, unsigned long);
        using RootWindow = unsigned long (*) (void*);
        using QueryPointer = int (*) (void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*, unsigned int*);

        void* x11 = nullptr;
        void* xtst = nullptr;
        void* display = nullptr;
        bool pressed = false;
        OpenDisplay openDisplay = nullptr;
        CloseDisplay closeDisplay = nullptr;
        Flush flush = nullptr;
        Sync sync = nullptr;
        QueryExtension queryExtension = nullptr;
        FakeMotion fakeMotion = nullptr;
        FakeButton fakeButton = nullptr;
        FakeKey fakeKey = nullptr;
        KeysymFromName keysymFromName = nullptr;
        KeycodeFromKeysym keycodeFromKeysym = nullptr;
        RootWindow rootWindow = nullptr;
        QueryPointer queryPointer = nullptr;
    };
}
