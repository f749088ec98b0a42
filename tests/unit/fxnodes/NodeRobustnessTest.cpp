#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "NodeTestHarness.h"

using namespace mbfx::nodes;

// Every effect type through the whole robustness sweep (every sample rate and block size,
// silence, noise and full-scale input, extreme, random and swept controls, toggled buttons,
// with and without lanes, a tempo change halfway): every output sample finite and within the
// type's bound. The bounds come from the largest gain each type can reach on full-scale input.
namespace robustness
{
    struct SweepRow
    {
        EffectType type;
        float bound;
    };

    const SweepRow sweepTable[] = {
        // Leaves its block alone: the sweep sees the input itself, at most 1.
        { EffectType::passThrough, 1.0f },

        // Delays: in x 0.25, a saturated loop, out x 4.1.
        { EffectType::simpleDelay, 16.0f },
        { EffectType::pingPongDelay, 16.0f },
        { EffectType::reverseDelay, 16.0f },
        { EffectType::multiTapDelay, 16.0f },
        { EffectType::haasDelay, 16.0f },

        // A resonant SVF peak of 1 / (2 x 0.0625) = 8; the high/low-pass's +12 dB output gain;
        // the formant bands' 5.88 x 3.98 output gain; the comb's loop gain 0.95, i.e. up to
        // 20 x on a partial that meets a comb peak.
        { EffectType::stateVariableFilter, 16.0f },
        { EffectType::highLowPass, 8.0f },
        { EffectType::formantFilter, 48.0f },
        { EffectType::combFilter, 48.0f },

        { EffectType::chorus, 64.0f },
        { EffectType::flanger, 64.0f },
        { EffectType::phaser, 64.0f },
        { EffectType::tremoloPan, 64.0f },

        { EffectType::pitchShifter, 64.0f },
        { EffectType::frequencyShifter, 64.0f },

        // Quantized full scale is at most 1.5 (noise-shaped), through filters of peak gain 2
        // and 1.73, then 1.11.
        { EffectType::loFi, 6.0f },
        // The shaper output is within +-2 / f (2 once k passes pi/2; about 1 times the input
        // below); the one-pole high-pass has a peak gain of at most 2, the low-pass of at most
        // 1.73.
        { EffectType::overdrive, 7.0f },
        // The curve is within -1..1; the one-pole high-pass has a peak gain of at most 2 and
        // the low-pass of at most 2G (1.94 with a Nyquist top held at 0.49 fs).
        { EffectType::clipper, 3.9f },

        // Gain never exceeds 1 before the make-up of at most +12 dB.
        { EffectType::compressor, 3.99f },
        // The gate gain is at most 1, the make-up at most +12 dB.
        { EffectType::gate, 3.99f },
        // Offset at most about 2 on |L + R| <= 2, scaled copy of the input added, +12 dB at most.
        { EffectType::envelopeShaper, 16.0f },

        { EffectType::plateReverb, 64.0f },
    };

    inline std::string testName (EffectType type) { return "Type" + std::to_string (numberOf (type)); }
}

using robustness::SweepRow;

class FxNodeRobustness : public ::testing::TestWithParam<SweepRow>
{};

TEST_P (FxNodeRobustness, OutputStaysFiniteAndBoundedOverTheWholeSweep)
{
    const auto row = GetParam();
    const auto result = nodetest::runRobustness (row.type, row.bound);
    EXPECT_TRUE (result.ok) << result.firstFailure;
    EXPECT_EQ (result.casesRun, (int) nodetest::robustnessCases().size());
}

INSTANTIATE_TEST_SUITE_P (AllTypes, FxNodeRobustness, ::testing::ValuesIn (robustness::sweepTable),
                          [] (const ::testing::TestParamInfo<SweepRow>& c) { return robustness::testName (c.param.type); });

TEST (FxNodeRobustnessTable, CoversEveryEffectType)
{
    bool seen[numEffectTypes] {};
    for (const auto& row : robustness::sweepTable)
        seen[numberOf (row.type)] = true;
    for (int t = 0; t < numEffectTypes; ++t)
        EXPECT_TRUE (seen[t]) << "type " << t << " has no row in the sweep";
}

TEST (FxNodeRobustnessTable, ReportsTheFirstSampleBeyondTheBound)
{
    // Full-scale square through the pass-through node exceeds a bound of 0.5.
    const nodetest::RobustCase c { 48000.0, 64, nodetest::RobustInput::square, nodetest::RobustKnobs::allHalf, false, 1 };
    const auto failure = nodetest::runRobustCase (EffectType::passThrough, c, 0.5f);
    EXPECT_NE (failure.find ("sample 0"), std::string::npos) << failure;
}

// One input sample that is not a number, or infinite (from a misbehaving source upstream),
// spoils at most a moment of output: recursive filter states, delay lines and feedback loops
// must not keep it circulating. Later the output is finite and about as strong as the output of
// the same run without the bad sample.
namespace robustness
{
    struct BadSample
    {
        std::optional<float> left, right; // none: the input sample stays
    };

    const float badNumber = std::numeric_limits<float>::quiet_NaN();
    const float badInfinity = std::numeric_limits<float>::infinity();

    struct RecoveryRow
    {
        EffectType type;
        double sampleRate;
        int blockSize;
        std::array<float, 4> knobs, buttons;
        int length; // samples in the run
        int badAt;  // where the bad sample goes
        std::vector<BadSample> badSamples;
        int finiteFrom;  // every sample finite from here on
        int levelFrom;   // level compared from here on
        double minLevel; // least RMS of every channel there
    };

    // Delays at 44.1 kHz: feedback and the tone filter on, the bad sample in the left channel
    // only; the last second is compared.
    inline RecoveryRow delayRow (EffectType type)
    {
        return { type, 44100.0, 512, { 0.5f, 0.5f, 0.6f, 1.0f }, { 0, 0, 1, 0 }, 3 * 44100, 1000, { { badNumber, {} }, { badInfinity, {} }, { -badInfinity, {} } }, 2 * 44100, 2 * 44100, 0.01 };
    }

    // Filters at 48 kHz: high resonance; a NaN on the left and an infinity on the right, at
    // once, in the second of four 64-sample blocks. Finite from the next block on; the second
    // half of the following 0.3 s is compared.
    inline RecoveryRow filterRow (EffectType type)
    {
        return { type, 48000.0, 64, { 0.5f, 0.5f, 0.9f, 0.5f }, {}, 256 + 14400, 70, { { badNumber, badInfinity } }, 256, 256 + 7200, 0.001 };
    }

    // Modulation effects at 44.1 kHz: full feedback or depth; the same bad value in both
    // channels; compared from 0.3 s on.
    inline RecoveryRow modulationRow (EffectType type)
    {
        return { type, 44100.0, 64, { 0.5f, 0.5f, 1.0f, 0.5f }, {}, 22050, 1000, { { badNumber, badNumber }, { badInfinity, badInfinity } }, 13230, 13230, 0.001 };
    }

    const RecoveryRow recoveryTable[] = {
        delayRow (EffectType::simpleDelay),
        delayRow (EffectType::pingPongDelay),
        delayRow (EffectType::reverseDelay),
        delayRow (EffectType::multiTapDelay),
        delayRow (EffectType::haasDelay),
        filterRow (EffectType::stateVariableFilter),
        filterRow (EffectType::highLowPass),
        filterRow (EffectType::formantFilter),
        filterRow (EffectType::combFilter),
        modulationRow (EffectType::chorus),
        modulationRow (EffectType::flanger),
        modulationRow (EffectType::phaser),
        modulationRow (EffectType::tremoloPan),
    };

    inline juce::AudioBuffer<float> runRecovery (const RecoveryRow& row, const std::optional<BadSample>& bad)
    {
        nodetest::NodeRunner runner (createEffectNode (row.type), row.sampleRate, row.blockSize);
        runner.setKnobs (row.knobs);
        runner.setButtons (row.buttons);

        auto buffer = nodetest::whiteNoise (row.length, 0.5f, 11);
        if (bad.has_value())
        {
            if (bad->left.has_value())
                buffer.setSample (0, row.badAt, *bad->left);
            if (bad->right.has_value())
                buffer.setSample (1, row.badAt, *bad->right);
        }
        runner.process (buffer, row.blockSize);
        return buffer;
    }
}

using robustness::RecoveryRow;

class FxNodeRecovery : public ::testing::TestWithParam<RecoveryRow>
{};

TEST_P (FxNodeRecovery, ABadInputSampleDoesNotSilenceTheNode)
{
    const auto& row = GetParam();
    const auto clean = robustness::runRecovery (row, std::nullopt);

    for (const auto& bad : row.badSamples)
    {
        SCOPED_TRACE (testing::Message() << "bad sample " << bad.left.value_or (0.0f) << " / " << bad.right.value_or (0.0f));
        const auto out = robustness::runRecovery (row, bad);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = row.finiteFrom; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << " sample " << i;

            const double reference = measure::rms (clean, ch, row.levelFrom);
            EXPECT_GT (reference, row.minLevel) << "channel " << ch;
            EXPECT_GT (measure::rms (out, ch, row.levelFrom), std::max (row.minLevel, 0.5 * reference)) << "channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Types, FxNodeRecovery, ::testing::ValuesIn (robustness::recoveryTable),
                          [] (const ::testing::TestParamInfo<RecoveryRow>& c) { return robustness::testName (c.param.type); });
