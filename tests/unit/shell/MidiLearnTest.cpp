/*
 * Tests the MIDI learn helper through its public state: the learn menu it builds for a control ID,
 * the menu results that start learning or clear an assignment, the timer that ends the learning
 * window, and the mouse path for controls that are not listed. Tests fill ccAssignments and call
 * timerCallback directly, so none of them waits on a real timer.
 */
#include <gtest/gtest.h>
#include "shell/MidiLearn.h"

using namespace mbfx::shell;

namespace
{
    // Collects the texts of a menu's non-separator items in order, with their enabled flags when
    // asked, and fails the test if any item is ticked.
    juce::StringArray itemTexts (const juce::PopupMenu& menu, juce::Array<bool>* enabled = nullptr)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                continue;
            texts.add (item.text);
            if (enabled != nullptr)
                enabled->add (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
        return texts;
    }
}

TEST (MidiLearn, IdleAndWithoutLearnableControls)
{
    MidiLearn h;
    EXPECT_FALSE (h.learning);
    EXPECT_TRUE (h.learnTarget.isEmpty());
    EXPECT_TRUE (h.learnableIds.isEmpty());
    EXPECT_FALSE (h.isTimerRunning());
}

TEST (MidiLearn, MenuShowsTheAssignedControllerOrDashes)
{
    MidiLearn h;
    juce::Array<bool> enabled;
    EXPECT_EQ (itemTexts (h.createLearnMenu ("someid"), &enabled),
               juce::StringArray ({ "Midi Learn", "Midi UnLearn", "Assigned CC: ---" }));
    EXPECT_EQ (enabled, juce::Array<bool> ({ true, true, false }));

    // The CC number shown is the index of the ID in ccAssignments: entries 0 and 1 belong to other
    // IDs, so "someid" at index 2 reads as 2.
    h.ccAssignments.add ({});
    h.ccAssignments.add ("x");
    h.ccAssignments.add ("someid");
    EXPECT_EQ (itemTexts (h.createLearnMenu ("someid"))[2], "Assigned CC: 2");
}

TEST (MidiLearn, LearnOpensAWindowThatTheTimerCloses)
{
    MidiLearn h;
    h.handleMenuResult (1, "knob");
    EXPECT_TRUE (h.learning);
    EXPECT_EQ (h.learnTarget, "knob");
    // Learning stays open for a 5000 ms window.
    EXPECT_EQ (h.getTimerInterval(), 5000);
    h.timerCallback();
    EXPECT_FALSE (h.learning);
    EXPECT_FALSE (h.isTimerRunning());
    // Closing the window keeps learnTarget; only learning and the timer end.
    EXPECT_EQ (h.learnTarget, "knob");
}

TEST (MidiLearn, UnlearnRemovesOnlyAnExistingAssignment)
{
    MidiLearn h;
    h.handleMenuResult (1, "knob");
    h.handleMenuResult (2, "knob"); // no assignment: nothing changes
    EXPECT_TRUE (h.learning);
    EXPECT_TRUE (h.isTimerRunning());

    h.ccAssignments.add ("knob");
    h.handleMenuResult (2, "knob");
    // Unlearn blanks the entry instead of removing it, so the later indices, which are the CC
    // numbers, stay where they are.
    EXPECT_EQ (h.ccAssignments[0], "");
    EXPECT_FALSE (h.learning);
    EXPECT_FALSE (h.isTimerRunning());
}

TEST (MidiLearn, ControlsOutsideTheLearnableListGetNoMenu)
{
    MidiLearn h;
    juce::Component parent, child;
    parent.setComponentID ("low_unit1_knob1");
    child.setComponentID ("low_unit1_knob1");
    parent.addChildComponent (child);
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, {}, {}, {}, {},
                              &child, &child, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    h.showMidiLearnMenu (e);
    EXPECT_FALSE (h.learning);
    // learnableIds is empty, so no menu was opened: false means there was none to dismiss.
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}
