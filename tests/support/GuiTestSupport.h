#pragma once

#include <atomic>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/toolkit/BaseLook.h"

#include <cstdlib>
#include <dlfcn.h>

namespace testing_support
{
    // Desktop windows (alerts, menus, editors on screen) need an X display; plain components,
    // layouts and snapshots do not. test.sh runs the tests under a virtual display.
    inline bool hasDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    // Shows a component as a window of its own on the desktop (needs a display), as a host shows
    // an editor; taking it off again is removeFromDesktop or setVisible (false).
    inline void showOnDesktop (juce::Component& component)
    {
        component.setVisible (true);
        component.addToDesktop (0);
    }

    // A JUCE application ignores X errors, as a plug-in host does; a test program is neither and
    // keeps Xlib's handler, which ends the process. On a bare virtual display without a window
    // manager the framework's desktop windows ask for properties the server does not know, so
    // the tests ignore X errors too. The handler lives in the one loaded libX11, which the
    // framework opens by the same name; the handle stays open.
    inline void ignoreXErrors()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        static void* const x11 = dlopen ("libX11.so.6", RTLD_LAZY);

        if (x11 != nullptr)
            if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
    }

    // Points HOME at a fresh folder of its own while it lives, so that settings files written by
    // one test never reach another.
    class ScopedPrivateHome
    {
    public:
        ScopedPrivateHome() : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
        {
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedPrivateHome()
        {
            setenv ("HOME", previous.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        const juce::File folder = juce::File::createTempFile ("vo-gui-home");

    private:
        const juce::String previous;
    };

    // Collects the framework's assertion messages (test builds log them) while it lives; other
    // messages go to the debug output.
    class AssertionLog : public juce::Logger
    {
    public:
        AssertionLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
        ~AssertionLog() override { juce::Logger::setCurrentLogger (previous); }

        void logMessage (const juce::String& message) override
        {
            if (message.startsWith ("JUCE Assertion failure"))
            {
                ++count;
                const juce::ScopedLock sl (lock);
                assertions.add (message);
            }
            else
            {
                juce::Logger::outputDebugString (message);
            }
        }

        int failures() const { return count.load(); }

        juce::StringArray assertions;

    private:
        juce::Logger* const previous;
        juce::CriticalSection lock;
        std::atomic<int> count { 0 };
    };

    // The embedded face a font resolves to.
    struct FaceCase
    {
        juce::String fontName;
        const char* family;
        const char* style;
    };

    inline void expectFace (const juce::Font& font, const FaceCase& expected)
    {
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << expected.fontName;
        EXPECT_EQ (typeface->getName(), expected.family) << expected.fontName;
        EXPECT_EQ (typeface->getStyle(), expected.style) << expected.fontName;
    }

    // Fixture for tests of components, layouts and snapshots, which need no display: the GUI
    // side of the framework initialised and the shared BaseLook installed as the default look,
    // as the editor does, so that text is measured with the embedded faces. The test mains
    // (TestMain.h) already point HOME at a private folder.
    class GuiTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (hasDisplay())
                ignoreXErrors();

            mbfx::gui::installAsDefaultLook (*baseLook);
        }

        void TearDown() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }

        juce::ScopedJuceInitialiser_GUI juceGui;
        juce::SharedResourcePointer<mbfx::gui::BaseLook> baseLook;
    };
}
