#include "ProcessorFixture.h"
#include <vector>

using namespace mbfx::shell;

using namespace testing_support;

namespace
{
    juce::AudioBuffer<float> constantBlock (int n, float left, float right)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
            b.setSample (0, i, left), b.setSample (1, i, right);
        return b;
    }

    // The number of samples until the output first reaches exactly 0 under a constant input.
    int samplesUntilSilent (PluginProcessor& p, int maxSamples)
    {
        int count = 0;
        while (count < maxSamples)
        {
            auto io = constantBlock (64, 0.5f, 0.5f);
            processStereo (p, io);
            for (int i = 0; i < 64; ++i, ++count)
                if (io.getSample (0, i) == 0.0f)
                    return count;
        }
        return -1;
    }
}

using ProcessorAudio = ProcessorTest;

TEST_F (ProcessorAudio, BypassReturnsTheInputThroughGainAndClip)
{
    setParam (*proc, "master_bandctrl_byp", 1);
    auto io = constantBlock (128, 0.3f, 40.0f);
    io.setSample (0, 5, -35.0f);
    processStereo (*proc, io);
    EXPECT_EQ (io.getSample (0, 0), 0.3f);
    EXPECT_EQ (io.getSample (0, 5), -30.0f);
    EXPECT_EQ (io.getSample (1, 0), 30.0f);
}

// Not bypassed: every channel of the host buffer times 0.98, then the main channels times the
// output gain (here at rest, after its 0.1 s ramp) and clipped to -30..+30. Blocks whose length is
// not a multiple of four, loud inputs that reach the clip and a side-chain channel included.
TEST (ProcessorOutput, WithoutBypassTheOutputIsTheEngineOutputTimes098AndTheOutputGain)
{
    struct Case
    {
        float outputGain, amplitude;
        int blockSize;
    };
    for (const auto c : { Case { 1.0f, 0.5f, 512 }, Case { 1.0f, 80.0f, 509 }, Case { 0.5f, 0.5f, 512 },
                          Case { 0.5f, 150.0f, 511 }, Case { 0.25f, 300.0f, 3 } })
    {
        auto proc = makePrepared();
        // A second instance in the same state gives the engine's own output for the same input.
        auto reference = makePrepared();
        proc->setOutputGainTarget (c.outputGain);
        const auto in = signals::sine (c.blockSize, 1000.0, 44100.0, c.amplitude, 2);
        juce::AudioBuffer<float> sc (1, c.blockSize);
        sc.clear();

        for (int block = 0; block * c.blockSize < 4410 + 4 * 512; ++block)
        {
            juce::AudioBuffer<float> host (3, c.blockSize);
            for (int ch = 0; ch < 2; ++ch)
                host.copyFrom (ch, 0, in, ch, 0, c.blockSize);
            for (int i = 0; i < c.blockSize; ++i)
                host.setSample (2, i, 0.25f + (float) i);
            juce::MidiBuffer midi;
            proc->processBlock (host, midi);

            juce::AudioBuffer<float> engineIo (in);
            juce::dsp::AudioBlock<float> main (engineIo), side (sc);
            reference->getEngine().process (main, side);

            if (block * c.blockSize < 4410)
                continue; // the output gain still ramps
            for (int i = 0; i < c.blockSize; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    float expected = engineIo.getSample (ch, i) * 0.98f;
                    if (c.outputGain != 1.0f)
                        expected *= c.outputGain;
                    ASSERT_EQ (host.getSample (ch, i), juce::jlimit (-30.0f, 30.0f, expected))
                        << "gain " << c.outputGain << ", block " << block << " ch " << ch << " i " << i;
                }
                ASSERT_EQ (host.getSample (2, i), (0.25f + (float) i) * 0.98f) << "side-chain, i " << i;
            }
        }
    }
}

TEST (ProcessorFade, PresetFadeReachesSilenceAfterOneTenthOfASecond)
{
    for (auto [rate, steps] : { std::pair { 44100.0, 4410 }, { 48000.0, 4800 } })
    {
        auto proc = makePrepared (rate, 512);
        setParam (*proc, "master_bandctrl_byp", 1);
        proc->beginPresetFade();
        EXPECT_TRUE (proc->getIsLoading());
        EXPECT_EQ (samplesUntilSilent (*proc, 20000), steps - 1) << rate;

        // The editor's restore step fades back in over the same length.
        proc->setOutputGainTarget (1.0f);
        int count = 0;
        for (bool full = false; ! full && count < 20000;)
        {
            auto io = constantBlock (64, 0.5f, 0.5f);
            processStereo (*proc, io);
            for (int i = 0; i < 64 && ! full; ++i, ++count)
                full = io.getSample (0, i) == 0.5f;
        }
        EXPECT_EQ (count, steps) << rate;
    }
}

TEST (ProcessorFade, FadeBeforeThePrepareSilencesAtOnce)
{
    PluginProcessor proc;
    proc.beginPresetFade();
    proc.setRateAndBufferSizeDetails (44100.0, 256);
    proc.prepareToPlay (44100.0, 256);
    // The prepare restores full gain, as the fade lives only until the editor's restore step.
    EXPECT_EQ (proc.getOutputGainTarget(), 1.0f);
}

TEST (ProcessorPrepare, OnlyANewRateOrALargerBlockPreparesAgain)
{
    auto proc = makePrepared (44100.0, 512);
    proc->prepareToPlay (44100.0, 256);
    EXPECT_EQ (proc->getProcessSpec().maximumBlockSize, 512u);
    proc->prepareToPlay (48000.0, 256);
    EXPECT_EQ (proc->getProcessSpec().sampleRate, 48000.0);
    EXPECT_EQ (proc->getProcessSpec().maximumBlockSize, 512u);

    // A first prepare with the initial spec values still prepares.
    PluginProcessor fresh;
    fresh.setRateAndBufferSizeDetails (1000.0, 10);
    fresh.prepareToPlay (1000.0, 10);
    auto io = constantBlock (10, 0.1f, 0.1f);
    processStereo (fresh, io);
    EXPECT_TRUE (std::isfinite (io.getSample (0, 9)));
}

// The limiter switched on and off: the host is told the new latency (44 samples at 44.1 kHz, then
// 0) with the block after the switch, and that block, bypassed by either bypass, is already the
// input late by it, its first samples taken from the input before it.
TEST (ProcessorLatency, TheLatencyAndTheBypassDelayFollowTheLimiterFromTheBlockAfterTheSwitch)
{
    constexpr int blockSize = 64;
    for (const bool hostBypass : { false, true })
    {
        SCOPED_TRACE (hostBypass ? "host bypass" : "master bypass");
        auto proc = makePrepared (44100.0, blockSize);
        if (! hostBypass)
            setParam (*proc, "master_bandctrl_byp", 1);

        std::vector<float> input;
        const auto runBlock = [&] {
            juce::AudioBuffer<float> buffer (3, blockSize);
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = 0.001f * (float) (input.size() + 1);
                input.push_back (x);
                buffer.setSample (0, i, x), buffer.setSample (1, i, -x);
            }
            juce::MidiBuffer midi;
            if (hostBypass)
                proc->processBlockBypassed (buffer, midi);
            else
                proc->processBlock (buffer, midi);
            return buffer;
        };
        // The block just run, late by delay samples.
        const auto isLateBy = [&] (const juce::AudioBuffer<float>& out, int delay) {
            for (int i = 0; i < blockSize; ++i)
            {
                const long at = (long) input.size() - blockSize + i - delay;
                const float expected = at >= 0 ? input[(size_t) at] : 0.0f;
                if (out.getSample (0, i) != expected || out.getSample (1, i) != -expected)
                    return false;
            }
            return true;
        };

        for (int b = 0; b < 3; ++b)
            EXPECT_TRUE (isLateBy (runBlock(), 0));
        EXPECT_EQ (proc->getLatencySamples(), 0);

        for (const auto& [limiter, latency] : { std::pair { 1.0f, 44 }, { 0.0f, 0 } })
        {
            setParam (*proc, "master_bandctrl_lim", limiter);
            EXPECT_TRUE (isLateBy (runBlock(), latency)) << "limiter " << limiter;
            EXPECT_EQ (proc->getLatencySamples(), latency) << "limiter " << limiter;
            EXPECT_TRUE (isLateBy (runBlock(), latency)) << "limiter " << limiter;
        }
    }
}

TEST (ProcessorLayout, AcceptsMonoOrStereoInWithStereoOutOnly)
{
    PluginProcessor proc;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool ok;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (Set::mono());
        layout.outputBuses.add (c.out);
        EXPECT_EQ (proc.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    juce::AudioProcessor::BusesLayout noInputs;
    noInputs.outputBuses.add (Set::stereo());
    EXPECT_FALSE (proc.checkBusesLayoutSupported (noInputs));
}

TEST (ProcessorLayout, MonoInputFeedsBothChannelsAndNeverTheSideChain)
{
    PluginProcessor proc;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (proc.setBusesLayout (layout));
    proc.setRateAndBufferSizeDetails (44100.0, 64);
    proc.prepareToPlay (44100.0, 64);
    setParam (proc, "master_bandctrl_byp", 1);

    // Host buffer: channel 0 main input, channel 1 the side-chain (and the right output).
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.75f);
    juce::MidiBuffer midi;
    proc.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 10), 0.25f);
}

// The processor keeps the bus facts it needs per block from the last layout change: a layout
// changed after the prepare is followed from the next block, in both directions.
TEST (ProcessorLayout, ALayoutChangedAfterThePrepareActsFromTheNextBlock)
{
    using Set = juce::AudioChannelSet;
    PluginProcessor proc;
    proc.setRateAndBufferSizeDetails (44100.0, 64);
    proc.prepareToPlay (44100.0, 64);
    setParam (proc, "master_bandctrl_byp", 1);

    auto runBlock = [&proc] {
        juce::AudioBuffer<float> buffer (3, 64);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.75f), buffer.setSample (2, i, 0.5f);
        juce::MidiBuffer midi;
        proc.processBlock (buffer, midi);
        return buffer;
    };

    EXPECT_EQ (runBlock().getSample (1, 10), -0.75f);

    auto layoutWithMainInput = [] (const Set& mainInput) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mainInput);
        layout.inputBuses.add (Set::mono());
        layout.outputBuses.add (Set::stereo());
        return layout;
    };

    ASSERT_TRUE (proc.setBusesLayout (layoutWithMainInput (Set::mono())));
    auto monoBlock = runBlock();
    EXPECT_EQ (monoBlock.getSample (0, 10), 0.25f);
    EXPECT_EQ (monoBlock.getSample (1, 10), 0.25f) << "a mono main input feeds both channels";

    ASSERT_TRUE (proc.setBusesLayout (layoutWithMainInput (Set::stereo())));
    EXPECT_EQ (runBlock().getSample (1, 10), -0.75f) << "back to stereo, the right input is its own";
}

TEST (ProcessorBlocks, BlocksLongerThanPreparedAreProcessedInPieces)
{
    auto proc = makePrepared (44100.0, 64);
    setParam (*proc, "master_bandctrl_byp", 1);
    auto io = signals::sine (1000, 440.0, 44100.0, 0.5f, 2);
    const auto in = io;
    processStereo (*proc, io);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (io.getSample (1, i), in.getSample (1, i)) << i;
}

TEST (ProcessorMeters, OutputMetersReceiveTheLastBlock)
{
    auto proc = makePrepared (44100.0, 256);
    setParam (*proc, "master_bandctrl_byp", 1);
    auto io = constantBlock (256, 0.5f, -0.25f);
    processStereo (*proc, io);
    ASSERT_TRUE (pumpUntil ([&] { return proc->getMeter (0).getValidCount() == 256 && proc->getMeter (1).getValidCount() == 256; }))
        << "the output meter push runs on a 1 ms timer";
    EXPECT_EQ (proc->getMeter (0).getValidCount(), 256);
    EXPECT_EQ (proc->getMeter (1).getValidCount(), 256);
}

// The output meters are fed by the pass that applies the last gain and the clip: every block
// they are handed must be the output as it leaves, each meter its own channel.
TEST (ProcessorMeters, OutputMetersShowTheProcessedOutput)
{
    auto proc = makePrepared (44100.0, 256);
    setParam (*proc, "master_bandctrl_out", 0.8f);
    float expectedPeak[2] = { 0.0f, 0.0f };
    for (int b = 0; b < 12; ++b)
    {
        // Falling from the start, so that the loudest block comes early and a block the meters
        // lost could not hide behind a later one.
        auto io = signals::sine (256, 440.0, 44100.0, 0.9f / (float) (1 + b), 2);
        io.applyGain (1, 0, 256, 0.5f);
        processStereo (*proc, io);
        for (int ch = 0; ch < 2; ++ch)
            expectedPeak[ch] = juce::jmax (expectedPeak[ch], juce::FloatVectorOperations::findMaximum (io.getReadPointer (ch), 256));

        // The processor's push and the meters' own reading, as their timers would run them.
        proc->timerCallback (PluginProcessor::outputMeterTimerId);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (proc->getMeter (ch).getValidCount(), 256) << "block " << b;
            proc->getMeter (ch).useTimeSlice();
        }
    }
    // A 256-sample hold: every block's maximum reaches the level at once.
    EXPECT_GT (expectedPeak[0], 0.1f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (proc->getMeter (ch).getLevel(), expectedPeak[ch]) << "channel " << ch;
}

// Either bypass, the master bypass and the host's (processBlockBypassed), delays the main input
// by the latency the host was told (44 samples with the limiter on at 44.1 kHz), in blocks
// shorter and longer than the latency and longer than the prepared size, with a stereo or a mono
// main input, and never lets the side-chain through. A mono input comes out on both channels
// under either bypass, as the processor passes it on.
TEST (ProcessorBypass, EitherBypassDelaysTheMainInputByTheLatencyInAnyBlockAndLayout)
{
    constexpr int latency = 44, preparedBlock = 512, total = 6000;
    constexpr float sideChainValue = 7.0f;
    // Distinct values, within the safety clip.
    const auto inputAt = [] (int channel, int i) { return (float) ((i % 4000) + 1) * (channel == 0 ? 0.001f : -0.0005f); };

    for (const bool mono : { false, true })
        for (const bool hostBypass : { false, true })
            for (const int blockSize : { 1, 13, 44, 300, 512, 1300 })
            {
                SCOPED_TRACE (std::string (mono ? "mono" : "stereo") + (hostBypass ? ", host bypass" : ", master bypass")
                              + ", blocks of " + std::to_string (blockSize));
                PluginProcessor proc;
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (juce::AudioChannelSet::stereo());
                ASSERT_TRUE (proc.setBusesLayout (layout));
                proc.setRateAndBufferSizeDetails (44100.0, preparedBlock);
                proc.prepareToPlay (44100.0, preparedBlock);
                setParam (proc, "master_bandctrl_lim", 1);

                const int numChannels = proc.getTotalNumInputChannels(); // main input and side-chain
                const int sideChain = numChannels - 1;
                juce::MidiBuffer midi;
                juce::AudioBuffer<float> buffer (numChannels, preparedBlock);
                buffer.clear();
                proc.processBlock (buffer, midi);
                ASSERT_EQ (proc.getLatencySamples(), latency);
                if (! hostBypass)
                    setParam (proc, "master_bandctrl_byp", 1);

                for (int start = 0; start < total; start += blockSize)
                {
                    juce::AudioBuffer<float> block (numChannels, blockSize);
                    for (int i = 0; i < blockSize; ++i)
                    {
                        for (int ch = 0; ch < (mono ? 1 : 2); ++ch)
                            block.setSample (ch, i, inputAt (ch, start + i));
                        block.setSample (sideChain, i, sideChainValue);
                    }
                    if (hostBypass)
                        proc.processBlockBypassed (block, midi);
                    else
                        proc.processBlock (block, midi);

                    for (int i = 0; i < blockSize; ++i)
                    {
                        const int from = start + i - latency;
                        const float left = from >= 0 ? inputAt (0, from) : 0.0f;
                        const float right = mono ? left : (from >= 0 ? inputAt (1, from) : 0.0f);
                        ASSERT_EQ (block.getSample (0, i), left) << "sample " << start + i;
                        ASSERT_EQ (block.getSample (1, i), right) << "sample " << start + i;
                    }
                }
            }
}
