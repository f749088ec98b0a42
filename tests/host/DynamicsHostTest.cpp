#include "HostFx.h"

// Compressor, gate and envelope shaper in the low band's effect unit, soloed, fully wet: one
// defining behaviour of each, end to end through the plug-in files.
namespace
{
    using hostfx::kRate;
    using hostfx::lowBand;
}

class DynamicsHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (DynamicsHost);

// Above the threshold the output level moves by 1/R of the input level: a 16 dB step comes out
// as 1 dB at ratio 16 and 4 dB at ratio 4.
TEST_P (DynamicsHost, CompressorOutputMovesByOneOverTheRatio)
{
    for (bool highRatio : { true, false })
    {
        auto p = lowBand.load (GetParam(), 19);
        ASSERT_NE (p, nullptr);
        hostfx::setKnob (*p, 0, 1, 0.0f); // threshold -60 dB
        hostfx::setKnob (*p, 0, 2, 0.0f); // attack 0.3 ms
        hostfx::setKnob (*p, 0, 3, 0.5f);
        hostfx::setKnob (*p, 0, 4, 0.0f);
        hostfx::setButton (*p, 0, 1, highRatio);

        // The time smoothers step once per block: 88 blocks of 512 samples.
        const float low = 0.05f, high = 0.05f * (float) std::pow (10.0, 16.0 / 20.0);
        const double quietDb = measure::decibels (lowBand.tailRms (lowBand.tone (*p, low, 1.5), 0.5) / low);
        const double loudDb = measure::decibels (lowBand.tailRms (lowBand.tone (*p, high, 1.5), 0.5) / high);

        const double ratio = highRatio ? 16.0 : 4.0;
        EXPECT_NEAR (loudDb + 16.0 - quietDb, 16.0 / ratio, 0.1) << "ratio " << ratio;
    }
}

// Threshold 0.5 (-23.07 dB on |L + R|): a quiet tone never opens the gate, a loud one does; after
// the loud tone the gate holds for the release time (15 ms at Release 0) and is closed again
// after about twice that.
TEST_P (DynamicsHost, GateOpensOnLoudHoldsAndClosesOnQuiet)
{
    auto p = lowBand.load (GetParam(), 20);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, 0, 1, 0.5f);
    hostfx::setKnob (*p, 0, 2, 0.0f); // attack 0.5 ms
    hostfx::setKnob (*p, 0, 3, 0.0f); // release 15 ms
    hostfx::setKnob (*p, 0, 4, 0.0f);

    // The threshold comes up from -60 dB over 44 blocks, the times over 88 blocks (1 s at 512).
    hostfx::processSilence (*p, 1.1);

    const float quiet = 0.01f, loud = 0.2f; // |L + R| in the band about 0.017 and 0.35

    auto out = lowBand.tone (*p, quiet, 1.0);
    EXPECT_EQ (lowBand.tailRms (out, 1.0), 0.0);

    out = lowBand.tone (*p, loud, 1.0);
    EXPECT_GT (lowBand.tailRms (out, 0.5) / (loud / std::sqrt (2.0)), 0.5);

    out = lowBand.tone (*p, quiet, 0.3);
    EXPECT_GT (measure::rms (out, 0, 0, (int) (0.01 * kRate)), 0.0);
    const int closed = (int) (0.06 * kRate);
    EXPECT_EQ (measure::rms (out, 0, closed), 0.0);
}

// Attack and Sustain 0.5 leave the signal alone; the Gain knob is then a plain 0..+12 dB.
TEST_P (DynamicsHost, EnvelopeShaperAtNeutralIsItsOutputGain)
{
    auto p = lowBand.load (GetParam(), 21);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, 0, 1, 0.5f);
    hostfx::setKnob (*p, 0, 2, 0.5f);
    hostfx::setKnob (*p, 0, 3, 0.0f);

    const double unity = lowBand.tailRms (lowBand.tone (*p, 0.1f, 1.0), 0.3);
    hostfx::setKnob (*p, 0, 3, 1.0f);
    const double boosted = lowBand.tailRms (lowBand.tone (*p, 0.1f, 0.5), 0.3);

    EXPECT_GT (unity, 0.01);
    EXPECT_NEAR (boosted / unity, 3.98107, 0.002);
}
