#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DelayProbe.h"
#include "NodeTestHarness.h"

using namespace mbfx::nodes;

namespace
{
    constexpr auto flangerType = EffectType::flanger;

    struct FlangerSettings
    {
        float rate = 0.5f, depth = 0.5f, feedback = 0.5f, delay = 0.5f;
        bool width = false, negative = false;
    };

    std::unique_ptr<nodetest::NodeRunner> makeFlanger (const FlangerSettings& s, double fs, int maxBlockSize)
    {
        auto runner = std::make_unique<nodetest::NodeRunner> (createEffectNode (flangerType), fs, maxBlockSize);
        runner->setKnobs ({ s.rate, s.depth, s.feedback, s.delay });
        runner->setButtons ({ 0.0f, s.width ? 1.0f : 0.0f, s.negative ? 1.0f : 0.0f, 0.0f });
        return runner;
    }

    // The delay range in samples, single precision as the node computes it:
    // W = 2000 d^2 with d = 0.3 + 0.69 v^2; the sweep runs between base = max(1, W - W u) and W.
    struct FlangerRange
    {
        float range, base;

        static FlangerRange of (float depth, float delayPosition)
        {
            const float d = 0.3f + 0.69f * depth * depth;
            const float w = 2000.0f * d * d;
            return { w, std::max (1.0f, w - w * delayPosition) };
        }

        float sweep() const { return range - base; }
    };

    // The Delay knob without a lane: u = 0.1 + 0.899999 x knob4.
    float delayPositionOf (float knob4) { return 0.1f + 0.899999f * knob4; }

    double flangerRateHz (float knob) { return 0.07 * std::pow (10.0 / 0.07, (double) knob); }


    // Silence long enough for every smoother to settle and the sweep amount to reach its
    // target, in blocks of blockSize.
    void settle (nodetest::NodeRunner& runner, double fs, int blockSize)
    {
        auto quiet = nodetest::silence ((int) (0.4 * fs));
        runner.process (quiet, blockSize);
    }
}

// An impulse into a silent line comes out no earlier than the shortest delay of the sweep
// (base samples, whatever the sample rate) and no later than the longest, W.
TEST (FxNodeFlanger, SilentUntilTheShortestDelayAfterAnImpulse)
{
    struct Case
    {
        float depth, delayKnob;
        bool delayLaneAtBottom;
        float expectedRange, expectedBase;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, false, 180.0f, 162.0f }, // Depth 0: W = 180; Delay 0: 0.9 W .. W
        { 0.0f, 0.5f, false, 180.0f, 81.0f },
        { 0.0f, 1.0f, false, 180.0f, 1.0f },      // Delay 1: 1 sample .. W
        { 1.0f, 0.0f, false, 1960.2f, 1764.18f }, // Depth 1: W = 1960.2
        { 1.0f, 1.0f, false, 1960.2f, 1.0f },
        { 0.0f, 0.0f, true, 180.0f, 179.982f }, // lane 4 at the bottom: 0.9999 W .. W
    };

    for (double fs : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, depth " << c.depth << ", delay " << c.delayKnob
                                             << (c.delayLaneAtBottom ? ", lane 4 at -1" : ""));

            auto runner = makeFlanger ({ 0.5f, c.depth, 0.0f, c.delayKnob }, fs, 64);
            if (c.delayLaneAtBottom)
                runner->setLaneConstant (3, -1.0f);
            settle (*runner, fs, 64);

            const float u = c.delayLaneAtBottom ? 0.0001f : delayPositionOf (c.delayKnob);
            const auto r = FlangerRange::of (c.depth, u);
            EXPECT_NEAR (r.range, c.expectedRange, 0.01f);
            EXPECT_NEAR (r.base, c.expectedBase, 0.01f);

            auto buffer = nodetest::impulse (4096);
            runner->process (buffer, 64);

            const int shortest = (int) std::floor (r.base);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < shortest; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

            int first = -1;
            for (int i = 0; i < buffer.getNumSamples() && first < 0; ++i)
                if (buffer.getSample (0, i) != 0.0f)
                    first = i;
            EXPECT_GE (first, shortest);
            EXPECT_LE (first, (int) std::ceil (r.range) + 1);
        }
    }
}

// The delay follows base + (W - base) x Tc(phase) at the rate of the Rate knob; the right
// channel runs 0.35 of a cycle ahead with Width on and exactly with the left one when off.
TEST (FxNodeFlanger, SweepFollowsRateAndWidth)
{
    struct Case
    {
        float rate;
        bool width;
        double expectedHz;
    };
    const Case cases[] = {
        { 0.5f, true, 0.837 },
        { 0.75f, false, 0.07 * std::pow (10.0 / 0.07, 0.75) },
        { 1.0f, true, 10.0 },
    };

    const double fs = 44100.0;
    const int spacing = 600;
    const auto r = FlangerRange::of (0.5f, delayPositionOf (1.0f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " width " << c.width);
        EXPECT_NEAR (flangerRateHz (c.rate), c.expectedHz, 0.001 * c.expectedHz);

        const int settleSamples = (int) (0.4 * fs);
        const int numSamples = settleSamples + (int) std::max (1.3 * fs / c.expectedHz, 0.5 * fs);
        auto runner = makeFlanger ({ c.rate, 0.5f, 0.0f, 1.0f, c.width }, fs, 64);
        auto buffer = delayprobe::impulseTrain (numSamples, 0, spacing);
        runner->process (buffer, 64);

        const double rateHz = flangerRateHz (c.rate);
        const double stereo = c.width ? 0.35 : 0.0;
        auto delayAt = [&] (double phase0, int t, int channel) {
            double phase = measure::frac (phase0 + rateHz * t / fs);
            if (channel == 1)
                phase = measure::frac (phase + stereo);
            return (double) r.base + (double) r.sweep() * measure::tabulated (measure::clampedSquaredTriangle, 256, phase);
        };

        const int hi = (int) std::ceil (r.range) + 3;
        const auto left = delayprobe::readDelays (buffer, 0, 0, spacing, 0, hi, settleSamples);
        const auto right = delayprobe::readDelays (buffer, 1, 0, spacing, 0, hi, settleSamples);
        ASSERT_GT (left.size(), 20u);

        const double phase0 = delayprobe::fitStartPhase (left, [&] (double p, int t) { return delayAt (p, t, 0); });
        const auto leftError = delayprobe::compare (left, [&] (int t) { return delayAt (phase0, t, 0); });
        const auto rightError = delayprobe::compare (right, [&] (int t) { return delayAt (phase0, t, 1); });

        EXPECT_LT (leftError.maxError, 2.5);
        EXPECT_LT (leftError.meanError, 1.0);
        EXPECT_LT (rightError.maxError, 2.5);
        EXPECT_LT (rightError.meanError, 1.0);

        if (! c.width)
        {
            for (int i = 0; i < numSamples; ++i)
                ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
        }
        else
        {
            const auto inPhase = delayprobe::compare (right, [&] (int t) { return delayAt (phase0, t, 0); });
            EXPECT_GT (inPhase.maxError, 50.0);
        }
    }
}

// The feedback is never off: g = (0.3 + 0.685 f^0.9) x sign, f = FBK clamped to
// 0.0001..0.99999. The second echo is the first one passed once more through the loop's
// 500 Hz high-pass and low-pass and scaled by g.
TEST (FxNodeFlanger, FeedbackGainAndSign)
{
    struct Case
    {
        float fbk;
        bool negative;
    };
    const Case cases[] = { { 0.0f, false }, { 0.0f, true }, { 0.5f, false }, { 1.0f, true } };

    const double fs = 44100.0;
    const double pi = juce::MathConstants<double>::pi;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "FBK " << c.fbk << (c.negative ? " negative" : " positive"));

        // The slowest sweep over the narrowest range: the delay stays within 162..162.2 samples.
        auto runner = makeFlanger ({ 0.0f, 0.0f, c.fbk, 0.0f }, fs, 64);
        runner->setButton (2, c.negative ? 1.0f : 0.0f);
        settle (*runner, fs, 64);

        auto buffer = nodetest::impulse (1024);
        runner->process (buffer, 64);

        const double f = std::clamp ((double) c.fbk, 0.0001, 0.99999);
        const double g = (0.3 + 0.685 * std::pow (f, 0.9)) * (c.negative ? -1.0 : 1.0);

        // Echo 1 through the loop filters: one-pole TPT high-pass at 500 Hz, then low-pass at
        // 13.8 kHz, G = t / (1 + t), t = tan (pi fc / fs). Echo 2 should be g times that, one
        // pass later: the delay (162 samples and a small fraction) plus the one sample by which
        // the feedback source, the previous output, lags. The fraction splits g between two
        // neighbouring samples, so g is the sum of a two-tap least-squares fit.
        auto coefficient = [&] (double hz) { const double t = std::tan (pi * hz / fs); return t / (1.0 + t); };
        const double gh = coefficient (500.0), gl = coefficient (13800.0);
        double sh = 0.0, sl = 0.0, previous = 0.0;
        double r00 = 0.0, r01 = 0.0, r11 = 0.0, c0 = 0.0, c1 = 0.0;
        for (int i = 0; i < 400; ++i)
        {
            const double x = buffer.getSample (0, i);
            double v = gh * (x - sh);
            double lp = v + sh;
            sh = lp + v;
            const double high = x - lp;
            v = gl * (high - sl);
            lp = v + sl;
            sl = lp + v;

            if (i >= 150)
            {
                const double target = buffer.getSample (0, i + 163);
                r00 += lp * lp;
                r01 += lp * previous;
                r11 += previous * previous;
                c0 += target * lp;
                c1 += target * previous;
            }
            previous = lp;
        }

        const double det = r00 * r11 - r01 * r01;
        const double tap0 = (c0 * r11 - c1 * r01) / det;
        const double tap1 = (c1 * r00 - c0 * r01) / det;

        EXPECT_GT (measure::rms (buffer, 0, 150, 200), 0.05);
        EXPECT_NEAR (tap0 + tap1, g, 0.01 * std::abs (g)) << "taps " << tap0 << ", " << tap1;
    }
}


// The Delay knob moves the sweep's base once per block while the sweep amount glides after it
// sample by sample; with one-sample blocks a drop of Delay from 1 to 0 near the top of the
// sweep asks for more than the 2048-sample ring. The read stays inside the ring: an impulse
// sent at the drop comes back no sooner than the longest delay the ring holds allows, instead
// of a few hundred samples later from a wrapped read.
TEST (FxNodeFlanger, FastDelayDropKeepsTheReadInsideTheRing)
{
    const double fs = 44100.0;
    auto runner = makeFlanger ({ 0.0f, 1.0f, 0.0f, 1.0f }, fs, 512);

    // Rate 0 gives 0.07 Hz: about 0.49 of a cycle later the sweep sits near its top (W).
    auto quiet = nodetest::silence ((int) (0.49 * fs / 0.07));
    runner->process (quiet, 512);

    runner->setKnob (3, 0.0f);
    auto buffer = nodetest::impulse (2600);
    runner->process (buffer, 1);

    // Near the top the delay is above 0.95 W = 1862 samples; silence until then.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1862; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

    EXPECT_GT (measure::rms (buffer, 0, 1862, 2600), 0.005);
}
