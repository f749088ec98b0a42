#include "EditorTestSupport.h"

#include <cxxabi.h>
#include <map>
#include <set>
#include <typeinfo>

using namespace mbfx::gui;
using testing_support::setParam;

// Keys reach only controls the user sees. Every control that Tab, Shift+Tab or a click can give
// the keyboard focus to is on screen, and Return and space on each of them leave every unit's
// collapse state as stored: the arrow that collapses a unit has no place on screen, so a unit
// collapsed by a key could never be opened again.
namespace
{
    const char* const kBandNames[] = { "low", "mid", "high" };

    class KeyboardFocusTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "an editor on screen needs a display";
            EditorTest::SetUp();
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            testing_support::drainMessages();
            EditorTest::TearDown();
        }

        UnitPanel& unit (int band) const { return *editor->getMainPanel()->getBandPanel (band)->getUnitList()->getUnitPanel (0); }

        // c and every parent up to the editor are visible (the editor itself is on screen).
        bool isInWindow (juce::Component& c) const
        {
            if (! editor->isParentOf (&c))
                return false;
            for (auto* p = &c; p != editor.get(); p = p->getParentComponent())
                if (! p->isVisible())
                    return false;
            return true;
        }

        // Some part of c shows in the window: c is in it, has a size, and is not clipped away by
        // the parents it sits in.
        bool isOnScreen (juce::Component& c) const
        {
            if (! isInWindow (c) || c.getWidth() <= 0 || c.getHeight() <= 0)
                return false;
            auto visible = editor->getLocalArea (&c, c.getLocalBounds());
            for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
                visible = visible.getIntersection (editor->getLocalArea (p, p->getLocalBounds()));
            return ! visible.isEmpty();
        }

        // The mouse finds c (or a part of it) at c's centre.
        bool canBePointedAt (juce::Component& c) const
        {
            if (! isOnScreen (c))
                return false;
            auto* found = editor->getComponentAt (editor->getLocalPoint (&c, c.getLocalBounds().getCentre()));
            return found == &c || c.isParentOf (found);
        }

        static std::string describe (juce::Component& c)
        {
            const auto className = [] (juce::Component& p) {
                int status = 0;
                std::unique_ptr<char, decltype (&std::free)> name (abi::__cxa_demangle (typeid (p).name(), nullptr, nullptr, &status), &std::free);
                return std::string (status == 0 ? name.get() : typeid (p).name());
            };
            std::string path;
            for (auto* p = &c; p != nullptr; p = p->getParentComponent())
                path = className (*p) + std::string (p->getName().isEmpty() ? "" : " '" + p->getName().toStdString() + "'")
                       + (path.empty() ? "" : " / " + path);
            const auto text = dynamic_cast<juce::Button*> (&c) != nullptr ? dynamic_cast<juce::Button&> (c).getButtonText() : juce::String();
            return path + " \"" + text.toStdString() + "\" at " + c.getScreenBounds().toString().toStdString();
        }

        // Where Tab (forwards) or Shift+Tab takes the focus from c: the traverser the framework
        // asks, and its wrap-around to the first or last control of the window.
        static juce::Component* tabFrom (juce::Component& c, bool forwards)
        {
            auto traverser = c.createKeyboardFocusTraverser();
            if (auto* next = forwards ? traverser->getNextComponent (&c) : traverser->getPreviousComponent (&c))
                return next;
            const auto all = traverser->getAllComponents (c.findKeyboardFocusContainer());
            return all.empty() ? nullptr : (forwards ? all.front() : all.back());
        }

        // Where a click on c puts the focus, as the framework's mouse-down does: c if it takes the
        // focus, else the first control its traverser offers inside c, else inside its parent,
        // and so on up.
        static juce::Component* focusAfterClickOn (juce::Component& c)
        {
            if (! c.getMouseClickGrabsKeyboardFocus())
                return nullptr;
            for (auto* p = &c; p != nullptr; p = p->getParentComponent())
            {
                if (p->getWantsKeyboardFocus() && p->isEnabled())
                    return p;
                if (auto* first = p->createKeyboardFocusTraverser()->getDefaultComponent (p))
                    return first;
            }
            return nullptr;
        }

        // A key as the window hands it to the focused control: the control, then each parent in
        // turn until one uses it; then whatever it posted (a button's click) runs, and a menu it
        // opened closes again.
        static void press (juce::Component& focused, const juce::KeyPress& key)
        {
            for (auto* target = &focused; target != nullptr; target = target->getParentComponent())
                if (target->keyPressed (key))
                    break;
            testing_support::drainMessages();
            juce::PopupMenu::dismissAllActiveMenus();
            testing_support::drainMessages();
        }

        ::testing::AssertionResult collapseStatesAre (const juce::String (&stored)[3]) const
        {
            for (int b = 0; b < 3; ++b)
            {
                if (processor->getFxHideStates (b) != stored[b])
                    return ::testing::AssertionFailure() << kBandNames[b] << " band stores " << processor->getFxHideStates (b)
                                                         << " instead of " << stored[b];
                if (unit (b).isCollapsed() != stored[b].startsWith ("1"))
                    return ::testing::AssertionFailure() << kBandNames[b] << " unit " << (unit (b).isCollapsed() ? "collapsed" : "open");
            }
            return ::testing::AssertionSuccess();
        }

        // Every component of the editor, parents before children.
        std::vector<juce::Component*> everyComponent() const
        {
            std::vector<juce::Component*> all { editor.get() };
            for (size_t i = 0; i < all.size(); ++i)
                for (auto* child : all[i]->getChildren())
                    all.push_back (child);
            return all;
        }
    };

    struct FocusCase
    {
        const char* name;
        bool collapsed[3]; // stored collapse state of each band's unit
        bool on[3];        // each band's unit switched on, so that its toggles take part
    };

    const FocusCase focusCases[] = {
        { "fresh", { false, false, false }, { false, false, false } },
        { "every unit on", { false, false, false }, { true, true, true } },
        { "mid unit collapsed and on", { false, true, false }, { true, true, false } },
        { "every unit collapsed and on", { true, true, true }, { true, true, true } },
    };
}

TEST_F (KeyboardFocusTest, TabClicksReturnAndSpaceReachOnlyControlsOnScreenAndCollapseNothing)
{
    for (const auto& c : focusCases)
    {
        SCOPED_TRACE (c.name);
        editor.reset();
        processor = testing_support::makePrepared();
        for (int b = 0; b < 3; ++b)
        {
            processor->setFxHideStates (b, 0, c.collapsed[b]);
            setParam (*processor, juce::String (kBandNames[b]) + "_unit1_onoff", c.on[b] ? 1.0f : 0.0f);
        }
        juce::String stored[3];
        for (int b = 0; b < 3; ++b)
            stored[b] = processor->getFxHideStates (b);

        openEditor();
        testing_support::showOnDesktop (*editor);
        ASSERT_TRUE (editor->isShowing());
        editor->timerCallback (PluginEditor::restoreTimer);
        ASSERT_TRUE (collapseStatesAre (stored)) << "as stored, on opening";

        // Where the focus can first land: a click on anything the mouse reaches, or the window's
        // first control.
        std::vector<juce::Component::SafePointer<juce::Component>> starts;
        if (auto* first = focusAfterClickOn (*editor))
            starts.push_back (first);
        std::map<juce::Component*, int> offScreenAfterClicks;
        for (auto* component : everyComponent())
        {
            if (! canBePointedAt (*component))
                continue;
            auto* focus = focusAfterClickOn (*component);
            if (focus == nullptr)
                continue;
            if (! isOnScreen (*focus))
                ++offScreenAfterClicks[focus];
            if (std::find (starts.begin(), starts.end(), focus) == starts.end())
                starts.push_back (focus);
        }
        ASSERT_FALSE (starts.empty());
        for (const auto& [focus, clicks] : offScreenAfterClicks)
            ADD_FAILURE() << clicks << " clicks give the focus to " << describe (*focus);

        // Shift+Tab and Tab from each round the whole order, with Return and space on every
        // control the first time the focus reaches it. Shift+Tab first: the last controls are
        // a modulation panel's, which a selector before them swaps for another.
        std::set<juce::Component*> pressed;
        std::map<juce::Component*, int> offScreenAfterTabs;
        for (const auto& start : starts)
        {
            for (const bool forwards : { false, true })
            {
                // A key pressed before may have taken it out of the window (another tab shown).
                if (start == nullptr || ! isInWindow (*start))
                    break;
                std::set<juce::Component*> seen;
                for (auto focused = start; focused != nullptr && seen.insert (focused.getComponent()).second;)
                {
                    if (! isOnScreen (*focused))
                        ++offScreenAfterTabs[focused.getComponent()];

                    if (pressed.insert (focused.getComponent()).second)
                    {
                        const auto what = describe (*focused);
                        press (*focused, juce::KeyPress (juce::KeyPress::returnKey));
                        ASSERT_TRUE (collapseStatesAre (stored)) << "after Return on " << what;
                        if (focused != nullptr)
                            press (*focused, juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '));
                        ASSERT_TRUE (collapseStatesAre (stored)) << "after space on " << what;
                    }

                    if (focused == nullptr || ! isInWindow (*focused))
                        break;
                    focused = tabFrom (*focused, forwards);
                }
            }
        }
        for (const auto& [focus, tabs] : offScreenAfterTabs)
            ADD_FAILURE() << tabs << " walks take the focus to " << describe (*focus);

        // The walks passed every unit's power button.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (pressed.count (&unit (b).getPowerButton()), 1u) << kBandNames[b];
    }
}

// A load's restore step can collapse a unit under the focus (a dropped preset file leaves the
// focus where it was): the control gives the focus up, and Return no longer reaches it.
TEST_F (KeyboardFocusTest, AControlHoldingTheFocusGivesItUpWhenALoadCollapsesItsUnit)
{
    processor = testing_support::makePrepared();
    setParam (*processor, "mid_unit1_onoff", 1.0f);
    openEditor();
    testing_support::showOnDesktop (*editor);
    editor->timerCallback (PluginEditor::restoreTimer);

    auto& toggle = unit (1).getToggle (0);
    // The window takes the keyboard from the display first; another program may hold it a moment.
    for (int attempt = 0; attempt < 100 && ! toggle.hasKeyboardFocus (false); ++attempt)
        toggle.grabKeyboardFocus();
    ASSERT_TRUE (toggle.hasKeyboardFocus (false)) << "the editor's window never got the keyboard focus";
    const bool before = toggle.getToggleState();

    processor->setFxHideStates (1, 0, true);
    editor->timerCallback (PluginEditor::restoreTimer);
    ASSERT_TRUE (unit (1).isCollapsed());
    EXPECT_FALSE (toggle.hasKeyboardFocus (false));

    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    testing_support::drainMessages();
    EXPECT_EQ (toggle.getToggleState(), before) << "Return reached the toggle of the collapsed unit";
}
