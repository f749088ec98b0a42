/*
 * Narrows the framework's keyboard focus order to the controls that have area inside their window.
 * hasAreaInWindow walks from a control up through its parents and clips its bounds by each one.
 * The costlier question, whether the top-level window shows, is asked once per call in step and
 * getAllComponents, and only the cheap walk runs for each control. giveUpFocusOutOfSight applies
 * the full hasAreaOnScreen to the single focused control.
 */
#include "gui/toolkit/OnScreenFocus.h"

#include <algorithm>

namespace mbfx::gui
{

namespace
{
    // hasAreaOnScreen without asking whether the window shows, which takes a round trip to the
    // window system (is it minimised?): a traversal asks that once, not once per control.
    bool hasAreaInWindow (const juce::Component& c)
    {
        auto area = c.getLocalBounds();
        // The walk stops at the top-level component, whose own visibility is not tested here;
        // windowIsShowing covers it through isShowing.
        for (const auto* child = &c; const auto* parent = child->getParentComponent(); child = parent)
        {
            if (! child->isVisible())
                return false;
            // The area is moved into the parent's coordinates and clipped there. A 20×20 child at
            // x 90 in a 100-wide parent keeps a 10×20 area.
            area = parent->getLocalArea (child, area).getIntersection (parent->getLocalBounds());
            if (area.isEmpty())
                return false;
        }
        return ! area.isEmpty();
    }

    bool windowIsShowing (const juce::Component& c)
    {
        return c.getTopLevelComponent()->isShowing();
    }
}

bool hasAreaOnScreen (const juce::Component& c)
{
    return hasAreaInWindow (c) && windowIsShowing (c);
}

juce::Component* OnScreenFocusTraverser::getNextComponent (juce::Component* current)
{
    return step (current, true);
}

juce::Component* OnScreenFocusTraverser::getPreviousComponent (juce::Component* current)
{
    return step (current, false);
}

juce::Component* OnScreenFocusTraverser::step (juce::Component* current, bool forwards)
{
    if (current == nullptr || ! windowIsShowing (*current))
        return nullptr;

    const auto neighbour = [this, forwards] (juce::Component* c) {
        return forwards ? KeyboardFocusTraverser::getNextComponent (c) : KeyboardFocusTraverser::getPreviousComponent (c);
    };
    auto* found = neighbour (current);
    // Skips every neighbour that has no area, and ends with nullptr once the framework's order
    // runs out.
    while (found != nullptr && ! hasAreaInWindow (*found))
        found = neighbour (found);
    return found;
}

juce::Component* OnScreenFocusTraverser::getDefaultComponent (juce::Component* parentComponent)
{
    const auto all = getAllComponents (parentComponent);
    // The first control that has area, or nullptr when none does or the window does not show.
    return all.empty() ? nullptr : all.front();
}

std::vector<juce::Component*> OnScreenFocusTraverser::getAllComponents (juce::Component* parentComponent)
{
    if (parentComponent == nullptr || ! windowIsShowing (*parentComponent))
        return {};

    auto all = KeyboardFocusTraverser::getAllComponents (parentComponent);
    all.erase (std::remove_if (all.begin(), all.end(), [] (const juce::Component* c) { return ! hasAreaInWindow (*c); }), all.end());
    return all;
}

void giveUpFocusOutOfSight (juce::Component& area)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Only a control inside area is affected; focus held elsewhere is left alone.
    if (focused != nullptr && area.isParentOf (focused) && ! hasAreaOnScreen (*focused))
        focused->giveAwayKeyboardFocus();
}

} // namespace mbfx::gui
