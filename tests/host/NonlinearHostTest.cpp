#include "HostFx.h"

// Lo-fi, overdrive and clipper in the low band's effect unit, soloed, fully wet: one defining
// behaviour of each, end to end through the plug-in files.
namespace
{
    using hostfx::kRate;
    using hostfx::lowBand;
}

class NonlinearHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (NonlinearHost);

// Plain quantizer: a tone that stays under 0.01 in the node becomes exact silence, even at 16
// bits; the noise-shaped quantizer keeps it.
TEST_P (NonlinearHost, LofiPlainModeSilencesAQuietToneAndNoiseShapingKeepsIt)
{
    auto p = lowBand.load (GetParam(), 16);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, 0, 1, 1.0f); // 16 bits
    hostfx::setKnob (*p, 0, 2, 1.0f); // no sample-and-hold
    hostfx::setKnob (*p, 0, 3, 0.0f);
    hostfx::setKnob (*p, 0, 4, 1.0f);

    const float quiet = 0.008f;
    EXPECT_EQ (lowBand.tailRms (lowBand.tone (*p, quiet, 0.8), 0.5), 0.0);

    hostfx::setButton (*p, 0, 1, true);
    EXPECT_GT (lowBand.tailRms (lowBand.tone (*p, quiet, 0.8), 0.5) / (quiet / std::sqrt (2.0)), 0.5);
}

// Small signals: k / sin (clamp (k, 0.01, pi/2)) with k = drive x pi/10: 1.017 at Drive 0 and
// 8.854 at Drive 1 (+29 dB drive).
TEST_P (NonlinearHost, OverdriveSmallSignalGainFollowsDrive)
{
    auto p = lowBand.load (GetParam(), 17);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, 0, 2, 0.0f);
    hostfx::setKnob (*p, 0, 3, 1.0f);
    hostfx::setKnob (*p, 0, 4, 1.0f);

    auto gainFor = [] (double drive) {
        const double k = drive * juce::MathConstants<double>::pi / 10.0;
        return k / std::sin (juce::jlimit (0.01, juce::MathConstants<double>::halfPi, k));
    };

    // The drive ramps once per block over floor (0.0005 fs) = 22 blocks (0.26 s at 512).
    hostfx::setKnob (*p, 0, 1, 0.0f);
    const double gentle = lowBand.tailRms (lowBand.tone (*p, 0.001f, 1.0), 0.5);
    hostfx::setKnob (*p, 0, 1, 1.0f);
    const double driven = lowBand.tailRms (lowBand.tone (*p, 0.001f, 1.0), 0.5);

    EXPECT_NEAR (driven / gentle, gainFor (std::pow (10.0, 29.0 / 20.0)) / gainFor (1.0), 0.01);
}

// Small signals scale with the input gain (0.03 at Gain 0, 0.173 at Gain 0.5); loud ones fold
// into the curve's -1..1 and stay finite and bounded however loud the input.
TEST_P (NonlinearHost, ClipperScalesSmallSignalsAndBoundsLoudOnes)
{
    auto p = lowBand.load (GetParam(), 18);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, 0, 2, 0.0f);
    hostfx::setKnob (*p, 0, 3, 1.0f);
    hostfx::setKnob (*p, 0, 4, 1.0f);

    // The input gain ramps once per block over floor (0.0005 fs) = 22 blocks (0.26 s at 512).
    hostfx::setKnob (*p, 0, 1, 0.0f);
    const double low = lowBand.tailRms (lowBand.tone (*p, 0.0001f, 1.0), 0.5);
    hostfx::setKnob (*p, 0, 1, 0.5f);
    const double mid = lowBand.tailRms (lowBand.tone (*p, 0.0001f, 1.0), 0.5);
    EXPECT_NEAR (mid / low, std::sqrt (0.999 / 0.03), 0.01);

    hostfx::setKnob (*p, 0, 1, 1.0f);
    for (float amplitude : { 1.0f, 4.0f, 20.0f })
    {
        const auto out = lowBand.tone (*p, amplitude, 0.5);
        const double m = measure::peak (out);
        EXPECT_LE (m, 2.0) << amplitude;
        EXPECT_GT (m, 0.5) << amplitude;
    }
}
