#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace mbfx::gui
{

// Keys reach only controls the user can see. The framework's keyboard focus order holds every
// visible, enabled component that wants the focus, also one that has no size or that its
// parents clip away entirely (a button laid out nowhere, the knobs of a collapsed unit): Tab
// stopped there, and Return or space pressed a control no one could see or reach again.

// Whether some part of c is on screen: c is showing, and its bounds, clipped by every
// parent's, are not empty.
bool hasAreaOnScreen (const juce::Component& c);

// The framework's keyboard focus order without the controls that have no area on screen. A
// window returns it from createKeyboardFocusTraverser, and every component inside asks it
// when Tab or a click moves the focus. Message thread only.
class OnScreenFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    // The framework's next (or previous) control after current that has an area on screen.
    juce::Component* step (juce::Component* current, bool forwards);
};

// The control inside area that holds the keyboard focus gives it up once it has no area on
// screen, so that keys stop reaching it; for layouts that move controls out of sight without
// hiding them (hiding gives the focus up by itself).
void giveUpFocusOutOfSight (juce::Component& area);

} // namespace mbfx::gui
