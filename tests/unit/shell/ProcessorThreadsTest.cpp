#include "ProcessorFixture.h"
#include <atomic>
#include <thread>

using namespace mbfx::shell;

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
            proc->timerCallback (PluginProcessor::outputMeterTimerId);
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
    proc->timerCallback (PluginProcessor::outputMeterTimerId);
    proc->getMeter (0).useTimeSlice();
    EXPECT_TRUE (std::isfinite (proc->getMeter (0).getLevel()));
    EXPECT_GT (proc->getMeter (0).getLevel(), 0.0f);
}

namespace
{
    const char* const bandControlIds[6] = { "low_bandctrl_mute", "low_bandctrl_solo", "mid_bandctrl_mute",
                                            "mid_bandctrl_solo", "high_bandctrl_mute", "high_bandctrl_solo" };

    // A host's change: straight to the parameter, on the calling thread, as the plug-in
    // wrappers deliver it.
    void hostSet (PluginProcessor& p, const juce::String& id, float plain)
    {
        auto* param = p.getValueTreeState()->getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    // Runs the message loop until the queued mute and solo changes have been applied.
    void settleBandRules (PluginProcessor& p)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        do
            pumpMessages (2);
        while (p.juce::MultiTimer::isTimerRunning (PluginProcessor::bandRulesTimerId)
               && juce::Time::getMillisecondCounter() < deadline);
    }
}

// Two host threads flip mute and solo while the message thread applies the band rules: no
// deadlock, and once the queue is applied the rule flags, the parameters and the band engines
// agree, with at most one band soloed.
TEST (ProcessorThreads, MuteAndSoloFromTwoHostThreadsEndConsistent)
{
    auto proc = makePrepared();
    std::atomic<int> running { 2 };
    auto flipper = [&] (int seed)
    {
        juce::Random rng (seed);
        for (int k = 0; k < 100; ++k)
            hostSet (*proc, bandControlIds[rng.nextInt (6)], rng.nextBool() ? 1.0f : 0.0f);
        --running;
    };
    std::thread a (flipper, 1), b (flipper, 2);
    while (running.load() > 0)
        pumpMessages (1);
    a.join();
    b.join();
    settleBandRules (*proc);

    int solos = 0;
    for (int band = 0; band < 3; ++band)
    {
        const bool mute = getParam (*proc, bandControlIds[2 * band]) > 0.0f;
        const bool solo = getParam (*proc, bandControlIds[2 * band + 1]) > 0.0f;
        solos += solo ? 1 : 0;
        EXPECT_EQ (proc->bandMuteSoloFlags[band], mute) << "band " << band;
        EXPECT_EQ (proc->bandMuteSoloFlags[3 + band], solo) << "band " << band;
        EXPECT_EQ (proc->getEngine().getBandEngine (band)->isMuted(), mute) << "band " << band;
    }
    EXPECT_LE (solos, 1);
}

// A host change still waiting for its rule when a state load sets the same control: the load
// wins, and the late rule changes nothing.
TEST (ProcessorThreads, AQueuedMuteChangeIsOvertakenByALoad)
{
    auto proc = makePrepared();
    std::thread host ([&] { hostSet (*proc, "low_bandctrl_mute", 1.0f); });
    host.join();
    EXPECT_TRUE (proc->getEngine().getBandEngine (0)->isMuted()) << "a band's own mute applies at once";

    auto xml = proc->createStateXml();
    xml->setAttribute ("low_bandctrl_mute", 0.0);
    proc->loadStateFromXml (xml.get());
    settleBandRules (*proc);

    EXPECT_EQ (getParam (*proc, "low_bandctrl_mute"), 0.0f);
    EXPECT_FALSE (proc->bandMuteSoloFlags[0]);
    EXPECT_FALSE (proc->getEngine().getBandEngine (0)->isMuted());
}

// A change made just before a load belongs to the preset that was there: the load cancels its
// pending mark, so the loaded preset is not shown as modified.
TEST (ProcessorThreads, ALoadCancelsTheMarkOfAnEarlierChange)
{
    auto proc = makePrepared();
    setParam (*proc, "low_bandctrl_in", 0.3f);
    ASSERT_TRUE (proc->juce::MultiTimer::isTimerRunning (PluginProcessor::presetFadeTimerId));

    auto xml = proc->createStateXml();
    xml->setAttribute ("presetName", "Loaded");
    proc->loadStateFromXml (xml.get());

    EXPECT_FALSE (proc->juce::MultiTimer::isTimerRunning (PluginProcessor::presetFadeTimerId));
    EXPECT_EQ (proc->presetName.toString(), "Loaded");
}
