#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace mbfx::gui
{

// Tells whether the window a component sits in is on screen: its top-level component visible
// on the desktop, not minimised, and its native window shown by the window system (a host may
// hide the window it gave the editor without closing the editor, or build the editor long
// before it attaches it to a window). The state is off at first; each change is reported
// through onChange.
//
// Visibility changes and moves into or out of a window arrive as events. Removal from the
// desktop, minimising and a host hiding its own window do not, so while the component's top
// level has a window the state is also checked every checkIntervalMs, by one timer for every
// watch of the process; with no window nothing is checked. Message thread only.
class OnScreenWatch : private juce::ComponentMovementWatcher
{
public:
    static constexpr int checkIntervalMs = 250;

    OnScreenWatch (juce::Component& watched, std::function<void (bool onScreen)> onChange);
    ~OnScreenWatch() override;

    bool isOnScreen() const { return onScreen; }

    // Takes the state again now (and reports a change).
    void check();

    // Whether the window system shows the native window of a peer (true where it cannot tell).
    static bool isShownByWindowSystem (juce::ComponentPeer& peer);

    // The timer every watch shares (for tests).
    static bool isCheckTimerRunning();

private:
    class Checker;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { check(); }
    void componentVisibilityChanged() override { check(); }
    // Any ancestor's visibility counts, also where the watched component's own does not change.
    void componentVisibilityChanged (juce::Component& c) override;
    void componentParentHierarchyChanged (juce::Component& c) override;

    bool takeState() const;

    juce::Component& component;
    std::function<void (bool)> onChange;
    bool onScreen = false;
    bool checking = false;
    juce::SharedResourcePointer<Checker> checker;

    JUCE_DECLARE_NON_COPYABLE (OnScreenWatch)
};

} // namespace mbfx::gui
