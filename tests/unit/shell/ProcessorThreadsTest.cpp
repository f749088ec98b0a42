#include "ProcessorFixture.h"
#include <atomic>
#include <thread>

using namespace testing_support;

// The output meter push (message thread) runs while the host prepares again on its own thread,
// each prepare growing the block size and so reallocating the meter capture: every push reads
// a whole, live capture (under a sanitizer a push into a freed capture would stop the test).
TEST (ProcessorThreads, OutputMeterPushRunsSafelyAgainstARePrepare)
{
    auto proc = makePrepared (44100.0, 32);
    std::atomic<bool> done { false };
    std::thread pusher ([&]
    {
        while (! done.load())
            proc->timerCallback (Zuzuroze2_freeAudioProcessor::outputMeterTimerId);
    });

    for (int k = 1; k <= 40; ++k)
    {
        const int block = 32 + 16 * k;
        proc->setRateAndBufferSizeDetails (k % 2 == 0 ? 44100.0 : 48000.0, block);
        proc->prepareToPlay (k % 2 == 0 ? 44100.0 : 48000.0, block);
        juce::AudioBuffer<float> io (2, block);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (io.getWritePointer (ch), 0.25f, block);
        processStereo (*proc, io);
    }

    done = true;
    pusher.join();
    proc->timerCallback (Zuzuroze2_freeAudioProcessor::outputMeterTimerId);
    proc->getMeter (0).useTimeSlice();
    // The last push delivered the last block's output.
    EXPECT_TRUE (std::isfinite (proc->getMeter (0).getLevel()));
    EXPECT_GT (proc->getMeter (0).getLevel(), 0.0f);
}
