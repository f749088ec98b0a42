#include "HostFx.h"

#include <array>
#include <cmath>
#include <complex>

// The plate reverb and the two shifters end to end: the type is selected on the mid band's unit
// by parameter, its knobs are set by parameter, the unit runs fully wet and the mid band is
// soloed, so the output is the node's answer to the mid band's share of the input.
namespace
{
    using hostfx::kRate;
    constexpr int kMidBand = 1;

    std::unique_ptr<juce::AudioPluginInstance> loadWithType (host::Kind kind, int type, std::array<float, 4> knobs)
    {
        auto p = host::load (kind, kRate, 512);
        if (p == nullptr)
            return p;

        hostfx::setBandControl (*p, kMidBand, "solo", 1.0f);
        hostfx::selectEffectType (*p, kMidBand, type);
        for (int k = 0; k < 4; ++k)
            hostfx::setKnob (*p, kMidBand, k + 1, knobs[(size_t) k]);
        hostfx::setMix (*p, kMidBand, 1.0f);
        hostfx::processSilence (*p, 0.3);
        return p;
    }

    using measure::firstNonZero;
}

class ReverbShifterHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (ReverbShifterHost);

// Reverb (type 22), Pre 0: an impulse reaches the left output through tap B263 and the right
// output through tap A353, and nothing comes out before. An antiphase input (L = -R) sums to
// nothing in the diffuser and gives silence.
TEST_P (ReverbShifterHost, ReverbTailStartsAtItsFirstTapsAndIgnoresAntiphase)
{
    auto p = loadWithType (GetParam(), 22, { 0.0f, 0.5f, 0.5f, 0.0f });
    ASSERT_NE (p, nullptr);

    // First, while the tank is empty: the antiphase input leaves it empty.
    auto antiphase = hostfx::sine (700.0, 0.5, kRate);
    for (int i = 0; i < antiphase.getNumSamples(); ++i)
        antiphase.setSample (1, i, -antiphase.getSample (0, i));

    const auto silent = hostfx::run (*p, antiphase);
    EXPECT_EQ (firstNonZero (silent, 0), -1);
    EXPECT_EQ (firstNonZero (silent, 1), -1);

    const auto out = hostfx::run (*p, signals::impulse (4096));
    EXPECT_EQ (firstNonZero (out, 0), 263);
    EXPECT_EQ (firstNonZero (out, 1), 353);
}

// Pitch shifter (type 14): L-Shift 0.75 plays the left channel at twice the rate, R-Shift 0.25
// the right at 0.75. The input's period divides the taps' 2500-sample spacing, so the
// hand-overs between the taps are seamless and the output is a clean sine at the ratio.
TEST_P (ReverbShifterHost, PitchShifterPlaysASineAtTheKnobRatio)
{
    auto p = loadWithType (GetParam(), 14, { 0.75f, 0.25f, 0.0f, 0.0f });
    ASSERT_NE (p, nullptr);

    const double inputHz = 28.0 * kRate / 2500.0; // 493.92 Hz
    const auto out = hostfx::run (*p, hostfx::sine (inputHz, 1.0, kRate));

    const int start = 2512 + 8192;
    const int length = 16384;
    EXPECT_NEAR (measure::peakFrequency (out, 0, start, start + length, 150.0, 2000.0, kRate), 2.0 * inputHz, 0.2);
    EXPECT_NEAR (measure::peakFrequency (out, 1, start, start + length, 150.0, 2000.0, kRate), 0.75 * inputHz, 0.2);
}

// Frequency shifter (type 15): F-Shift 0.75 moves a 1 kHz sine up by expCurve01 (0.5) x 1000 =
// 182.74 Hz; with NSB 0 the opposite sideband stays at least 40 dB below.
TEST_P (ReverbShifterHost, FreqShifterMovesASineUpByTheKnobFrequency)
{
    auto p = loadWithType (GetParam(), 15, { 0.75f, 0.0f, 0.0f, 0.0f });
    ASSERT_NE (p, nullptr);

    constexpr double shiftHz = 182.744; // expCurve01 (0.5) x 1000
    const auto out = hostfx::run (*p, hostfx::sine (1000.0, 0.5, kRate));

    const int start = 4410;
    const int length = 16384;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (measure::peakFrequency (out, ch, start, start + length, 300.0, 3000.0, kRate), 1000.0 + shiftHz, 0.2);
        EXPECT_LT (measure::windowedAmplitude (out, ch, start, start + length, 1000.0 - shiftHz, kRate),
                   0.01 * measure::windowedAmplitude (out, ch, start, start + length, 1000.0 + shiftHz, kRate));
    }
}
