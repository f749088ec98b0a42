#include <gtest/gtest.h>

#include "NodeTestHarness.h"

using namespace mbfx::nodes;

// The pass-through node leaves its block alone, so the sweep sees the input itself (at most 1)
// and exercises the harness on every rate, block size, input and control setting.
TEST (NodeRobustness, PassThroughTypeStaysFiniteAndBounded)
{
    const auto result = nodetest::runRobustness (EffectType::passThrough, 1.0f);
    EXPECT_TRUE (result.ok) << result.firstFailure;
    EXPECT_EQ (result.casesRun, (int) nodetest::robustnessCases().size());
}

TEST (NodeRobustness, ReportsTheFirstSampleBeyondTheBound)
{
    // Full-scale square through the pass-through node exceeds a bound of 0.5.
    const nodetest::RobustCase c { 48000.0, 64, nodetest::RobustInput::square, nodetest::RobustKnobs::allHalf, false, 1 };
    const auto failure = nodetest::runRobustCase (EffectType::passThrough, c, 0.5f);
    EXPECT_NE (failure.find ("sample 0"), std::string::npos) << failure;
}
