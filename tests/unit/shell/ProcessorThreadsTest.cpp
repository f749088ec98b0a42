#include "ProcessorFixture.h"
#include "core/ParameterIds.h"
#include <atomic>
#include <functional>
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
    std::thread pusher ([&] {
        while (! done.load())
            proc->timerCallback (PluginProcessor::outputMeterTimerId);
    });

    auto processConstant = [&proc] (int block) {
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

    // Runs the message loop until the queued mute and solo changes have been applied.
    void settleBandRules (PluginProcessor& p)
    {
        ASSERT_TRUE (pumpUntil ([&] { return ! p.bandRulesPending(); }));
    }
}

// Two host threads flip mute and solo while the message thread applies the band rules: no
// deadlock, and once the queue is applied the rule flags, the parameters and the band engines
// agree, with at most one band soloed.
TEST (ProcessorThreads, MuteAndSoloFromTwoHostThreadsEndConsistent)
{
    auto proc = makePrepared();
    std::atomic<int> running { 2 };
    auto flipper = [&] (int seed) {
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

// More changes than the rule queue holds, made while the message loop is not running: a change
// that finds the queue full still reaches the rules, so flags and parameters agree.
TEST (ProcessorThreads, AChangeThatFindsTheRuleQueueFullStillReachesTheRules)
{
    auto proc = makePrepared();
    settleBandRules (*proc);
    for (int k = 0; k < PluginProcessor::pendingBandChangeCapacity; ++k)
        hostSet (*proc, bandControlIds[0], (float) (k % 2));
    hostSet (*proc, bandControlIds[3], 1.0f); // mid solo, with the queue full
    settleBandRules (*proc);

    for (int band = 0; band < 3; ++band)
    {
        const bool mute = getParam (*proc, bandControlIds[2 * band]) > 0.0f;
        const bool solo = getParam (*proc, bandControlIds[2 * band + 1]) > 0.0f;
        EXPECT_EQ (proc->bandMuteSoloFlags[band], mute) << "band " << band;
        EXPECT_EQ (proc->bandMuteSoloFlags[3 + band], solo) << "band " << band;
        EXPECT_EQ (solo, band == 1) << "band " << band;
        EXPECT_EQ (proc->getEngine().getBandEngine (band)->isMuted(), band != 1) << "band " << band;
    }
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

namespace
{
    using mbfx::engine::EffectUnit;

    constexpr int reverbType = 22;
    constexpr int audioBlockSize = 200; // unlike the meters' initial sample count

    // A host's audio thread: automation of a band mute (band rules, timer 5), of a band input
    // (preset mark, timer 2) and of the low band's first effect type, then blocks until that
    // unit has faded out and handed its node over for the rebuild (timer 0 of the unit).
    void runAudioThreadUntilHandedOver (PluginProcessor& p, EffectUnit& unit)
    {
        std::thread audio ([&] {
            hostSet (p, "mid_bandctrl_mute", 1.0f);
            hostSet (p, "low_bandctrl_in", 0.3f);
            using Ids = mbfx::core::ParameterIds;
            hostSet (p, Ids::unitControl (0, 0, Ids::UnitControl::effectType), (float) reverbType);

            juce::AudioBuffer<float> io (2, audioBlockSize);
            for (int block = 0; block < 400 && unit.isReady(); ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (io.getWritePointer (ch), 0.25f, audioBlockSize);
                processStereo (p, io);
            }
        });
        audio.join();
    }
}

// The audio thread starts no timer (each start takes the framework's timer locks): it only
// publishes, and the message thread does the work once its loop runs. The message thread does
// not run while the audio thread works here, so a timer started on the audio thread would
// still be waiting afterwards.
TEST (ProcessorThreads, TheAudioThreadLeavesEveryTimerToTheMessageThread)
{
    auto proc = makePrepared (48000.0, 256);
    auto& unit = *proc->getEngine().getBandEngine (0)->getUnit (0);
    // The rules' timer that the construction's own parameter set-up started.
    ASSERT_TRUE (pumpUntil ([&] { return ! proc->juce::MultiTimer::isTimerRunning (PluginProcessor::bandRulesTimerId); }));

    runAudioThreadUntilHandedOver (*proc, unit);

    ASSERT_FALSE (unit.isReady()) << "the unit has handed its node over";
    EXPECT_FALSE (unit.isTimerRunning (EffectUnit::rebuildTimerId));
    EXPECT_FALSE (proc->juce::MultiTimer::isTimerRunning (PluginProcessor::presetFadeTimerId));
    EXPECT_FALSE (proc->juce::MultiTimer::isTimerRunning (PluginProcessor::bandRulesTimerId));
    EXPECT_TRUE (proc->bandRulesPending());
    EXPECT_NE (proc->getMeter (0).getValidCount(), audioBlockSize) << "no block has reached the output meters";
    EXPECT_NE (proc->getMeter (2).getValidCount(), audioBlockSize) << "no block has reached the band meters";

    // What the timers do, in the message loop: the meters get the last blocks, the mid band's
    // solo rule runs, the preset is marked modified and the unit gets its new node.
    ASSERT_TRUE (pumpUntil ([&] {
        return proc->getMeter (0).getValidCount() == audioBlockSize && proc->getMeter (2).getValidCount() == audioBlockSize;
    }));
    ASSERT_TRUE (pumpUntil ([&] { return ! proc->bandRulesPending(); }));
    EXPECT_TRUE (proc->bandMuteSoloFlags[1]);
    ASSERT_TRUE (pumpUntil ([&] { return proc->presetName.toString() == "Preset*"; }));
    ASSERT_TRUE (pumpUntil ([&] { return unit.isReady(); }));
    EXPECT_EQ (unit.getBuiltType(), reverbType);
}

// A host may release the instance on a thread of its own while the message thread runs the
// 1 ms service timers and the starts the audio thread asked for. The release waits for the
// message thread; no timer of the instance runs afterwards (under the sanitizers a late one
// would stop the test).
TEST (ProcessorThreads, ReleaseOnAHostThreadLeavesNoTimerRunning)
{
    auto proc = makePrepared (48000.0, 256);
    runAudioThreadUntilHandedOver (*proc, *proc->getEngine().getBandEngine (0)->getUnit (0));

    std::atomic<bool> released { false };
    std::thread host ([&] {
        proc.reset();
        released = true;
    });
    const bool done = pumpUntil ([&] { return released.load(); });
    host.join();
    ASSERT_TRUE (done);
    pumpMessages (400); // past the 300 ms mark and the 130 ms end of the type change
}

// The 1 ms service timers (the processor's timer 4, the engine's timer 0) stop once nothing has
// asked them for anything for a while, so an idle instance leaves the message loop alone; then
// whatever another thread asks for still arrives: an audio block's meters, a band rule asked
// for by a host thread, and a new latency, each from a sleeping service.
TEST (ProcessorThreads, TheServiceTimersSleepWhileNothingComesAndWakeForEveryRequest)
{
    using mbfx::engine::MainEngine;
    auto proc = makePrepared (48000.0, 256);
    auto& engine = proc->getEngine();
    const auto sleeping = [&] {
        return proc->isServiceAsleep() && engine.isServiceAsleep()
               && ! proc->juce::MultiTimer::isTimerRunning (PluginProcessor::outputMeterTimerId)
               && ! engine.isTimerRunning (MainEngine::meterTimerId);
    };
    const auto onAudioThread = [&] (const std::function<void()>& f) {
        std::thread audio (f);
        audio.join();
    };

    ASSERT_TRUE (pumpUntil (sleeping)) << "idle, the service timers keep running";
    onAudioThread ([&] {
        juce::AudioBuffer<float> io (2, audioBlockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (io.getWritePointer (ch), 0.25f, audioBlockSize);
        processStereo (*proc, io);
    });
    ASSERT_TRUE (pumpUntil ([&] {
        return proc->getMeter (0).getValidCount() == audioBlockSize && proc->getMeter (2).getValidCount() == audioBlockSize;
    })) << "a block after the sleep reaches the output and the band meters";

    ASSERT_TRUE (pumpUntil (sleeping));
    onAudioThread ([&] { hostSet (*proc, "mid_bandctrl_solo", 1.0f); });
    ASSERT_TRUE (pumpUntil ([&] { return ! proc->bandRulesPending(); })) << "a band rule asked for during the sleep";
    EXPECT_TRUE (proc->bandMuteSoloFlags[4]);
    EXPECT_EQ (getParam (*proc, "low_bandctrl_mute"), 1.0f);

    ASSERT_TRUE (pumpUntil (sleeping));
    onAudioThread ([&] {
        hostSet (*proc, "master_bandctrl_lim", 1.0f);
        juce::AudioBuffer<float> io (2, audioBlockSize);
        io.clear();
        processStereo (*proc, io);
    });
    ASSERT_TRUE (pumpUntil ([&] { return proc->getLatencySamples() == 48; })) << "a new latency during the sleep";
}
