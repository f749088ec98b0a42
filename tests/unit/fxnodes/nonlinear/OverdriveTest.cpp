#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "NodeTestHarness.h"
#include "dsp/OnePoleTpt.h"
#include "fxnodes/nonlinear/Overdrive.h"

using namespace mbfx::nodes::nonlinear;
using namespace mbfx::nodes;
using namespace mbfx::dsp;

namespace
{
    constexpr auto kDriveType = EffectType::overdrive;
    using nodetest::kRate;
    using nodetest::kFadeInSamples;

    Overdrive& driveOf (nodetest::NodeRunner& r) { return dynamic_cast<Overdrive&> (r.getNode()); }

    // k / sin (clamp (k, 0.01, pi / 2)) with k = drive x pi / 10.
    double smallSignalGain (double driveFactor)
    {
        const double k = driveFactor * juce::MathConstants<double>::pi / 10.0;
        return k / std::sin (juce::jlimit (0.01, juce::MathConstants<double>::halfPi, k));
    }
}

// Drive: 10^(29 v / 20) from the knob (1..28.18), 1 + 29 v^1.3 with a lane (1..30).
// Level: 24 v - 24 dB.
TEST (FxNodeDrive, KnobsMapOntoDriveFactorAndLevel)
{
    const struct
    {
        float knob;
        bool lane;
        float drive;
        float level;
    } cases[] = {
        { 0.0f, false, 1.0f, 0.0630957f },
        { 0.5f, false, 5.308844f, 0.251189f },
        { 1.0f, false, 28.183829f, 1.0f },
        { 0.5f, true, 1.0f + 29.0f * 0.406126f, 0.251189f },
        { 1.0f, true, 30.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kDriveType, kRate, 64);
        runner.setKnobs ({ c.knob, 0.0f, 1.0f, c.knob });
        if (c.lane)
            runner.setLaneConstant (0, 0.0f);
        auto b = nodetest::silence (64);
        runner.process (b);
        EXPECT_NEAR (driveOf (runner).getDriveTarget(), c.drive, c.drive * 1.0e-5f) << c.knob << " lane " << c.lane;
        EXPECT_NEAR (driveOf (runner).getLevelTarget(), c.level, 1.0e-5f) << c.knob;
    }
}

// Small signals: k / sin (clamp (k, 0.01, pi/2)): 1.017 at drive 0, k itself above k = pi/2.
TEST (FxNodeDrive, SmallSignalGainFollowsDrive)
{
    const struct
    {
        float knob;
        double expected;
    } cases[] = {
        { 0.0f, 1.0166 },
        { 0.25f, smallSignalGain (std::pow (10.0, 29.0 * 0.25 / 20.0)) },
        { 0.5f, smallSignalGain (std::pow (10.0, 29.0 * 0.5 / 20.0)) },
        { 1.0f, 8.854 },
    };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kDriveType, kRate, 256);
        runner.setKnobs ({ c.knob, 0.0f, 1.0f, 1.0f });
        auto b = nodetest::sine (kFadeInSamples + 8820, 1000.0, kRate, 0.0005f);
        const auto input = b;
        runner.process (b);

        const int from = kFadeInSamples + 2205;
        const double ratio = measure::rms (b, 1, from) / measure::rms (input, 1, from);
        EXPECT_NEAR (ratio, c.expected, c.expected * 0.003) << "knob " << c.knob;
    }
}

// The shaper argument is 0.5 k x, up to 4.4 for a full-scale input at full drive and beyond
// pi for any louder one. The rational sine is only valid within +-pi and grows without bound
// outside (about -250 at 20); wrapped into -pi..pi it folds like a true sine. Reference: the
// true sine shaper with the same compensation 2 / f, through the same two filters, started
// after the fade-in and the drive ramp (the filters forget the start within a few ms).
TEST (FxNodeDrive, FullDriveFoldsLikeASineForLoudInputs)
{
    const int start = kFadeInSamples + 2048, total = start + 8192;

    for (bool lane : { false, true })
    {
        for (float amplitude : { 1.0f, 2.0f, 4.0f, 16.0f })
        {
            auto runner = nodetest::NodeRunner::ofType (kDriveType, kRate, 512);
            runner.setKnobs ({ 1.0f, 0.0f, 1.0f, 1.0f });
            if (lane)
                runner.setLaneConstant (0, 1.0f);
            auto b = nodetest::sine (total, 110.0, kRate, amplitude);
            const auto input = b;
            runner.process (b);

            auto& node = driveOf (runner);
            const double k = node.getDriveTarget() * Overdrive::driveScale; // past pi/2: f = 1
            OnePoleTpt hp, lp;
            hp.setup ({ kRate, 512, 2 });
            lp.setup ({ kRate, 512, 2 });
            hp.setCutoff (node.getFilters().highpass.cutoff);
            lp.setCutoff (node.getFilters().lowpass.cutoff);

            juce::AudioBuffer<float> ref (1, total - start);
            for (int i = 0; i < ref.getNumSamples(); ++i)
                ref.setSample (0, i, (float) (2.0 * std::sin (0.5 * k * input.getSample (0, start + i))));
            juce::dsp::AudioBlock<float> refBlock (ref);
            hp.processHighpass (refBlock, ref.getNumSamples());
            lp.processLowpass (refBlock, ref.getNumSamples());

            for (int i = 4096; i < ref.getNumSamples(); ++i)
                ASSERT_NEAR (b.getSample (0, start + i), ref.getSample (0, i), 2.0e-3f)
                    << "amplitude " << amplitude << " lane " << lane << " sample " << i;

            // Shaper output within +-2; the 20 Hz high-pass adds a little droop overshoot.
            EXPECT_LE (measure::peak (b), 2.5f) << "amplitude " << amplitude << " lane " << lane;
        }
    }
}

TEST (FxNodeDrive, WrappedSineEqualsFastSineWithinPiAndSineBeyond)
{
    using FastMath = juce::dsp::FastMathApproximations;

    for (float x = -3.14159f; x <= 3.14159f; x += 0.001f)
        ASSERT_EQ (Overdrive::wrappedFastSin (x), FastMath::sin (x)) << x;

    for (float x = -200.0f; x <= 200.0f; x += 0.0137f)
        ASSERT_NEAR (Overdrive::wrappedFastSin (x), std::sin ((double) x), 2.0e-4) << x;
}

// A newly built node starts at drive 0 and ramps to the knob over floor (0.0005 fs) = 22
// blocks: the first blocks are quieter than the settled small-signal gain.
TEST (FxNodeDrive, DriveRampsUpOverBlocksAfterConstruction)
{
    auto runner = nodetest::NodeRunner::ofType (kDriveType, kRate, 64);
    runner.setKnobs ({ 1.0f, 0.0f, 1.0f, 1.0f });
    auto b = nodetest::silence (64);
    runner.process (b);
    EXPECT_NEAR (driveOf (runner).getDriveTarget(), 28.1838f, 1.0e-3f);

    // Block 0 has drive 28.18 / 22, block 21 the full drive; the fade-in weighs both alike.
    auto ramp = nodetest::sine (64 * 30, 1000.0, kRate, 0.0005f);
    auto runner2 = nodetest::NodeRunner::ofType (kDriveType, kRate, 64);
    runner2.setKnobs ({ 1.0f, 0.0f, 1.0f, 1.0f });
    const auto input = ramp;
    runner2.process (ramp);
    const double early = measure::rms (ramp, 0, 64, 128) / measure::rms (input, 0, 64, 128);
    const double late = measure::rms (ramp, 0, 64 * 25, 64 * 26) / measure::rms (input, 0, 64 * 25, 64 * 26);
    const double fadeEarly = 96.0 / kFadeInSamples, fadeLate = (64.0 * 25.5) / kFadeInSamples;
    EXPECT_LT (early / fadeEarly, 0.4 * (late / fadeLate));
}

// The shaper runs eight samples at a time (with AVX) or four, and the last few of a block one by
// one; every value must come out as wrappedFastSin (x 0.5 k) x compensation to the bit, whichever
// lane it takes, including arguments far beyond +-pi, ones too large to wrap in the lanes,
// infinities and NaN.
TEST (FxNodeDrive, ShaperFourAtATimeMatchesOneByOne)
{
    std::vector<float> values { 0.0f, -0.0f, 1.0e-7f, -1.0e-7f, 0.3f, -0.5f, 1.0f, -1.0f, 2.0f, -4.0f, 9.5f,
                                -123.4f, 1.0e6f, -3.0e7f, 1.0e9f, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (int i = 0; i < 203; ++i)
        values.push_back ((float) (i - 101) * 0.0173f);

    const auto same = [] (float a, float b) { return std::isnan (a) ? std::isnan (b) : std::memcmp (&a, &b, sizeof (float)) == 0; };

    for (const bool wideLanes : { true, false })
    {
        for (const float k : { 0.31415927f, 1.6677f, 8.854f })
        {
            const float compensation = 1.37f;
            for (int offset = 0; offset < 8; ++offset)
            {
                std::vector<float> data ((size_t) offset, 0.0f);
                data.insert (data.end(), values.begin(), values.end());
                Overdrive::shapeChannel (data.data(), (int) data.size(), k, compensation, wideLanes);

                for (size_t i = 0; i < values.size(); ++i)
                {
                    const float expected = Overdrive::wrappedFastSin (values[i] * 0.5f * k) * compensation;
                    EXPECT_TRUE (same (data[(size_t) offset + i], expected))
                        << "value " << values[i] << " k " << k << " offset " << offset << " wide " << wideLanes
                        << ": " << data[(size_t) offset + i] << " against " << expected;
                }
            }
        }
    }
}
