#pragma once

#include <juce_events/juce_events.h>
#include <initializer_list>

namespace mbfx::engine
{

// Starts and stops each timer once, off the audio thread. juce::MultiTimer allocates a timer's
// record the first time that timer starts; after this, the audio thread's starts allocate
// nothing. Call it wherever the owner is built.
inline void primeTimersForAudioThread (juce::MultiTimer& timers, std::initializer_list<int> timerIds)
{
    constexpr int neverFiresMs = 1000000;
    for (const int id : timerIds)
    {
        timers.startTimer (id, neverFiresMs);
        timers.stopTimer (id);
    }
}

} // namespace mbfx::engine
