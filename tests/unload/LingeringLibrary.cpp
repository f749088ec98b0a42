// A library that holds a time-slice thread as the plug-in does, for the unit test that unloads it
// as a host unloads the plug-in while a stop's thread still runs in it (SliceThreadTest).

#include "gui/toolkit/SliceThread.h"

#include <memory>

#define MBFX_LIBRARY_ENTRY extern "C" __attribute__ ((visibility ("default")))

namespace
{
    // Calls a function of the test program in each turn.
    struct Caller : juce::TimeSliceClient
    {
        explicit Caller (void (*turnToCall)()) : turn (turnToCall) {}

        int useTimeSlice() override
        {
            turn();
            return 1;
        }

        void (*const turn)();
    };
}

// A started thread whose turns call turn.
MBFX_LIBRARY_ENTRY void* mbfxStartSliceThread (void (*turn)())
{
    auto thread = std::make_unique<mbfx::gui::SliceThread> ("lingering test", juce::Thread::Priority::normal, 0);
    thread->start ({ std::make_shared<Caller> (turn) });
    return thread.release();
}

// Stops the thread at once and deletes it: false when the stop left it running.
MBFX_LIBRARY_ENTRY bool mbfxStopSliceThread (void* thread)
{
    const std::unique_ptr<mbfx::gui::SliceThread> owned (static_cast<mbfx::gui::SliceThread*> (thread));
    return owned->stop();
}

MBFX_LIBRARY_ENTRY int mbfxLingeringSliceThreads()
{
    return mbfx::gui::SliceThread::sweepLingering();
}
