#include <gtest/gtest.h>

#include <cmath>

#include "NodeTestHarness.h"

using namespace mbfx::nodes;

namespace
{
    struct ModulationType
    {
        EffectType type;
        const char* name;
    };
    const ModulationType modulationTypes[] = {
        { EffectType::chorus, "Chorus" },
        { EffectType::flanger, "Flanger" },
        { EffectType::phaser, "Phaser" },
        { EffectType::tremoloPan, "Tremolo/Pan" },
    };
}

// A node prepared a second time gets a new clock (at 0.1 Hz) and new filters (at 10 Hz): it
// must derive its rate and coefficients again instead of running on with those. With controls
// that equal the smoothers' starting values (so nothing ramps in either node), a node prepared
// twice, with silence processed in between, then produces what a node prepared once does.
TEST (FxNodeModulationRecovery, RepeatedPrepareDerivesRateAndFiltersAgain)
{
    struct Case
    {
        ModulationType type;
        std::array<float, 4> knobs;
    };
    const Case cases[] = {
        { modulationTypes[0], { 0.5f, 0.8318f, 0.0f, 1.0f } },    // depth 0.15 + 0.6 expCurve01 = 0.5
        { modulationTypes[1], { 0.5f, 0.5f, 0.5f, 0.4444447f } }, // delay 0.1 + 0.899999 x knob4 = 0.5
        { modulationTypes[2], { 0.5f, 0.5f, 0.0f, 1.0f } },
        { modulationTypes[3], { 0.5146f, 0.0f, 0.0f, 1.0f } }, // 0.01 x 2000^x = 0.5 Hz
    };

    const double fs = 44100.0;
    const juce::dsp::ProcessSpec spec { fs, 64, 2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type.name);

        auto once = nodetest::NodeRunner::ofType (c.type.type, fs, 64);
        auto twice = nodetest::NodeRunner::ofType (c.type.type, fs, 64);
        once.setKnobs (c.knobs);
        twice.setKnobs (c.knobs);

        // Whole 32-sample steps of silence, so that the chorus's and phaser's control
        // countdowns line up in both nodes.
        auto quiet = nodetest::silence (128 * 64);
        twice.process (quiet, 64);
        twice.getNode().prepare (spec);
        twice.getNode().reset();

        auto a = nodetest::sine ((int) (0.5 * fs), 1000.0, fs, 0.5f);
        auto b = a;
        once.process (a, 64);
        twice.process (b, 64);

        // After the smoothers of the first node have settled (the chorus width and the
        // flanger's sweep amount glide in), the two agree.
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = (int) (0.2 * fs); i < a.getNumSamples(); ++i)
                worst = std::max (worst, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        EXPECT_LT (worst, 0.01);
        EXPECT_GT (measure::rms (b, 0, (int) (0.2 * fs)), 0.05);
    }
}
