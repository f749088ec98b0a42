#include <gtest/gtest.h>

#include <limits>

#include "NodeTestHarness.h"

using namespace mbfx::nodes;

// The four filter types over every sample rate x block size, with silence, noise and full-scale
// input, extreme and swept controls, with and without lanes: output finite and bounded. The
// bounds come from the largest gains the types can reach on full-scale input (a resonant SVF
// peak of 1 / (2 x 0.0625) = 8; the formant bands' 5.88 x 3.98 output gain; the comb's loop
// gain 0.95, i.e. up to 20 x on a partial that meets a comb peak).
namespace
{
    struct TypeBound { EffectType type; float bound; };
}

class FxNodeFilterRobustness : public ::testing::TestWithParam<TypeBound> {};

TEST_P (FxNodeFilterRobustness, OutputStaysFiniteAndBoundedOverTheWholeMatrix)
{
    const auto p = GetParam();
    const auto result = nodetest::runRobustness (p.type, p.bound);
    EXPECT_TRUE (result.ok) << result.firstFailure;
    EXPECT_EQ (result.casesRun, (int) nodetest::robustnessCases().size());
}

INSTANTIATE_TEST_SUITE_P (FxNodeFilterTypes, FxNodeFilterRobustness,
                          ::testing::Values (TypeBound { EffectType::stateVariableFilter, 16.0f },
                                             TypeBound { EffectType::highLowPass, 8.0f },
                                             TypeBound { EffectType::formantFilter, 48.0f },
                                             TypeBound { EffectType::combFilter, 48.0f }),
                          [] (const ::testing::TestParamInfo<TypeBound>& c) { return "Type" + std::to_string (numberOf (c.param.type)); });

// One sample that is not a number (from a misbehaving source upstream) spoils at most the
// block it arrives in: recursive states and the comb's loop are cleared, and the node carries
// on with finite output.
TEST_P (FxNodeFilterRobustness, RecoversAfterASampleThatIsNotANumber)
{
    const double fs = 48000.0;
    nodetest::NodeRunner runner (createEffectNode (GetParam().type), fs, 64);
    runner.setKnobs ({ 0.5f, 0.5f, 0.9f, 0.5f });

    auto b = nodetest::whiteNoise (64 * 4, 0.5f);
    b.setSample (0, 70, std::numeric_limits<float>::quiet_NaN());
    b.setSample (1, 70, std::numeric_limits<float>::infinity());
    runner.process (b, 64);

    auto after = nodetest::whiteNoise ((int) (0.3 * fs), 0.5f, 99);
    runner.process (after, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < after.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (after.getSample (ch, i))) << "channel " << ch << " sample " << i;
    EXPECT_GT (nodetest::rmsOf (after, 0, after.getNumSamples() / 2), 0.001);
}
