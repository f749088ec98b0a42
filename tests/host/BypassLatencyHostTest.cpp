#include "HostFx.h"
#include "TestHelpers.h"

#include <string>
#include <vector>

// A host with delay compensation delays every other track by the latency the plug-in reports, so
// a bypassed block must come out late by exactly that latency too: the plug-in's own master
// bypass and the host's bypass (the VST3 "Bypass" parameter, VST2 effSetBypass), which a host
// built on the framework switches by calling processBlockBypassed.
namespace
{
    // Blocks of silence through each instance before a case: its ramps come to rest.
    constexpr int kWarmUpBlocks = 256;

    enum class Bypass
    {
        master, // "master_bandctrl_byp"
        host    // the host's own bypass
    };

    const char* bypassName (Bypass b) { return b == Bypass::master ? "master bypass" : "host bypass"; }

    // The limiter's look-ahead is 1 ms of samples, reported as latency while it is on.
    struct Setting
    {
        double sampleRate;
        bool limiter;
        int latency;
    };

    const Setting allSettings[] = {
        { 44100.0, false, 0 },
        { 44100.0, true, 44 },
        { 48000.0, false, 0 },
        { 48000.0, true, 48 },
    };

    std::string describe (const Setting& s, Bypass b, int blockSize)
    {
        return std::string (bypassName (b)) + ", " + std::to_string ((int) s.sampleRate) + " Hz, limiter "
               + (s.limiter ? "on" : "off") + ", blocks of " + std::to_string (blockSize);
    }

    // One block through the plug-in as a host hands it over (the main input, a silent
    // side-chain), bypassed by the host or not; the main output comes back in `stereo`. With a
    // mono main input only the left channel of `stereo` goes in.
    void processBlock (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& stereo, bool hostBypassed)
    {
        const int n = stereo.getNumSamples();
        juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), n);
        buffer.clear();
        for (int ch = 0; ch < p.getChannelCountOfBus (true, 0); ++ch)
            buffer.copyFrom (ch, 0, stereo, ch, 0, n);
        juce::MidiBuffer midi;
        if (hostBypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            stereo.copyFrom (ch, 0, buffer, ch, 0, n);
    }

    // The plug-in loaded and prepared for the setting (a stereo or a mono main input), its limiter
    // as the setting has it, run (not bypassed) until the host knows the latency that the setting
    // gives.
    std::unique_ptr<juce::AudioPluginInstance> loadWithLatency (host::Kind kind, const Setting& s, int blockSize, bool monoInput = false)
    {
        auto p = host::load (kind, s.sampleRate, blockSize, ! monoInput);
        if (p == nullptr)
            return p;
        if (monoInput)
        {
            auto layout = p->getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
            if (! p->setBusesLayout (layout))
                return {};
            p->prepareToPlay (s.sampleRate, blockSize);
        }
        hostfx::setMaster (*p, "lim", s.limiter ? 1.0f : 0.0f);
        juce::AudioBuffer<float> silence (2, blockSize);
        for (int b = 0; b < kWarmUpBlocks; ++b)
        {
            silence.clear();
            processBlock (*p, silence, false);
        }
        // The plug-in tells the host from its message thread; a wrong value ends the wait only at
        // the hung-test deadline.
        host::pumpUntil ([&] { return p->getLatencySamples() == s.latency; });
        return p;
    }

    // Runs `input` through in blocks, block b bypassed when bypassed (b) holds (through the
    // master bypass, set before the block, or the host's bypass), and returns the output.
    juce::AudioBuffer<float> runSwitched (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& input, int blockSize,
                                          Bypass which, const std::function<bool (int block)>& bypassed)
    {
        const int total = input.getNumSamples();
        juce::AudioBuffer<float> output (2, total), block (2, blockSize);
        bool masterOn = false;
        for (int start = 0, b = 0; start < total; start += blockSize, ++b)
        {
            const bool on = bypassed (b);
            if (which == Bypass::master && on != masterOn)
            {
                hostfx::setMaster (p, "byp", on ? 1.0f : 0.0f);
                masterOn = on;
            }
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, blockSize);
            processBlock (p, block, which == Bypass::host && on);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, blockSize);
        }
        return output;
    }

    float delayed (const juce::AudioBuffer<float>& input, int channel, int sample, int delay)
    {
        return sample >= delay ? input.getSample (channel, sample - delay) : 0.0f;
    }

    // The first sample of [start, end) where `output` is not `input` delayed by `delay`, or -1.
    int firstSampleNotDelayed (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int delay, int start, int end)
    {
        for (int i = start; i < end; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (output.getSample (ch, i) != delayed (input, ch, i, delay))
                    return i;
        return -1;
    }
}

class BypassLatencyHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (BypassLatencyHost);

// An impulse a few samples before the end of a block comes out at its own sample plus the
// latency, and nothing else does: a bypass without the delay, or one that loses the end of the
// block before, shows. Blocks of 32 are shorter than the latency.
TEST_P (BypassLatencyHost, AnImpulseThroughEitherBypassLeavesAtTheReportedLatency)
{
    for (const int blockSize : { 512, 32 })
        for (const auto& s : allSettings)
            for (const auto which : { Bypass::master, Bypass::host })
            {
                SCOPED_TRACE (describe (s, which, blockSize));
                auto p = loadWithLatency (GetParam(), s, blockSize);
                ASSERT_NE (p, nullptr);
                ASSERT_EQ (p->getLatencySamples(), s.latency);

                const int at = 3 * blockSize - 5;
                auto input = signals::silence (8 * blockSize);
                input.setSample (0, at, 0.5f);
                input.setSample (1, at, -0.25f);

                const auto output = runSwitched (*p, input, blockSize, which, [] (int) { return true; });
                EXPECT_EQ (output.getSample (0, at + s.latency), 0.5f);
                EXPECT_EQ (output.getSample (1, at + s.latency), -0.25f);
                EXPECT_EQ (firstSampleNotDelayed (output, input, s.latency, 0, output.getNumSamples()), -1)
                    << "the impulse at " << at << " leaves at " << at + s.latency << " alone";
                EXPECT_EQ (p->getLatencySamples(), s.latency);
            }
}

// A 440 Hz tone and noise through an instance whose bypass goes on and off (for one block, and
// for several) and through one never bypassed: every bypassed block is the input late by the
// latency, its first samples taken from the blocks before it whichever way they went, and every
// block not bypassed is the unbypassed path's to the bit from the first sample after the release:
// the engine runs on under either bypass, so the limiter's look-ahead, the crossover and the
// effects hold nothing from before it.
TEST_P (BypassLatencyHost, SwitchingEitherBypassKeepsTheAudioAlignedWithTheUnbypassedPath)
{
    constexpr int blockSize = 256, numBlocks = 60;
    const auto bypassed = [] (int b) { return b == 5 || (b >= 12 && b < 20) || (b >= 40 && b < 43); };

    for (const bool tone : { true, false })
        for (const auto& s : allSettings)
            for (const auto which : { Bypass::master, Bypass::host })
            {
                SCOPED_TRACE (describe (s, which, blockSize) + (tone ? ", 440 Hz" : ", noise"));
                auto switched = loadWithLatency (GetParam(), s, blockSize);
                auto reference = loadWithLatency (GetParam(), s, blockSize);
                ASSERT_NE (switched, nullptr);
                ASSERT_NE (reference, nullptr);
                ASSERT_EQ (switched->getLatencySamples(), s.latency);

                const int total = numBlocks * blockSize;
                const auto input = tone ? signals::sine (total, 440.0, s.sampleRate, 0.5f, 2) : signals::whiteNoise (total, 0.25f, 77);
                const auto output = runSwitched (*switched, input, blockSize, which, bypassed);
                const auto unbypassed = runSwitched (*reference, input, blockSize, which, [] (int) { return false; });

                for (int b = 0; b < numBlocks; ++b)
                {
                    SCOPED_TRACE ("block " + std::to_string (b));
                    const int start = b * blockSize, end = start + blockSize;
                    if (bypassed (b))
                    {
                        EXPECT_EQ (firstSampleNotDelayed (output, input, s.latency, start, end), -1);
                        continue;
                    }
                    for (int i = start; i < end; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            ASSERT_EQ (output.getSample (ch, i), unbypassed.getSample (ch, i)) << "sample " << i;
                }
            }
}

// A mono main input comes out of the host's bypass on both channels, late by the latency, as the
// unbypassed path and the master bypass give it: a centred mono track stays centred. (The
// framework's VST2 host changes no layout of a plug-in with a side-chain bus; the VST2 wrapper
// calls the same bypass of the processor.)
TEST (BypassLatencyHostVst3, TheHostsBypassKeepsAMonoInputOnBothChannels)
{
    constexpr int blockSize = 128, numBlocks = 8;
    for (const auto& s : allSettings)
    {
        SCOPED_TRACE (describe (s, Bypass::host, blockSize) + ", mono input");
        auto p = loadWithLatency (host::Kind::vst3, s, blockSize, true);
        ASSERT_NE (p, nullptr) << "the mono main input";
        ASSERT_EQ (p->getChannelCountOfBus (true, 0), 1);
        ASSERT_EQ (p->getLatencySamples(), s.latency);

        const auto tone = signals::sine (numBlocks * blockSize, 440.0, s.sampleRate, 0.5f, 1);
        juce::AudioBuffer<float> input (2, tone.getNumSamples());
        input.copyFrom (0, 0, tone, 0, 0, tone.getNumSamples());
        input.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
        const auto output = runSwitched (*p, input, blockSize, Bypass::host, [] (int) { return true; });
        EXPECT_EQ (firstSampleNotDelayed (output, input, s.latency, 0, output.getNumSamples()), -1);
    }
}

// The limiter switched on and then off while the master bypass stays on: from the first block
// after the switch every block is the input late by the new latency (the look-ahead, then 0
// again), never a mixture, the first of them taking its start from the input before it; and the
// host hears of the new latency.
TEST_P (BypassLatencyHost, ALatencyChangedWhileBypassedDelaysEachBlockByTheLatencyOfItsTime)
{
    constexpr int blockSize = 128;
    const Setting start { 44100.0, false, 0 };
    auto p = loadWithLatency (GetParam(), start, blockSize);
    ASSERT_NE (p, nullptr);
    hostfx::setMaster (*p, "byp", 1.0f);

    juce::Random random (11);
    std::vector<float> history[2];
    for (const int target : { 44, 0 })
    {
        SCOPED_TRACE ("to a latency of " + std::to_string (target));
        const int from = p->getLatencySamples();
        hostfx::setMaster (*p, "lim", target > 0 ? 1.0f : 0.0f);

        int blocks = 0, blocksAtTarget = 0;
        std::string failure;
        const bool arrived = testing_support::waitUntil (
            [&] { return ! failure.empty() || (p->getLatencySamples() == target && blocksAtTarget > 0); },
            [&] {
                juce::AudioBuffer<float> block (2, blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
                const auto in = block;
                processBlock (*p, block, false);
                ++blocks;

                // The output against the input delayed by `delay`, the samples before the block
                // from the history of inputs.
                const auto isDelayedBy = [&] (int delay) {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const long at = (long) history[ch].size() + i - delay; // in the whole stream
                            const float expected = at >= (long) history[ch].size() ? in.getSample (ch, i - delay)
                                                   : at >= 0                       ? history[ch][(size_t) at]
                                                                                   : 0.0f;
                            if (block.getSample (ch, i) != expected)
                                return false;
                        }
                    return true;
                };
                if (isDelayedBy (target))
                    ++blocksAtTarget;
                else
                    failure = "block " + std::to_string (blocks) + " after the switch is not late by " + std::to_string (target)
                              + " samples" + (isDelayedBy (from) ? " but by the " + std::to_string (from) + " before it" : "");

                for (int ch = 0; ch < 2; ++ch)
                    history[ch].insert (history[ch].end(), in.getReadPointer (ch), in.getReadPointer (ch) + blockSize);
                host::pump (1);
            });
        EXPECT_TRUE (arrived);
        EXPECT_EQ (failure, "");
        EXPECT_EQ (p->getLatencySamples(), target);
    }
}
