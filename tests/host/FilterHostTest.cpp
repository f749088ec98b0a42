#include "HostFx.h"

// The four filter types end to end: selected by parameter on the mid band's unit, set by
// parameter, the mid band soloed and the unit fully wet, so the output is the input scaled by
// envelope follower 1 (0.9, in place, while its side-chain switch is off), through the mid band
// of the crossover and the node, times the processor's 0.98.
namespace
{
    using hostfx::kRate;
    constexpr int kMid = 1;
    using hostfx::kEnvelopeListenScale;
    using hostfx::kProcessorScale;

    // The mid band of the default crossover (255 Hz and 4427 Hz, squared bilinear one-poles).
    double midBand (double f) { return hostfx::defaultBandMagnitude (kMid, f, kRate); }

    std::unique_ptr<juce::AudioPluginInstance> loadWithType (host::Kind format, int type)
    {
        return hostfx::loadSoloedWithType (format, kRate, kMid, type);
    }

    // Amplitude gain at f of a 0.1 sine, over whole periods of the last 0.3 s of 1 s.
    double smallSineGain (juce::AudioPluginInstance& p, double f, int channel = 0)
    {
        return hostfx::sineGain (p, f, kRate, 0.1f, channel);
    }

    // Frequencies of the local maxima of an impulse response's magnitude between lo and hi.
    std::vector<double> responsePeaks (const juce::AudioBuffer<float>& ir, double lo, double hi)
    {
        std::vector<double> f, m, peaks;
        for (double x = lo; x < hi; x *= 1.005)
        {
            f.push_back (x);
            m.push_back (measure::magnitudeAt (ir, 0, x, kRate));
        }
        for (size_t i = 1; i + 1 < m.size(); ++i)
            if (m[i] > m[i - 1] && m[i] >= m[i + 1])
                peaks.push_back (f[i]);
        return peaks;
    }
}

class FilterHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (FilterHost);

// SVF band-pass (Type 0.5) at Cutoff 0.5 (sqrt (35 x 20000) = 836.7 Hz) with Reso 1: the gain at
// the cutoff is 1 / (2 x 0.0625) = 8.
TEST_P (FilterHost, StateVariableBandPassPeaksAtItsCutoff)
{
    auto p = loadWithType (GetParam(), 6);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, kMid, 1, 0.5f);
    hostfx::setKnob (*p, kMid, 2, 0.5f);
    hostfx::setKnob (*p, kMid, 3, 1.0f);
    hostfx::processSilence (*p, 0.5);

    const double fc = std::sqrt (35.0 * 20000.0);
    EXPECT_NEAR (measure::decibels (smallSineGain (*p, fc)), measure::decibels (8.0 * midBand (fc) * kEnvelopeListenScale * kProcessorScale), 0.1);
    EXPECT_LT (smallSineGain (*p, 2.0 * fc), 0.5 * smallSineGain (*p, fc));
}

// HP/LP with HP 0.5 (sqrt (20 x 18000) = 600 Hz), LP 1 and Gain 1: -3 dB at 600 Hz, +12 dB.
TEST_P (FilterHost, HighPassIsThreeDecibelsDownAtItsCutoffWithTwelveDecibelsGain)
{
    auto p = loadWithType (GetParam(), 7);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, kMid, 1, 0.5f);
    hostfx::setKnob (*p, kMid, 2, 1.0f);
    hostfx::setKnob (*p, kMid, 3, 1.0f);
    hostfx::processSilence (*p, 0.3);

    const double lpTop = std::exp (std::log (60.0) + (std::log (18000.0) - std::log (60.0)) * 0.999999);
    const double r = measure::warped (600.0, lpTop, kRate);
    const double expected = std::sqrt (0.5) / std::sqrt (1.0 + r * r) * std::pow (10.0, 12.0 / 20.0);
    EXPECT_NEAR (measure::decibels (smallSineGain (*p, 600.0)), measure::decibels (expected * midBand (600.0) * kEnvelopeListenScale * kProcessorScale), 0.1);
}

// Formant at Vowel 0.25 (had) and Char 0.5 (woman): response peaks at F1, F2, F3 = 860, 2050,
// 2850 Hz.
TEST_P (FilterHost, FormantResponsePeaksAtTheVowelsFormants)
{
    auto p = loadWithType (GetParam(), 8);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, kMid, 1, 0.25f);
    hostfx::setKnob (*p, kMid, 2, 0.0f);
    hostfx::setKnob (*p, kMid, 3, 0.5f);
    hostfx::setKnob (*p, kMid, 4, 0.0f);
    hostfx::processSilence (*p, 0.3);

    const auto ir = hostfx::run (*p, signals::impulse (16384));
    const auto peaks = responsePeaks (ir, 400.0, 4000.0);
    ASSERT_EQ (peaks.size(), 3u);
    const double formants[3] = { 860.0, 2050.0, 2850.0 };
    const double tolerance[3] = { 0.03, 0.03, 0.05 };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (peaks[(size_t) i] / formants[i], 1.0, tolerance[i]) << "F" << (i + 1);
}

// Comb at Delay1 0 (10.015 ms: 441.66 samples): the first echo of an impulse arrives 442
// samples after it; with XFB off a left-only input leaves the right channel silent.
TEST_P (FilterHost, CombEchoesAfterItsDelayAndKeepsChannelsApart)
{
    auto p = loadWithType (GetParam(), 9);
    ASSERT_NE (p, nullptr);
    hostfx::setKnob (*p, kMid, 1, 0.0f);
    hostfx::setKnob (*p, kMid, 2, 0.0f);
    hostfx::setKnob (*p, kMid, 3, 0.0f);
    hostfx::setKnob (*p, kMid, 4, 0.0f);
    hostfx::setButton (*p, kMid, 3, false);
    hostfx::processSilence (*p, 3.0);

    const auto ir = hostfx::run (*p, signals::impulse (4096));
    auto peakIndex = [&ir] (int from, int to) {
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::abs (ir.getSample (0, i)) > std::abs (ir.getSample (0, best)))
                best = i;
        return best;
    };
    const int direct = peakIndex (0, 200);
    const int echo = peakIndex (300, 800);
    EXPECT_NEAR (echo - direct, 442, 3);

    hostfx::processSilence (*p, 1.0); // the impulse's ringing dies away
    auto leftOnly = hostfx::sine (700.0, 0.5, kRate, 0.3f);
    leftOnly.clear (1, 0, leftOnly.getNumSamples());
    const auto out = hostfx::run (*p, leftOnly);
    EXPECT_GT (measure::rms (out, 0, 0, out.getNumSamples()), 0.01);
    EXPECT_LT (measure::rms (out, 1, 0, out.getNumSamples()), 1.0e-6);

    hostfx::setButton (*p, kMid, 3, true);
    const auto crossed = hostfx::run (*p, leftOnly);
    EXPECT_GT (measure::rms (crossed, 1, crossed.getNumSamples() / 2), 0.01);
}
