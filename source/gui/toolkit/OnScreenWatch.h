#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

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

    // Any thread: true while the state is on and the message thread confirmed it within
    // confirmationMs. A VST2 host may hide the editor's window and stop driving the message loop
    // (no effEditClose, no idle calls), so no check can see the change; the confirmations stop
    // instead.
    static constexpr juce::uint32 confirmationMs = 4 * checkIntervalMs;
    bool isConfirmedOnScreen() const;

private:
    // What the message thread confirmed, shared with the gates, which may outlive the watch on a
    // thread that finishes after its stop.
    struct Confirmation
    {
        std::atomic<bool> onScreen { false };
        std::atomic<juce::uint32> atMs { 0 };

        bool isConfirmed() const;
    };

public:
    // A client of a time-slice thread that works only for a window on screen: while the watch is
    // not confirmed it holds the thread (waking every checkIntervalMs, and at once when the
    // thread is asked to stop and woken), so the thread's other clients do no work. It looks
    // again every gateIntervalMs. It keeps what the watch confirms, not the watch.
    static constexpr int gateIntervalMs = 100;
    class ThreadGate : public juce::TimeSliceClient
    {
    public:
        explicit ThreadGate (const OnScreenWatch& w) : confirmation (w.confirmation) {}
        int useTimeSlice() override;

        // True while it holds its thread.
        bool isHolding() const { return holding.load(); }

    private:
        const std::shared_ptr<const Confirmation> confirmation;
        std::atomic<bool> holding { false };
    };

private:
    class Checker;

    // The framework's listener overload stays in view beside this one.
    using juce::ComponentMovementWatcher::componentMovedOrResized;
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
    const std::shared_ptr<Confirmation> confirmation = std::make_shared<Confirmation>();
    juce::SharedResourcePointer<Checker> checker;

    JUCE_DECLARE_NON_COPYABLE (OnScreenWatch)
};

} // namespace mbfx::gui
