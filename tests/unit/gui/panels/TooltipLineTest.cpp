/*
 * Checks that TooltipLine starts named "tooltip" with no text. It also checks that getTipFor
 * returns a tooltip client's tip, and returns an empty string for a plain component, for null, and
 * for any component while a modal component is up.
 */
#include "GuiTestSupport.h"

#include "gui/panels/TooltipLine.h"

using mbfx::gui::TooltipLine;

namespace
{
    class TooltipLineTest : public testing_support::GuiTest
    {
    };

    struct TipOwner : juce::Component, juce::SettableTooltipClient
    {
    };
}

TEST_F (TooltipLineTest, ShowsTheTipOfATooltipClientUnlessAModalComponentBlocksIt)
{
    TooltipLine line;
    EXPECT_EQ (line.getName(), "tooltip");
    EXPECT_TRUE (line.getText().isEmpty());

    TipOwner owner;
    owner.setTooltip ("Save  :  overwrites the current preset");
    juce::Component plain;

    EXPECT_EQ (line.getTipFor (&owner), "Save  :  overwrites the current preset");
    EXPECT_EQ (line.getTipFor (&plain), "");
    EXPECT_EQ (line.getTipFor (nullptr), "");

    juce::Component modal;
    // Passing false enters the modal state without taking keyboard focus.
    modal.enterModalState (false);
    EXPECT_EQ (line.getTipFor (&owner), "") << "blocked by a modal component";
    EXPECT_EQ (line.getTipFor (&modal), "") << "the modal component itself has no tip";
    modal.exitModalState (0);
    EXPECT_EQ (line.getTipFor (&owner), "Save  :  overwrites the current preset");
}
