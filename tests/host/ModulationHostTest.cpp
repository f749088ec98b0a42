#include "HostFx.h"

namespace
{
    using hostfx::kRate;

    // Blocks run before the host's latency is read (the processor takes a new latency with the
    // first of them).
    constexpr int kLatencyPollBlocks = 256;

    // Free LFO rate knob for a rate in Hz: 0.01 x 2000^x.
    float freeRateKnob (double hz) { return (float) (std::log (hz / 0.01) / std::log (2000.0)); }

    // Unit output gain of type 0 at dry/wet position d: 0.82 ((1 - d)^0.7 + d^0.7).
    double typeZeroGain (double d) { return 0.82 * (std::pow (1.0 - d, 0.7) + std::pow (d, 0.7)); }

    void processBlocks (juce::AudioPluginInstance& p, int blocks, int blockSize = 512)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            host::process (p, block);
        }
    }

    // The latency the host reports once the plug-in has polled its engine. The plug-in tells
    // the host from its message thread, so the host's value is awaited until it is `expected`
    // (a wrong value ends the wait only at the hung-test deadline).
    int reportedLatencyAfterPolling (juce::AudioPluginInstance& p, int expected)
    {
        processBlocks (p, kLatencyPollBlocks + 1);
        host::pumpUntil ([&] { return p.getLatencySamples() == expected; });
        return p.getLatencySamples();
    }

    // Level of a 100 Hz input through the output, one value per period (441 samples at 44.1 kHz).
    std::vector<double> periodLevels (const juce::AudioBuffer<float>& out, int skip)
    {
        std::vector<double> levels;
        for (int start = skip; start + 441 <= out.getNumSamples(); start += 441)
            levels.push_back (measure::rms (out, 0, start, start + 441));
        return levels;
    }

    // Mean period of a level sequence (one value per 10 ms), from its upward crossings of the
    // middle between its extremes.
    double modulationPeriodSeconds (const std::vector<double>& levels)
    {
        const auto [lo, hi] = std::minmax_element (levels.begin(), levels.end());
        const double middle = 0.5 * (*lo + *hi);
        std::vector<double> crossings;
        for (size_t i = 1; i < levels.size(); ++i)
            if (levels[i - 1] < middle && levels[i] >= middle)
                crossings.push_back ((double) (i - 1) + (middle - levels[i - 1]) / (levels[i] - levels[i - 1]));
        if (crossings.size() < 2)
            return 0.0;
        return (crossings.back() - crossings.front()) / (double) (crossings.size() - 1) * 0.01;
    }

    double relativeSwing (const std::vector<double>& levels)
    {
        const auto [lo, hi] = std::minmax_element (levels.begin(), levels.end());
        return (*hi - *lo) / *hi;
    }
}

class ModulationHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (ModulationHost);

TEST_P (ModulationHost, LatencyIsTheLimiterLookAheadWhileItIsOn)
{
    struct Case
    {
        double sampleRate;
        int lookAhead;
    };
    for (const auto c : { Case { 44100.0, 44 }, Case { 48000.0, 48 } })
    {
        auto p = host::load (GetParam(), c.sampleRate, 512);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (reportedLatencyAfterPolling (*p, 0), 0) << c.sampleRate;

        hostfx::setMaster (*p, "lim", 1.0f);
        EXPECT_EQ (reportedLatencyAfterPolling (*p, c.lookAhead), c.lookAhead) << c.sampleRate;

        hostfx::setMaster (*p, "lim", 0.0f);
        EXPECT_EQ (reportedLatencyAfterPolling (*p, 0), 0) << c.sampleRate;
    }
}

TEST_P (ModulationHost, LatencyFollowsANewSampleRate)
{
    auto p = host::load (GetParam(), 44100.0, 512);
    ASSERT_NE (p, nullptr);
    hostfx::setMaster (*p, "lim", 1.0f);
    EXPECT_EQ (reportedLatencyAfterPolling (*p, 44), 44);

    p->releaseResources();
    p->setRateAndBufferSizeDetails (96000.0, 512);
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (reportedLatencyAfterPolling (*p, 96), 96);
}

TEST_P (ModulationHost, LimiterDelaysByExactlyTheReportedLatency)
{
    // Below the threshold the limiter is a pure delay of its look-ahead.
    auto off = host::load (GetParam(), kRate, 512);
    auto on = host::load (GetParam(), kRate, 512);
    ASSERT_NE (off, nullptr);
    ASSERT_NE (on, nullptr);
    hostfx::setMaster (*on, "lim", 1.0f);

    const auto in = hostfx::sine (330.0, 0.5, kRate, 0.3f);
    const auto a = hostfx::run (*off, in);
    const auto b = hostfx::run (*on, in);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 8820; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (b.getSample (ch, i), a.getSample (ch, i - 44), 1.0e-5f) << "ch " << ch << " sample " << i;
    EXPECT_EQ (reportedLatencyAfterPolling (*on, 44), 44);
}

TEST_P (ModulationHost, LimiterHoldsALoudSineNearTheCeiling)
{
    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);
    hostfx::setMaster (*p, "lim", 1.0f);
    const auto out = hostfx::run (*p, hostfx::sine (440.0, 0.5, kRate, 2.0f));

    // Threshold -0.1 dB, then the processor's 0.98.
    const float ceiling = std::pow (10.0f, -0.005f) * 0.98f;
    const float peak = out.getMagnitude (0, 11025, out.getNumSamples() - 11025);
    EXPECT_LT (peak, ceiling * 1.03f);
    EXPECT_GT (peak, ceiling * 0.95f);
}

TEST_P (ModulationHost, LfoOnTheMixModulatesAtItsRate)
{
    struct Case
    {
        const char* name;
        bool sync;
        float rateKnob;
        double periodSeconds;
    };
    const Case cases[] {
        { "free 2 Hz", false, freeRateKnob (2.0), 0.5 },
        { "free 3 Hz", false, freeRateKnob (3.0), 1.0 / 3.0 },
        // No host tempo: 120 bpm; knob 0.5 is the "1/2T" row, 1.5 Hz, trimmed by 1.0001.
        { "synced 1/2T", true, 0.5f, 1.0 / (1.5 * 1.0001) },
    };

    for (const auto& c : cases)
    {
        auto p = host::load (GetParam(), kRate, 128);
        ASSERT_NE (p, nullptr);
        hostfx::setParam (*p, "lfo_unit1_sync", c.sync ? 1.0f : 0.0f);
        hostfx::setParam (*p, "lfo_unit1_rate", c.rateKnob);
        hostfx::setParam (*p, "low_unit1_modsrc51", 1.0f); // LFO 1 on lane 5, the mix
        hostfx::setParam (*p, "low_unit1_moddep51", 1.0f); // depth +1

        const auto out = hostfx::run (*p, hostfx::sine (100.0, 4.0, kRate, 0.5f), 128);
        const auto levels = periodLevels (out, 4410);
        EXPECT_NEAR (modulationPeriodSeconds (levels), c.periodSeconds, c.periodSeconds * 0.02) << c.name;

        // The mix swings between 0.5 (LFO at 0) and the top (LFO at 0.5 and above): the low
        // band's unit gain between 1.0095 and 0.82.
        EXPECT_GT (relativeSwing (levels), 0.1) << c.name;
    }

    // Depth at the centre (0.5) leaves the slot disabled: no modulation.
    auto p = host::load (GetParam(), kRate, 128);
    ASSERT_NE (p, nullptr);
    hostfx::setParam (*p, "low_unit1_modsrc51", 1.0f);
    const auto out = hostfx::run (*p, hostfx::sine (100.0, 2.0, kRate, 0.5f), 128);
    EXPECT_LT (relativeSwing (periodLevels (out, 4410)), 1.0e-3);
}

TEST_P (ModulationHost, SideChainEnvelopeModulatesTheMix)
{
    // A steady 100 Hz input; the side-chain alternates 0.5 s of a loud 1 kHz tone with 0.5 s
    // of silence. The follower listens to the side-chain (source 5 on the low unit's mix): the
    // output drops while the side-chain sounds and recovers while it is silent.
    const int half = (int) (0.5 * kRate);
    juce::AudioBuffer<float> sc (1, 8 * half);
    sc.clear();
    const auto tone = hostfx::sine (1000.0, 0.5, kRate, 0.8f);
    for (int k = 1; k < 8; k += 2)
        sc.copyFrom (0, k * half, tone, 0, 0, half);

    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);
    hostfx::setParam (*p, "env_unit1_sc", 1.0f);
    hostfx::setParam (*p, "env_unit1_atk", 0.0f); // 10 ms
    hostfx::setParam (*p, "env_unit1_rel", 0.0f); // 15 ms
    hostfx::setParam (*p, "low_unit1_modsrc51", 5.0f);
    hostfx::setParam (*p, "low_unit1_moddep51", 1.0f);
    const auto in = hostfx::sine (100.0, 4.0, kRate, 0.4f);
    const auto out = hostfx::run (*p, in, 512, &sc);

    // Late in each half, long after the follower's attack and release.
    auto level = [&] (int k) { return measure::rms (out, 0, k * half + half - 8820, k * half + half - 8820 + 8820); };
    auto inputLevel = [&] (int k) { return measure::rms (in, 0, k * half + half - 8820, k * half + half - 8820 + 8820); };
    for (int k = 2; k < 8; k += 2)
    {
        const double quiet = level (k) / inputLevel (k);
        const double loud = level (k + 1) / inputLevel (k + 1);
        EXPECT_LT (loud, quiet * 0.9) << "pair " << k / 2;

        // With the side-chain silent the mix stays at 0.5, and the main input is not scaled by
        // the follower: the default patch gain without the 0.9 factor.
        EXPECT_NEAR (quiet, typeZeroGain (0.5) * 0.98, 0.01) << "pair " << k / 2;
    }

    // With the side-chain switch off the same side-chain signal changes nothing.
    auto q = host::load (GetParam(), kRate, 512);
    ASSERT_NE (q, nullptr);
    hostfx::setParam (*q, "low_unit1_modsrc51", 5.0f);
    hostfx::setParam (*q, "low_unit1_moddep51", 1.0f);
    const auto steady = hostfx::run (*q, hostfx::sine (100.0, 4.0, kRate, 0.4f), 512, &sc);
    const double a = measure::rms (steady, 0, 3 * half - 8820, 3 * half - 8820 + 8820);
    const double b = measure::rms (steady, 0, 4 * half - 8820, 4 * half - 8820 + 8820);
    EXPECT_NEAR (a, b, a * 0.01);
}
