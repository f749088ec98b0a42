/*
 * Implements the on-screen watch. Component events and a shared Checker timer both lead to check,
 * which takes the state, starts or stops the timer, stamps the shared Confirmation and reports any
 * change. Every watch holds the Checker through a SharedResourcePointer, so the Checker lives as
 * long as some watch does. During a timer round it remembers each peer's answer, so the window
 * system is asked once per window. ThreadGate reads only the Confirmation, so it can outlive its
 * watch.
 */
#include "gui/toolkit/OnScreenWatch.h"

#include "gui/toolkit/x11/NativeWindowState.h"

namespace mbfx::gui
{

//==============================================================================
// One message-thread timer for every watch; each round asks the window system once per window.
class OnScreenWatch::Checker : private juce::Timer
{
public:
    // Registering itself lets isCheckTimerRunning look at the Checker without creating one.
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

    // Adding a watch does not start the timer; the check in the watch's constructor calls
    // updateTimer afterwards.
    void add (OnScreenWatch& watch) { watches.add (&watch); }

    void remove (OnScreenWatch& watch)
    {
        watches.removeFirstMatchingValue (&watch);
        // The timer is judged again so that it stops when the last watch with a window goes.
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
        // Outside a round, as in checks driven by events, nothing is cached and each call asks the
        // window system.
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
    // The watch is added before check runs, so the updateTimer inside check counts it.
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

    // A component with no parent is its own top level, so only then does its own visibility count.
    if (top == &component && ! component.isVisible())
        return false;

    auto* peer = top->getPeer();
    return peer != nullptr && checker->peerShows (*peer);
}

void OnScreenWatch::check()
{
    // A check reached again from inside itself, such as from onChange or an event it triggers, is
    // dropped.
    if (checking)
        return;

    const juce::ScopedValueSetter<bool> guard (checking, true);
    const bool now = takeState();
    checker->updateTimer();
    // The time stamp is renewed only while on. Going off sets onScreen false, which ends the
    // confirmation at once.
    if (now)
        confirmation->atMs = juce::Time::getMillisecondCounter();
    confirmation->onScreen = now;
    if (now != onScreen)
    {
        onScreen = now;
        if (onChange)
            onChange (now);
    }
}

bool OnScreenWatch::isConfirmedOnScreen() const
{
    return confirmation->isConfirmed();
}

bool OnScreenWatch::Confirmation::isConfirmed() const
{
    // The subtraction is unsigned, so it stays correct when the millisecond counter wraps. With
    // confirmationMs at 1000, the confirmation lapses one second after the last check that found
    // the window on screen.
    return onScreen.load() && juce::Time::getMillisecondCounter() - atMs.load() <= confirmationMs;
}

int OnScreenWatch::ThreadGate::useTimeSlice()
{
    auto* thread = juce::Thread::getCurrentThread();
    // On a thread that is not a juce::Thread, the gate returns at once. Otherwise it waits in 250
    // ms steps until the watch is confirmed or the thread is told to exit.
    while (! confirmation->isConfirmed() && thread != nullptr && ! thread->threadShouldExit())
    {
        holding = true;
        thread->wait (checkIntervalMs);
    }
    holding = false;
    // Asks for the next turn in gateIntervalMs, 100 ms.
    return gateIntervalMs;
}

bool OnScreenWatch::isCheckTimerRunning()
{
    // Reads the registered instance, so a test can ask without creating a Checker.
    const auto* instance = Checker::live();
    return instance != nullptr && instance->isRunning();
}

bool OnScreenWatch::isShownByWindowSystem (juce::ComponentPeer& peer)
{
    return gui::isShownByWindowSystem (peer);
}

} // namespace mbfx::gui
