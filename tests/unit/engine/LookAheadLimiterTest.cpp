/*
 * Unit tests for LookAheadLimiter. Each test sets up a limiter, mostly through configure, feeds
 * JUCE buffers through run in blocks, and checks the output sample by sample. The tests cover the
 * look-ahead length, the attack, release and threshold values derived from the sample rate, the
 * pure delay below the threshold, the gain shared by all channels, reset, bypass, blocks longer
 * than the prepared size, and recovery from non-finite input. configure calls prepare first, then
 * the setters, then reset; the look-ahead and the coefficients follow the rate given to prepare.
 */
#include <gtest/gtest.h>

#include "engine/LookAheadLimiter.h"
#include "TestHelpers.h"
#include <cmath>
#include <limits>

using namespace mbfx::engine;

namespace
{
    // 10^(-0.1/20) ≈ 0.988553, the linear gain that the output is compared with.
    const float thresholdGain = std::pow (10.0f, -0.005f); // -0.1 dB

    // The limiter as the main engine configures it; `settle` restarts it at the threshold, as
    // every reset after the first prepare does.
    void configure (LookAheadLimiter& limiter, double sampleRate, int maxBlock, int channels = 2, bool settle = true)
    {
        // Prepare comes first because the setters below derive the look-ahead and the coefficients
        // from this rate: at 44.1 kHz an attack of 1 ms gives 44 samples.
        limiter.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
        limiter.setAttack (0.001f);
        limiter.setRelease (0.01f);
        limiter.setThreshold (-0.1f);
        // Only the test of the state left by the first prepare passes settle = false.
        if (settle)
            limiter.reset();
    }

    void run (LookAheadLimiter& limiter, juce::AudioBuffer<float>& buffer, int blockSize, bool bypassed = false)
    {
        // The buffer is split into consecutive sub-blocks of blockSize, and the last one may be
        // shorter: 3000 samples at 512 run as five blocks of 512 and one of 440.
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (block);
            // The bypass flag travels in the context. The limiter still delays a bypassed block,
            // as BypassedContextDelaysWithoutGain checks.
            context.isBypassed = bypassed;
            limiter.process (context, n);
        }
    }
}

TEST (Limiter, LookAheadCoefficientsAndThreshold)
{
    struct Case
    {
        double sampleRate;
        int lookAhead;
        float attack;
        float release;
    };
    // The coefficients match 0.01^(1/N), where N is the attack or release time in samples: at 44.1
    // kHz, 0.01^(1/44.1) ≈ 0.90084 and 0.01^(1/441) ≈ 0.98961. An entry of -1 skips the
    // coefficient check for that rate.
    for (const auto c : { Case { 44100.0, 44, 0.90084f, 0.98961f }, Case { 48000.0, 48, 0.90852f, 0.99045f },
                          Case { 96000.0, 96, -1.0f, -1.0f }, Case { 22050.0, 22, -1.0f, -1.0f } })
    {
        LookAheadLimiter limiter;
        EXPECT_EQ (limiter.getLookAhead(), 1); // 1 ms at the construction rate of 1 kHz
        configure (limiter, c.sampleRate, 512);
        // The look-ahead is the 1 ms attack in whole samples, truncated: 44.1 gives 44 and 22.05
        // gives 22.
        EXPECT_EQ (limiter.getLookAhead(), c.lookAhead) << c.sampleRate;
        if (c.attack > 0.0f)
        {
            EXPECT_NEAR (limiter.getAttackCoefficient(), c.attack, 1.0e-5f);
            EXPECT_NEAR (limiter.getReleaseCoefficient(), c.release, 1.0e-5f);
        }
        // The threshold gain is the same at every rate.
        EXPECT_NEAR (limiter.getThresholdGain(), 0.988553f, 1.0e-6f);
    }
}

TEST (Limiter, BelowThresholdIsAPureDelay)
{
    for (const auto& [sampleRate, lookAhead] : { std::pair { 44100.0, 44 }, std::pair { 48000.0, 48 } })
    {
        LookAheadLimiter limiter;
        configure (limiter, sampleRate, 256);
        // An amplitude of 0.98 stays under the threshold gain of about 0.98855, so the gain is
        // exactly 1. The output is the input shifted by the look-ahead, preceded by zeros from the
        // cleared ring.
        const auto input = signals::sine (4096, 997.0, sampleRate, 0.98f, 2);
        auto buffer = input;
        run (limiter, buffer, 256);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), i < lookAhead ? 0.0f : input.getSample (ch, i - lookAhead))
                    << sampleRate << " ch " << ch << " sample " << i;
    }
}

TEST (Limiter, FirstPrepareSettlesToUnityWithinTheReleaseTime)
{
    // Prepare resets before the threshold is set, so the held peak and the envelope start at
    // 1.0. The hold ends after L samples; from there the envelope falls towards the threshold
    // with the release coefficient (two steps by the time sample 0 leaves the ring at 48).
    LookAheadLimiter limiter;
    configure (limiter, 48000.0, 512, 1, false);
    juce::AudioBuffer<float> buffer (1, 4800);
    for (int i = 0; i < 4800; ++i)
        buffer.setSample (0, i, 0.5f);
    run (limiter, buffer, 512);

    const float k = 0.99045f;
    // With k ≈ 0.99045, k² ≈ 0.98099, so the envelope is about 0.99978, the gain about 0.98876 and
    // sample 48 about 0.4944.
    EXPECT_NEAR (buffer.getSample (0, 48), 0.5f * thresholdGain / (thresholdGain + (1.0f - thresholdGain) * k * k), 2.0e-6f);
    // After 4799 samples, about ten release times, the gain is back at unity, since the 0.5 input
    // lies below the threshold.
    EXPECT_NEAR (buffer.getSample (0, 4799), 0.5f, 1.0e-5f);
}

TEST (Limiter, ImpulseOfTwoLeavesAtTheLookAheadAttenuated)
{
    LookAheadLimiter limiter;
    configure (limiter, 44100.0, 512, 1);
    juce::AudioBuffer<float> buffer (1, 512);
    buffer.clear();
    buffer.setSample (0, 0, 2.0f);
    run (limiter, buffer, 512);

    // The impulse comes out about 1 % above the threshold gain. Every other output sample is
    // exactly zero because the input is zero there.
    EXPECT_NEAR (buffer.getSample (0, 44), 0.99885f, 5.0e-5f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), i == 44 ? buffer.getSample (0, 44) : 0.0f) << i;
}

TEST (Limiter, LoudSineComesOutNearTheCeiling)
{
    // The envelope closes 99 % of the distance to a new peak within the look-ahead, and the
    // release begins on the sample the peak leaves the ring: peaks stay within a few percent
    // of the threshold (at +12 dB about 0.27 dB above it).
    for (const float amplitude : { 1.5f, 4.0f })
    {
        LookAheadLimiter limiter;
        configure (limiter, 44100.0, 512);
        auto buffer = signals::sine (44100, 220.0, 44100.0, amplitude, 2);
        run (limiter, buffer, 512);
        // Only the second half is measured, after the limiter has settled on the sine.
        const float peak = buffer.getMagnitude (22050, 22050);
        EXPECT_LE (peak, thresholdGain * 1.05f) << amplitude;
        EXPECT_GE (peak, thresholdGain * 0.97f) << amplitude;
    }
}

TEST (Limiter, APeakOnOneChannelLowersBoth)
{
    LookAheadLimiter limiter;
    configure (limiter, 48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, i == 100 ? 3.0f : 0.5f);
    }
    run (limiter, buffer, 512);

    // The peak on channel 1 leaves the 48-sample ring at sample 148.
    const int out = 100 + 48;
    EXPECT_LT (buffer.getSample (0, out), 0.5f * 0.5f);
    // Both channels get the same gain, so each output divided by its own input gives the same
    // value.
    EXPECT_NEAR (buffer.getSample (1, out) / 3.0f, buffer.getSample (0, out) / 0.5f, 1.0e-6f);
    // From sample 48 on, both channels carry the same 0.5 input times the same gain, so they
    // match. At the peak, channel 1 is compared with itself.
    for (int i = 48; i < 512; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), i == out ? buffer.getSample (1, i) : buffer.getSample (0, i), 1.0e-7f) << i;
}

TEST (Limiter, ResetClearsTheDelayRing)
{
    LookAheadLimiter limiter;
    configure (limiter, 44100.0, 512);
    auto buffer = signals::sine (512, 440.0, 44100.0, 0.5f, 2);
    run (limiter, buffer, 512);
    // Reset empties the ring and returns the envelope to the threshold, so nothing from the first
    // sine comes out in the second run.
    limiter.reset();

    auto next = signals::sine (512, 440.0, 44100.0, 0.5f, 2);
    next.applyGain (0.0f);
    next.setSample (0, 100, 0.25f);
    run (limiter, next, 512);
    // The lone 0.25 at sample 100 comes out unchanged at 100 + 44.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (next.getSample (0, i), i == 144 ? 0.25f : 0.0f) << i;
}

TEST (Limiter, BypassedContextDelaysWithoutGain)
{
    LookAheadLimiter limiter;
    configure (limiter, 48000.0, 512, 1);
    juce::AudioBuffer<float> buffer (1, 512);
    buffer.clear();
    buffer.setSample (0, 10, 2.0f);
    run (limiter, buffer, 512, true);
    // The 2.0 impulse is delayed by the 48-sample look-ahead but not reduced.
    EXPECT_EQ (buffer.getSample (0, 58), 2.0f);
}

TEST (Limiter, BlocksLongerThanTheWorkBuffersRunInPieces)
{
    LookAheadLimiter limiter;
    // The limiter is prepared for 256 samples but run as one 3000-sample block. Channel 1, at 0.9,
    // stays below the threshold and must still be an exact 44-sample delay.
    configure (limiter, 44100.0, 256);
    const auto input = signals::sine (3000, 300.0, 44100.0, 0.9f, 2);
    auto buffer = input;
    run (limiter, buffer, 3000);
    for (int i = 44; i < 3000; ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i - 44)) << i;
}

TEST (Limiter, LookAheadStaysInsideTheRing)
{
    LookAheadLimiter limiter;
    limiter.prepare ({ 44100.0, 512, 2 });
    // An attack of 0 still leaves a look-ahead of 1 sample.
    limiter.setAttack (0.0f);
    EXPECT_EQ (limiter.getLookAhead(), 1);
    limiter.setAttack (1.0f);
    // An attack of 1 s would need 44100 samples, so it is cut to maxLookAhead.
    EXPECT_EQ (limiter.getLookAhead(), LookAheadLimiter::maxLookAhead);
    limiter.setAttack (0.001f);
    EXPECT_EQ (limiter.getLookAhead(), 44);
}

TEST (Limiter, AnInfiniteSampleDoesNotSilenceTheLimiter)
{
    LookAheadLimiter limiter;
    configure (limiter, 48000.0, 512);
    auto buffer = signals::sine (512, 440.0, 48000.0, 0.5f, 2);
    // An infinite sample on one channel and a NaN on the other enter the envelope and the ring.
    buffer.setSample (0, 7, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 9, std::numeric_limits<float>::quiet_NaN());
    run (limiter, buffer, 512);

    const auto input = signals::sine (4800, 440.0, 48000.0, 0.5f, 2);
    auto later = input;
    run (limiter, later, 512);
    // From sample 1024 on, long after the non-finite samples have left the ring, the output must
    // again be the plain 48-sample delay of the new sine.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 1024; i < 4800; ++i)
            ASSERT_NEAR (later.getSample (ch, i), input.getSample (ch, i - 48), 1.0e-6f) << ch << " " << i;
}

TEST (EnvDetectorForLimiter, FormulaAndFallbacks)
{
    LimiterTimeConstant d (0.01f, 48000.0f);
    // The plain time constant is exp(-1 / (time × rate)): 0.01 s at 48 kHz is 480 samples.
    EXPECT_NEAR (d.getCoefficient(), std::exp (-1.0 / 480.0), 1.0e-7);

    LimiterTimeConstant defaultRate (0.01f, 0.0f);
    // A rate of 0 falls back to 44.1 kHz.
    EXPECT_EQ (defaultRate.getSampleRate(), 44100.0f);

    // exp (-1 / 0) is 0, a negative time makes it infinite: the fallback takes over.
    d.setTime (-0.0f);
    EXPECT_TRUE (std::isfinite (d.getCoefficient()));
    d.setSampleRate (std::numeric_limits<float>::quiet_NaN());
    // A NaN rate gives the fixed fallback coefficient of 0.97.
    EXPECT_EQ (d.getCoefficient(), 0.97f);

    LookAheadLimiter::FastEnvelope fast (0.001f, 44100.0f);
    fast.setSampleRate (44100.0f);
    fast.setTime (0.001f);
    // The fast envelope uses 0.01^(1/(time × rate)), so it covers 99 % of a step in the given
    // time, here 44.1 samples.
    EXPECT_NEAR (fast.getCoefficient(), std::pow (0.01, 1.0 / 44.1), 1.0e-6);
    fast.setSampleRate (std::numeric_limits<float>::quiet_NaN());
    // Its fallback for a NaN rate is 0.009.
    EXPECT_EQ (fast.getCoefficient(), 0.009f);
}

TEST (Limiter, AThresholdOfSilenceGivesSilenceNotNaN)
{
    // -100 dB and below is a threshold gain of 0: the envelope can settle at 0 in silence.
    LookAheadLimiter limiter;
    limiter.prepare ({ 48000.0, 512, 2 });
    limiter.setAttack (0.001f);
    limiter.setRelease (0.01f);
    // -120 dB is below -100 dB, so the threshold gain is 0.
    limiter.setThreshold (-120.0f);
    limiter.reset();
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // The silent pass lets the envelope settle at 0 before the 0.5 sample arrives.
    run (limiter, buffer, 512);
    buffer.setSample (0, 0, 0.5f);
    run (limiter, buffer, 512);
    // Every sample must be exactly 0, and a NaN would fail these equality checks.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << ch << " " << i;
}
