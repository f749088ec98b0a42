// The framework's X11 declarations come with its module header only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/toolkit/OnScreenWatch.h"

namespace mbfx::gui
{

namespace
{
#if JUCE_LINUX || JUCE_BSD
    int trappedXErrors = 0;

    int trapXError (::Display*, ::XErrorEvent*)
    {
        ++trappedXErrors;
        return 0;
    }
#endif
}

//==============================================================================
// One message-thread timer for every watch; each round asks the window system once per window.
class OnScreenWatch::Checker : private juce::Timer
{
public:
    Checker() { live() = this; }

    ~Checker() override
    {
        stopTimer();
        live() = nullptr;
    }

    static Checker*& live()
    {
        static Checker* instance = nullptr;
        return instance;
    }

    void add (OnScreenWatch& watch) { watches.add (&watch); }

    void remove (OnScreenWatch& watch)
    {
        watches.removeFirstMatchingValue (&watch);
        updateTimer();
    }

    // Runs only while some watched component is inside a window.
    void updateTimer()
    {
        bool needed = false;
        for (auto* watch : watches)
            needed = needed || watch->component.getPeer() != nullptr;

        if (needed && ! isTimerRunning())
            startTimer (checkIntervalMs);
        else if (! needed && isTimerRunning())
            stopTimer();
    }

    bool peerShows (juce::ComponentPeer& peer)
    {
        if (inRound)
            for (const auto& entry : roundAnswers)
                if (entry.first == &peer)
                    return entry.second;

        const bool shows = ! peer.isMinimised() && isShownByWindowSystem (peer);
        if (inRound)
            roundAnswers.add ({ &peer, shows });
        return shows;
    }

    bool isRunning() const { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        inRound = true;
        roundAnswers.clearQuick();

        // A report may end other watches.
        const auto current = watches;
        for (auto* watch : current)
            if (watches.contains (watch))
                watch->check();

        inRound = false;
        roundAnswers.clearQuick();
        updateTimer();
    }

    juce::Array<OnScreenWatch*> watches;
    juce::Array<std::pair<juce::ComponentPeer*, bool>> roundAnswers;
    bool inRound = false;
};

//==============================================================================
OnScreenWatch::OnScreenWatch (juce::Component& watched, std::function<void (bool)> onChangeToCall)
    : juce::ComponentMovementWatcher (&watched), component (watched), onChange (std::move (onChangeToCall))
{
    checker->add (*this);
    check();
}

OnScreenWatch::~OnScreenWatch()
{
    checker->remove (*this);
}

void OnScreenWatch::componentVisibilityChanged (juce::Component& c)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged (c);
    check();
}

void OnScreenWatch::componentParentHierarchyChanged (juce::Component& c)
{
    juce::ComponentMovementWatcher::componentParentHierarchyChanged (c);
    check();
}

bool OnScreenWatch::takeState() const
{
    // The watched component's own visibility is its owner's business; its ancestors' count.
    const juce::Component* top = &component;
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (! parent->isVisible())
            return false;
        top = parent;
    }

    if (top == &component && ! component.isVisible())
        return false;

    auto* peer = top->getPeer();
    return peer != nullptr && checker->peerShows (*peer);
}

void OnScreenWatch::check()
{
    if (checking)
        return;

    const juce::ScopedValueSetter<bool> guard (checking, true);
    const bool now = takeState();
    checker->updateTimer();
    if (now)
        confirmedAtMs = juce::Time::getMillisecondCounter();
    onScreenShared = now;
    if (now != onScreen)
    {
        onScreen = now;
        if (onChange)
            onChange (now);
    }
}

bool OnScreenWatch::isConfirmedOnScreen() const
{
    return onScreenShared.load() && juce::Time::getMillisecondCounter() - confirmedAtMs.load() <= confirmationMs;
}

int OnScreenWatch::ThreadGate::useTimeSlice()
{
    auto* thread = juce::Thread::getCurrentThread();
    while (! watch.isConfirmedOnScreen() && thread != nullptr && ! thread->threadShouldExit())
    {
        holding = true;
        thread->wait (checkIntervalMs);
    }
    holding = false;
    return gateIntervalMs;
}

bool OnScreenWatch::isCheckTimerRunning()
{
    const auto* instance = Checker::live();
    return instance != nullptr && instance->isRunning();
}

bool OnScreenWatch::isShownByWindowSystem (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return true;

    // Viewable: the window and every window above it are mapped. A host that unmaps the window
    // it gave the editor leaves the editor's own window mapped but no longer viewable. A window
    // the host has destroyed answers with an error, which must not reach the host's handler
    // (Xlib's own ends the process); the request is a round trip, so the error arrives here.
    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    trappedXErrors = 0;
    const auto previousHandler = x.xSetErrorHandler (trapXError);
    XWindowAttributes attributes {};
    const auto status = x.xGetWindowAttributes (display, window, &attributes);
    x.xSetErrorHandler (previousHandler);
    return status != 0 && trappedXErrors == 0 && attributes.map_state == IsViewable;
#else
    juce::ignoreUnused (peer);
    return true;
#endif
}

} // namespace mbfx::gui
