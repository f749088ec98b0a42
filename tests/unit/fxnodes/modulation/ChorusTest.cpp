#include <gtest/gtest.h>

#include <cmath>

#include "DelayProbe.h"
#include "NodeTestHarness.h"
#include "dsp/Mappings.h"

using namespace mbfx::nodes;
using namespace mbfx::dsp;

namespace
{
    constexpr auto chorusType = EffectType::chorus;

    struct ChorusSettings
    {
        float rate = 0.5f, depth = 0.5f, hp = 0.0f, lp = 1.0f;
        bool width = false;
    };

    std::unique_ptr<nodetest::NodeRunner> makeChorus (const ChorusSettings& s, double fs, int blockSize)
    {
        auto runner = std::make_unique<nodetest::NodeRunner> (createEffectNode (chorusType), fs, blockSize);
        runner->setKnobs ({ s.rate, s.depth, s.hp, s.lp });
        runner->setButtons ({ 0.0f, s.width ? 1.0f : 0.0f, 0.0f, 0.0f });
        return runner;
    }

    // The delay sweep: O + S x depth x T(phase), O = 0.007 fs, S = 0.015 fs samples.
    struct ChorusSweep
    {
        double fs, rateHz, depth, stereoOffset;

        double offsetSamples() const { return 0.007f * (float) fs; }
        double sweepSamples() const { return 0.015f * (float) fs; }

        // Taps move every 32 samples, counted from the first processed sample.
        double delayAt (double phase0, int t, int channel) const
        {
            const int tapTime = (t / 32) * 32;
            double phase = measure::frac (phase0 + rateHz * tapTime / fs);
            if (channel == 1)
                phase = measure::frac (phase + stereoOffset);
            return offsetSamples() + sweepSamples() * depth * measure::tabulated (measure::squaredTriangle, 128, phase);
        }
    };

    double chorusRateHz (float knob) { return 0.1 * std::pow (20.5, (double) knob); }
    double chorusDepth (float knob) { return 0.15 + 0.6 * (double) expCurve01 (knob); }
}

// An impulse into an empty line comes out no earlier than the shortest delay, 7 ms: the sweep
// starts at phase 0, where the modulation is 0, so the echo starts exactly there.
TEST (FxNodeChorus, SilentUntilTheShortestDelayAfterAnImpulse)
{
    for (double fs : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        for (float depth : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, depth " << depth);
            auto runner = makeChorus ({ 1.0f, depth, 0.0f, 1.0f, true }, fs, 64);
            auto buffer = nodetest::impulse ((int) (0.03 * fs));
            runner->process (buffer, 64);

            const int shortest = (int) std::floor (0.007f * (float) fs);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < shortest; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

            EXPECT_NE (buffer.getSample (0, shortest), 0.0f);

            // Nothing lies beyond the longest delay, 18.25 ms, but the echo of the echo.
            const int longest = (int) std::ceil (0.01825 * fs) + 2;
            EXPECT_GT (measure::rms (buffer, 0, shortest, longest), 0.01);
        }
    }
}

// With Rate at 0.5, its value at construction, the rate smoother never ramps: the sweep must
// still run at 0.453 Hz from the very first sample, and the depth glides per sample from 0.5 to
// its mapped value over floor(0.09 fs) samples.
TEST (FxNodeChorus, DefaultRateRunsFromTheFirstBlockWhileTheDepthGlides)
{
    const double fs = 44100.0;
    const int spacing = 1024;
    const int numSamples = (int) (1.2 * fs);

    auto runner = makeChorus ({}, fs, 64);
    auto buffer = delayprobe::impulseTrain (numSamples, 0, spacing, true, false);
    runner->process (buffer, 64);

    const double target = chorusDepth (0.5f);
    EXPECT_NEAR (target, 0.2596, 1.0e-4);
    const int glideSteps = (int) std::floor (fs * (double) 0.09f);

    ChorusSweep sweep { fs, chorusRateHz (0.5f), 0.0, 0.0 };
    EXPECT_NEAR (sweep.rateHz, 0.453, 0.001);

    auto model = [&] (int t) {
        const int tapTime = (t / 32) * 32;
        const double glide = std::min (1.0, (tapTime + 1.0) / glideSteps);
        ChorusSweep s = sweep;
        s.depth = 0.5 + (target - 0.5) * glide;
        return s.delayAt (0.0, t, 0);
    };

    const auto readings = delayprobe::readDelays (buffer, 0, 0, spacing, 300, 700, 0);
    ASSERT_GT (readings.size(), 40u);
    const auto error = delayprobe::compare (readings, model);
    EXPECT_LT (error.maxError, 1.5);
    EXPECT_LT (error.meanError, 0.5);

    // A clock left at its initial 0.1 Hz would not fit.
    ChorusSweep slow = sweep;
    slow.rateHz = 0.1;
    slow.depth = target;
    const auto wrong = delayprobe::compare (readings, [&] (int t) { return slow.delayAt (0.0, t, 0); });
    EXPECT_GT (wrong.maxError, 20.0);
}

// The delay of each channel follows O + S x depth x T(phase) at the rate of the Rate knob; the
// right channel's phase is 0.05 of a cycle ahead with Width off and 0.45 with Width on.
TEST (FxNodeChorus, SweepFollowsRateDepthAndWidth)
{
    struct Case
    {
        float rate, depth;
        bool width;
        double expectedHz, expectedOffset;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, false, 2.05, 0.05 },
        { 1.0f, 0.5f, true, 2.05, 0.45 },
        { 0.75f, 1.0f, true, 0.1 * std::pow (20.5, 0.75), 0.45 },
        { 0.5f, 0.0f, false, 0.4528, 0.05 },
    };

    const double fs = 44100.0;
    const int spacing = 1024;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " depth " << c.depth << " width " << c.width);

        const double settle = 0.1 * fs;
        const int numSamples = (int) (settle + 1.3 * fs / c.expectedHz);
        auto runner = makeChorus ({ c.rate, c.depth, 0.0f, 1.0f, c.width }, fs, 64);
        auto buffer = delayprobe::impulseTrain (numSamples, 0, spacing);
        runner->process (buffer, 64);

        ChorusSweep sweep { fs, chorusRateHz (c.rate), chorusDepth (c.depth), c.expectedOffset };
        EXPECT_NEAR (sweep.rateHz, c.expectedHz, 0.001 * c.expectedHz);

        const int hi = (int) std::ceil (sweep.offsetSamples() + sweep.sweepSamples() * sweep.depth) + 4;
        const auto left = delayprobe::readDelays (buffer, 0, 0, spacing, 300, hi, (int) settle);
        const auto right = delayprobe::readDelays (buffer, 1, 0, spacing, 300, hi, (int) settle);

        const double phase0 = delayprobe::fitStartPhase (left, [&] (double p, int t) { return sweep.delayAt (p, t, 0); });

        const auto leftError = delayprobe::compare (left, [&] (int t) { return sweep.delayAt (phase0, t, 0); });
        const auto rightError = delayprobe::compare (right, [&] (int t) { return sweep.delayAt (phase0, t, 1); });
        // Readings are whole samples, and the echo's peak may fall on either sample of the
        // interpolation: within 1.5 samples, half a sample in the mean.
        EXPECT_LT (leftError.maxError, 1.5);
        EXPECT_LT (leftError.meanError, 0.5);
        EXPECT_LT (rightError.maxError, 1.5);
        EXPECT_LT (rightError.meanError, 0.5);

        // The right channel is not simply in phase with the left one.
        if (c.depth > 0.0f)
        {
            const auto inPhase = delayprobe::compare (right, [&] (int t) { return sweep.delayAt (phase0, t, 0); });
            EXPECT_GT (inPhase.maxError, 10.0);
        }
    }
}

// Each channel's delayed signal is fed, inverted, at 0.12 and high-passed at 23 Hz, into the
// other channel's line: an impulse in the left channel alone comes out of the right channel
// one further delay later, 0.12 times as strong and inverted.
TEST (FxNodeChorus, CrossFeedbackInvertsAndScalesTheOtherChannel)
{
    const double fs = 44100.0;
    auto runner = makeChorus ({ 0.5f, 0.0f, 0.0f, 1.0f, false }, fs, 64);
    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    runner->process (buffer, 64);

    // Both sweeps start near phase 0, so both delays sit near O.
    const int O = (int) std::floor (0.007f * (float) fs);
    auto sum = [&] (int ch, int from, int to) {
        double s = 0.0;
        for (int i = from; i < to; ++i)
            s += buffer.getSample (ch, i);
        return s;
    };

    // The right line receives -0.12 x HP23 (left tap); with both delays near O the right
    // output is that signal one delay later. Equal windows over the two echoes.
    const double G = std::tan (juce::MathConstants<double>::pi * 23.0 / fs)
                     / (1.0 + std::tan (juce::MathConstants<double>::pi * 23.0 / fs));
    double state = 0.0, expectedRight = 0.0;
    for (int i = 0; i < O + 14; ++i)
    {
        const double x = -0.12 * buffer.getSample (0, i);
        const double v = G * (x - state);
        const double lp = v + state;
        state = lp + v;
        if (i >= O - 2)
            expectedRight += x - lp;
    }

    const double leftEcho = sum (0, O - 2, O + 14);
    const double rightEcho = sum (1, 2 * O - 2, 2 * O + 14);
    EXPECT_GT (leftEcho, 0.5);
    EXPECT_NEAR (rightEcho / expectedRight, 1.0, 0.02);
    EXPECT_LT (rightEcho, 0.0);

    // Nothing reaches the right output before the left echo has been fed across.
    for (int i = 0; i < 2 * O - 4; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.0f) << i;
}

// HP and LP band-limit the input before the line: one-pole responses with cutoffs mapped
// exponentially over 50..1000 Hz and 300 Hz..min(17 kHz, fs/2), positions clamped to
// 0.00001..0.999999.
TEST (FxNodeChorus, HighPassAndLowPassShapeTheInput)
{
    struct Case
    {
        float hp, lp;
        double probeHz;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 200.0 },  // high-pass at 999.997 Hz
        { 0.5f, 1.0f, 100.0 },  // high-pass at sqrt(50 x 1000) Hz
        { 0.0f, 0.0f, 1500.0 }, // low-pass at 300.0 Hz
        { 0.0f, 0.3f, 2000.0 }, // low-pass at 300 x 56.67^0.3 Hz
        { 0.0f, 1.0f, 1000.0 }, // both open
    };

    const double fs = 44100.0;
    auto cutoff = [] (double p, double lo, double hi) {
        p = juce::jlimit (0.00001, 0.999999, p);
        return std::exp (std::log (lo) + (std::log (hi) - std::log (lo)) * p);
    };
    auto tangent = [fs] (double hz) { return std::tan (juce::MathConstants<double>::pi * hz / fs); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hp " << c.hp << " lp " << c.lp << " probe " << c.probeHz);

        // Probes stay at or below 2 kHz, where the line's linear interpolation loses less than
        // 1 %. The probe goes into the left channel only, so the cross-feedback reaches the left
        // output only at second order (0.0144).
        auto runner = makeChorus ({ 0.5f, 0.5f, c.hp, c.lp, false }, fs, 64);
        auto buffer = nodetest::sine ((int) (0.6 * fs), c.probeHz, fs);
        buffer.clear (1, 0, buffer.getNumSamples());
        runner->process (buffer, 64);

        const double ratioHp = tangent (c.probeHz) / tangent (cutoff (c.hp, 50.0, 1000.0));
        const double ratioLp = tangent (c.probeHz) / tangent (cutoff (c.lp, 300.0, 17000.0));
        const double expected = 0.25 * 4.05
                                * ratioHp / std::sqrt (1.0 + ratioHp * ratioHp)
                                / std::sqrt (1.0 + ratioLp * ratioLp);

        const double measured = measure::rms (buffer, 0, (int) (0.2 * fs)) * std::sqrt (2.0);
        EXPECT_NEAR (measured / expected, 1.0, 0.04) << "expected gain " << expected;
    }
}

// The longest tap, 18.25 ms, outgrows the 8191-sample ring above 448 kHz: there the taps are
// held inside the ring, so an echo still comes out, within the ring's length.
TEST (FxNodeChorus, TapsStayInsideTheRingAtVeryHighSampleRates)
{
    const double fs = 768000.0;
    auto runner = makeChorus ({ 1.0f, 1.0f, 0.0f, 1.0f, true }, fs, 512);

    // Let the depth settle at its top, so the sweep reaches beyond the ring.
    auto quiet = nodetest::silence ((int) (0.25 * fs));
    runner->process (quiet, 512);

    auto buffer = delayprobe::impulseTrain ((int) (0.5 * fs), 0, 8192);
    runner->process (buffer, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    // Every impulse is echoed (softly: the 17 kHz low-pass spreads it at this rate) before
    // the next one: no read leaves the ring, whose longest read lies 8190 samples back.
    const auto readings = delayprobe::readDelays (buffer, 0, 0, 8192, 0, 8191, 0);
    ASSERT_GT (readings.size(), 40u);
    int longest = 0;
    for (const auto& r : readings)
    {
        longest = std::max (longest, r.delay);
        EXPECT_GT (std::abs (buffer.getSample (0, r.arrival)), 0.05f) << "echo at " << r.arrival;
    }
    EXPECT_GT (longest, 8000); // the sweep does reach the ring's end
}

// At 2 kHz the shortest delay, 14 samples, is shorter than the 32 samples the taps stand still:
// an impulse anywhere in the taps' interval (and in the block) comes back after those 14
// samples, so a read reaching samples written since the taps last moved finds them.
TEST (FxNodeChorus, ShortDelaysReadSamplesWrittenSinceTheTapsMoved)
{
    const double fs = 2000.0;
    const int shortest = (int) std::floor (0.007f * (float) fs);
    ASSERT_EQ (shortest, 14);

    for (int at : { 0, 5, 20, 40, 63, 100, 157 })
    {
        SCOPED_TRACE (testing::Message() << "impulse at " << at);
        auto runner = makeChorus ({ 0.0f, 0.0f, 0.0f, 1.0f, false }, fs, 64);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        buffer.setSample (0, at, 1.0f);
        buffer.setSample (1, at, 1.0f);
        runner->process (buffer, 64);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < at + shortest; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

            EXPECT_GT (std::abs (buffer.getSample (ch, at + shortest)), 0.05f) << "channel " << ch;
        }
    }
}
