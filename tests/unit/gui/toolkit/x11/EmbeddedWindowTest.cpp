// An editor lives inside the host's window. Laying it out or taking it apart asks the X server
// nothing: every request that waits for an answer is a round trip, and a host call (an attach,
// a resize, a removal) that makes hundreds of them waits as long as the server takes to run,
// which on a busy machine can be seconds.

// The framework's X11 declarations come with its module header only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "GuiTestSupport.h"

#include <memory>
#include <vector>

namespace embedded_window_test
{
    // A host's own window: a top-level window of the framework's that the editor goes into,
    // as a host hands the plug-in its window.
    struct HostWindow : juce::Component
    {
        HostWindow()
        {
            setBounds (0, 0, 400, 300);
            testing_support::showOnDesktop (*this);
        }

        ~HostWindow() override { removeFromDesktop(); }
    };

    // An editor with a few rows of controls, shown inside the host's window.
    struct Editor : juce::Component
    {
        Editor()
        {
            for (int i = 0; i < 40; ++i)
                addAndMakeVisible (controls.emplace_back (std::make_unique<juce::Component>()).get());
        }

        void resized() override
        {
            for (size_t i = 0; i < controls.size(); ++i)
                controls[i]->setBounds (4 + (int) (i % 8) * (getWidth() / 8), 4 + (int) (i / 8) * 20, getWidth() / 8 - 8, 16);
        }

        std::vector<std::unique_ptr<juce::Component>> controls;
    };

    class EmbeddedWindowTest : public testing_support::GuiTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "windows inside a host's window need a display";
            GuiTest::SetUp();
            display = juce::XWindowSystem::getInstance()->getDisplay();
            ASSERT_NE (display, nullptr);
        }

        // The requests sent to the server so far, counted by Xlib.
        unsigned long requestsSent() const { return NextRequest (display); }

        ::Display* display = nullptr;
    };
}

using namespace embedded_window_test;

TEST_F (EmbeddedWindowTest, LayingOutAndTakingApartAnEditorInsideTheHostsWindowAsksTheServerNothing)
{
    HostWindow host;
    auto editor = std::make_unique<Editor>();
    editor->setBounds (0, 0, 400, 300);
    editor->setVisible (true);
    editor->addToDesktop (0, host.getPeer()->getNativeHandle());
    ASSERT_NE (editor->getPeer(), nullptr);

    EXPECT_FALSE (editor->getPeer()->isMinimised());

    // Each setBounds of a shown control and each removal of one asks whether it is showing.
    const auto before = requestsSent();
    for (int pass = 1; pass <= 10; ++pass)
        for (auto& control : editor->controls)
            control->setBounds (control->getBounds().translated (pass % 2 == 0 ? 3 : -3, 0));
    const auto afterLayout = requestsSent();
    editor->removeAllChildren();
    const auto afterRemoval = requestsSent();

    EXPECT_EQ (afterLayout - before, 0u) << "10 layouts of 40 shown controls";
    EXPECT_EQ (afterRemoval - afterLayout, 0u) << "removing 40 shown controls";

    editor->removeFromDesktop();
}
