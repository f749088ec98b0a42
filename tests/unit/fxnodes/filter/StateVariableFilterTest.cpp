#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/filter/StateVariableFilter.h"

using namespace mbfx::nodes;
using namespace mbfx::nodes::filter;

using nodetest::gainAt;
using measure::pi;

namespace
{
    constexpr auto svfType = EffectType::stateVariableFilter;

    // Cutoff of a Cutoff knob value once the glide has settled: 35 Hz .. min (20 kHz, fs / 2).
    double svfCutoff (double knob, double fs)
    {
        return std::exp (std::log (35.0) + (std::log (std::min (20000.0, fs / 2)) - std::log (35.0)) * knob);
    }

    // Damping R of a Reso knob value.
    double svfDamping (double reso)
    {
        return std::max (1.0 - (0.03 + 0.9075 * std::pow (reso, 0.43)), 0.005);
    }

    StateVariableFilter& svfOf (nodetest::NodeRunner& runner)
    {
        return dynamic_cast<StateVariableFilter&> (runner.getNode());
    }

    // Runs silence long enough for the cutoff glide (18 ms half-time) and the per-block Type
    // and Reso ramps to settle.
    void settle (nodetest::NodeRunner& runner, double fs, double seconds = 1.0)
    {
        auto s = nodetest::silence ((int) (seconds * fs));
        runner.process (s, 256);
    }
}

TEST (FxNodeSVF, TypeMorphIsAnEqualPowerCrossfadeThroughTheSquareRootTable)
{
    struct Case
    {
        float t, lp, bp, hp;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, 0.0f },
        { 0.1f, (float) std::sqrt (0.8), (float) std::sqrt (0.2), 0.0f },
        { 0.25f, 0.70711f, 0.70711f, 0.0f },
        { 0.5f, 0.0f, 1.0f, 0.0f },
        { 0.75f, 0.0f, 0.70711f, 0.70711f },
        { 0.9f, 0.0f, (float) std::sqrt (0.2), (float) std::sqrt (0.8) },
        { 1.0f, 0.0f, 0.0f, 1.0f },
        { 1.5f, 0.0f, 0.0f, 1.0f },
    };

    StateVariableFilter node;
    for (const auto& c : cases)
    {
        node.updateTypeWeights (c.t);
        // Linear interpolation over 128 points of sqrt stays within 0.3 % above x = 0.1.
        EXPECT_NEAR (node.wLP, c.lp, 3.0e-3) << c.t;
        EXPECT_NEAR (node.wBP, c.bp, 3.0e-3) << c.t;
        EXPECT_NEAR (node.wHP, c.hp, 3.0e-3) << c.t;
        EXPECT_NEAR (node.wLP * node.wLP + node.wBP * node.wBP + node.wHP * node.wHP, 1.0f, 5.0e-3) << c.t;
    }
}

TEST (FxNodeSVF, CutoffRangeRunsFrom35HzTo20kHzOrJustBelowNyquist)
{
    struct Case
    {
        float position;
        float fs;
        double expected;
    };
    const Case cases[] = {
        { 0.0f, 44100.0f, 35.0 },
        { 1.0f, 44100.0f, 20000.0 }, // 0.4535 fs, left alone
        { 1.0f, 48000.0f, 20000.0 },
        { 0.5f, 48000.0f, std::sqrt (35.0 * 20000.0) },
        { 0.5f, 32000.0f, std::sqrt (35.0 * 16000.0) }, // range top fs / 2 below 40 kHz
        { 1.0f, 32000.0f, 0.49 * 32000.0 },             // ... but never Nyquist itself
        { 1.0f, 22050.0f, 0.49 * 22050.0 },
    };

    for (const auto& c : cases)
    {
        const float f = StateVariableFilter::cutoffForPosition (c.position, c.fs);
        EXPECT_NEAR (f, c.expected, c.expected * 1.0e-5) << c.position << " at " << c.fs;
        EXPECT_LT (f, c.fs * 0.5f);
    }
}

// Every mode's magnitude at, below and above the cutoff (Cutoff 0.5 = 836.7 Hz at 48 kHz) for
// three resonance settings, against the bilinear second-order responses: at the cutoff itself
// all three modes give 1 / (2R) (0.5155 at Reso 0, 8 at Reso 1).
TEST (FxNodeSVF, MagnitudeAroundTheCutoffMatchesEachModeAndResonance)
{
    const double fs = 48000.0;
    const double fc = svfCutoff (0.5, fs);

    struct Mode
    {
        float type;
        const char* name;
    };
    const Mode modes[] = { { 0.0f, "low-pass" }, { 0.5f, "band-pass" }, { 1.0f, "high-pass" } };
    const float resos[] = { 0.0f, 0.5f, 1.0f };
    const double ratios[] = { 0.5, 1.0, 2.0 };

    for (const auto& mode : modes)
    {
        for (float reso : resos)
        {
            nodetest::NodeRunner runner (createEffectNode (svfType), fs, 256);
            runner.setKnobs ({ mode.type, 0.5f, reso, 0.0f });
            settle (runner, fs);

            const double R = svfDamping (reso);
            for (double ratio : ratios)
            {
                const double f = fc * ratio;
                const double expected = mode.type == 0.0f   ? std::abs (measure::svfLowpass (f, fc, fs, R))
                                        : mode.type == 0.5f ? std::abs (measure::svfBandpass (f, fc, fs, R))
                                                            : std::abs (measure::svfHighpass (f, fc, fs, R));
                const double measured = gainAt (runner, f, fs);
                EXPECT_NEAR (measured, expected, expected * 5.0e-3)
                    << mode.name << ", Reso " << reso << ", " << ratio << " x cutoff";

                if (ratio == 1.0)
                {
                    EXPECT_NEAR (measured, 1.0 / (2.0 * R), 5.0e-3 / R) << mode.name << ", Reso " << reso;
                }
            }
        }
    }
}

// The low-pass resonance peak: 1 / (2R sqrt (1 - R^2)) at the warped frequency sqrt (1 - 2R^2),
// and lower on either side.
TEST (FxNodeSVF, ResonancePeakHeightFollowsTheDamping)
{
    const double fs = 48000.0;
    const double fc = svfCutoff (0.4, fs);

    for (float reso : { 0.75f, 1.0f })
    {
        const double R = svfDamping (reso);
        const double peakWarped = std::sqrt (1.0 - 2.0 * R * R);
        const double fPeak = std::atan (peakWarped * std::tan (pi * fc / fs)) * fs / pi;
        const double height = 1.0 / (2.0 * R * std::sqrt (1.0 - R * R));

        nodetest::NodeRunner runner (createEffectNode (svfType), fs, 256);
        runner.setKnobs ({ 0.0f, 0.4f, reso, 0.0f });
        settle (runner, fs);

        const double atPeak = gainAt (runner, fPeak, fs);
        EXPECT_NEAR (atPeak, height, height * 5.0e-3) << "Reso " << reso;
        EXPECT_LT (gainAt (runner, fPeak * 0.97, fs), atPeak);
        EXPECT_LT (gainAt (runner, fPeak * 1.03, fs), atPeak);
    }

    EXPECT_NEAR (1.0 / (2.0 * svfDamping (1.0)), 8.0, 1.0e-9); // Reso 1: R = 0.0625
}

// Every mode at every cutoff and both resonance extremes, at low, common and high sample rates:
// the impulse response is finite and dies away (the states end flushed to exact zero).
TEST (FxNodeSVF, EveryModeIsStableAcrossTheCutoffRange)
{
    for (double fs : { 22050.0, 44100.0, 192000.0 })
        for (float type : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            for (float cutoff : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
                for (float reso : { 0.0f, 1.0f })
                {
                    nodetest::NodeRunner runner (createEffectNode (svfType), fs, 512);
                    runner.setKnobs ({ type, cutoff, reso, 0.0f });
                    settle (runner, fs, 0.5);

                    auto b = nodetest::impulse ((int) (1.5 * fs), 0, 1.0f);
                    runner.process (b, 512);

                    const int tail = b.getNumSamples() - (int) (0.1 * fs);
                    const auto& svf = svfOf (runner);
                    ASSERT_TRUE (std::isfinite (measure::peak (b)));
                    EXPECT_LE (measure::peak (b), 8.0f);
                    EXPECT_LT (measure::peak (b, tail), 1.0e-5f)
                        << fs << " Hz, Type " << type << ", Cutoff " << cutoff << ", Reso " << reso;
                    EXPECT_TRUE (std::isfinite (svf.g) && svf.g > 0.0f);
                }
}

TEST (FxNodeSVF, AfterResetTheCutoffGlidesUpHalfWayIn18Milliseconds)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        nodetest::NodeRunner runner (createEffectNode (svfType), fs, 64);
        runner.setKnob (1, 1.0f);
        EXPECT_EQ (svfOf (runner).cutoffPosition, 0.0f);

        auto b = nodetest::silence ((int) std::lround (0.018 * fs));
        runner.process (b, 64);
        EXPECT_NEAR (svfOf (runner).cutoffPosition, 0.5f, 0.01f) << fs;

        runner.getNode().reset();
        EXPECT_EQ (svfOf (runner).cutoffPosition, 0.0f);
    }
}

// Type and Reso step once per block: a change arrives after floor (fs x 0.5 ms) blocks whatever
// their size (22 blocks at 44.1 kHz).
TEST (FxNodeSVF, TypeChangeArrivesAfterHalfAMillisecondOfBlocks)
{
    for (int blockSize : { 8, 512 })
    {
        nodetest::NodeRunner runner (createEffectNode (svfType), 44100.0, blockSize);
        auto b = nodetest::silence (blockSize);
        runner.process (b);

        runner.setKnob (0, 1.0f);
        int blocks = 0;
        while (svfOf (runner).wHP < 1.0f && blocks < 1000)
        {
            runner.process (b);
            ++blocks;
        }
        EXPECT_EQ (blocks, 22) << "block size " << blockSize;
    }
}

TEST (FxNodeSVF, LanesKeepTypeAndResoInsideTheirBoundsButPlainKnobsReachTheEnds)
{
    struct Case
    {
        bool lane;
        float knob;
        float laneValue;
        float expectedType;
    };
    const Case cases[] = {
        { false, 1.0f, 0.0f, 1.0f },   // plain knob: exactly 1, pure high-pass
        { true, 1.0f, 0.0f, 0.9999f }, // lane active, even all zeros: clamped
        { true, 0.5f, 1.0f, 0.9999f },
        { false, 0.0f, 0.0f, 0.0f },
        { true, 0.0f, -1.0f, 0.0001f },
    };

    for (const auto& c : cases)
    {
        nodetest::NodeRunner runner (createEffectNode (svfType), 48000.0, 64);
        runner.setKnobs ({ c.knob, 0.5f, c.knob, 0.0f });
        if (c.lane)
        {
            runner.setLaneConstant (0, c.laneValue);
            runner.setLaneConstant (2, c.laneValue);
        }
        settle (runner, 48000.0, 0.1);

        auto& svf = svfOf (runner);
        EXPECT_EQ (svf.type.getTargetValue(), c.expectedType) << c.lane << " " << c.knob;
        EXPECT_EQ (svf.reso.getTargetValue(), c.expectedType) << c.lane << " " << c.knob;
        if (c.expectedType == 0.9999f)
        {
            EXPECT_GT (svf.wBP, 0.0f);
        }
    }
}

// The cutoff lane acts per sample, scaled by 0.99 in the lane block itself, clipped to 0..1
// with the knob.
TEST (FxNodeSVF, CutoffLaneMovesTheGlideTargetPerSample)
{
    const double fs = 48000.0;
    nodetest::NodeRunner runner (createEffectNode (svfType), fs, 256);
    runner.setKnobs ({ 0.0f, 0.0f, 0.0f, 0.0f });
    runner.setLaneConstant (1, 1.0f);
    settle (runner, fs);

    // The glide's single-precision steps stall a few 1e-5 short of the target.
    EXPECT_NEAR (svfOf (runner).cutoffPosition, 0.99f, 1.0e-4f);
    EXPECT_EQ (runner.lanes.getSample (1, 0), 0.99f);

    // Knob 0.5 with a lane of +1 clips at 1.
    runner.setKnob (1, 0.5f);
    settle (runner, fs);
    EXPECT_NEAR (svfOf (runner).cutoffPosition, 1.0f, 1.0e-4f);

    // A lane that alternates within the block moves the target sample by sample: the glide
    // settles halfway between the two targets 0.5 +- 0.99 x 0.2.
    runner.setLane (1, [] (long long i) { return (i % 2 == 0) ? 0.2f : -0.2f; });
    settle (runner, fs);
    EXPECT_NEAR (svfOf (runner).cutoffPosition, 0.5f, 2.0e-3f);
}
