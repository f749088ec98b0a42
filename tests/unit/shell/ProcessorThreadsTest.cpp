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

    auto processConstant = [&proc] (int block)
    {
        juce::AudioBuffer<float> io (2, block);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (io.getWritePointer (ch), 0.25f, block);
        processStereo (*proc, io);
    };

    int block = 32;
    for (int k = 1; k <= 40; ++k)
    {
        block += 16;
        const double rate = k % 2 == 0 ? 44100.0 : 48000.0;
        proc->setRateAndBufferSizeDetails (rate, block);
        proc->prepareToPlay (rate, block);
        processConstant (block);
    }

    done = true;
    pusher.join();

    // With no push running the next block is captured, and the push delivers it.
    processConstant (block);
    proc->timerCallback (Zuzuroze2_freeAudioProcessor::outputMeterTimerId);
    proc->getMeter (0).useTimeSlice();
    EXPECT_TRUE (std::isfinite (proc->getMeter (0).getLevel()));
    EXPECT_GT (proc->getMeter (0).getLevel(), 0.0f);
}
