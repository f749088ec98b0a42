#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include "gui/panels/editor/TooltipLine.h"

using mbfx::gui::TooltipLine;

namespace
{
    class TooltipLineTest : public testing_support::GuiTest
    {
    };

    struct TipOwner : juce::Component, juce::SettableTooltipClient
    {
    };

    constexpr const char* kSaveTip = "Save  :  overwrites current active preset";
}

TEST_F (TooltipLineTest, ShowsTheTipOfATooltipClientUnlessAModalComponentBlocksIt)
{
    TooltipLine line;
    EXPECT_EQ (line.getName(), "tooltip");
    EXPECT_TRUE (line.getText().isEmpty());

    // A panel with a control that has a tip, one that has none, and room for a call-out box.
    juce::Component panel;
    panel.setSize (300, 200);
    TipOwner owner;
    owner.setTooltip (kSaveTip);
    juce::Component plain;
    TipOwner untipped;
    for (auto* c : { (juce::Component*) &owner, &plain, (juce::Component*) &untipped })
    {
        panel.addAndMakeVisible (c);
        c->setBounds (10, 10, 40, 20);
    }

    const struct
    {
        const char* name;
        juce::Component* component;
        const char* tip;
    } unblocked[] = {
        { "control with a tip", &owner, kSaveTip },
        { "tooltip client without a tip", &untipped, "" },
        { "component that is no tooltip client", &plain, "" },
        { "no component", nullptr, "" },
    };

    for (const auto& c : unblocked)
        EXPECT_EQ (line.getTipFor (c.component), c.tip) << c.name;

    // A call-out box open over the panel, modal as the Save prompt's is.
    {
        auto content = std::make_unique<TipOwner>();
        content->setTooltip ("inside the call-out");
        content->setSize (80, 40);
        auto* inside = content.get();
        juce::CallOutBox callOut (*content, { 100, 100, 10, 10 }, &panel);
        callOut.enterModalState (false);

        EXPECT_EQ (line.getTipFor (&owner), "") << "blocked by the call-out";
        EXPECT_EQ (line.getTipFor (inside), "inside the call-out") << "the call-out's own content is not blocked";

        callOut.exitModalState (0);
    }

    EXPECT_EQ (line.getTipFor (&owner), kSaveTip) << "unblocked again";
}

namespace
{
    // The editor in a window of its own on the virtual display, with the real pointer moved over
    // its controls.
    class TooltipLineScreenTest : public testing_support::EditorTest
    {
    protected:
        // Moves the pointer to a point on the screen and waits until the framework has seen it
        // arrive over target (its motion events are handled on this thread).
        static bool movePointerOver (juce::Component& target)
        {
            const auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto centre = target.getScreenBounds().getCentre().toFloat();

            // Away first, so that there is always a motion to report; again on every turn, as a
            // window the server has not mapped yet reports no motion.
            const auto move = [centre] {
                juce::Desktop::setMousePosition ((centre + juce::Point<float> (3.0f, 2.0f)).roundToInt());
                testing_support::pumpMessages (5);
                juce::Desktop::setMousePosition (centre.roundToInt());
                testing_support::pumpMessages (5);
            };

            move();
            return testing_support::waitUntil ([&] { return source.getComponentUnderMouse() == &target; }, move);
        }
    };
}

TEST_F (TooltipLineScreenTest, FollowsThePointerWithinOneTick)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "needs an X display for the pointer";

    openEditor();

    // The top bar's preset buttons are not built on this base: a stand-in "Save" with its tip and
    // a control without one take their place in the bar.
    auto& bar = editor->getMainPanel()->getTopBar();
    juce::TextButton save ("Save");
    save.setTooltip (kSaveTip);
    juce::TextButton untipped ("Load");
    bar.addAndMakeVisible (save);
    bar.addAndMakeVisible (untipped);
    save.setBounds (20, 2, 60, juce::jmax (10, bar.getHeight() - 4));
    untipped.setBounds (100, 2, 60, juce::jmax (10, bar.getHeight() - 4));

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& line = editor->getTooltipLine();
    line.setText ({}, juce::dontSendNotification);

    ASSERT_TRUE (movePointerOver (save)) << "the pointer never reached the button";
    line.timerCallback();
    EXPECT_EQ (line.getText(), kSaveTip);

    ASSERT_TRUE (movePointerOver (untipped));
    line.timerCallback();
    EXPECT_EQ (line.getText(), "");

    // The line's own timer does the same without help.
    ASSERT_TRUE (movePointerOver (save));
    EXPECT_TRUE (testing_support::waitUntil ([&] { return line.getText() == kSaveTip; },
                                             [] { testing_support::pumpMessages (5); }));

    editor->removeFromDesktop();
    bar.removeChildComponent (&save);
    bar.removeChildComponent (&untipped);
}
