#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>

#include "Signals.h"

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_support
{
    // Runs the message loop for about `milliseconds`, so that timers fire.
    inline void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {}
            juce::Thread::sleep (1);
        }
    }

    // Deadline of a wait for something that runs on a timer: far beyond any real wait on a busy
    // machine, it only ends a test that would otherwise hang. How long a wait took never
    // decides a test.
    constexpr int kHungTestMs = 30000;

    // Calls turn() until done() holds; false once kHungTestMs (or deadlineMs) have passed.
    inline bool waitUntil (const std::function<bool()>& done, const std::function<void()>& turn,
                           int deadlineMs = kHungTestMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return done();
            turn();
        }
        return true;
    }

    // Dispatches the messages waiting on the message thread, and those they post in turn, until
    // none is left; false once more than maxMessages have come, as from an endless exchange of
    // messages.
    inline bool drainMessages (int maxMessages = 10000)
    {
        for (int i = 0; i < maxMessages; ++i)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                return true;
        return false;
    }

    // Runs the message loop until done() holds (timers fire on this thread only while it runs).
    inline bool pumpUntil (const std::function<bool()>& done, int deadlineMs = kHungTestMs)
    {
        return waitUntil (
            done, [] { pumpMessages (1); }, deadlineMs);
    }
}
