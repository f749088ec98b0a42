#include "HostFx.h"

// The five delay types end to end through the plug-in: a band's unit 1 switched to the type by
// parameter, knobs and buttons set by parameter, the band soloed and the unit fully wet, so the
// output is the band's share of the input after the node alone.

namespace
{
    using hostfx::kRate;

    // Normalised autocorrelation of one channel over [from, to) at a lag.
    double autocorrelation (const juce::AudioBuffer<float>& b, int channel, int from, int to, int lag)
    {
        double cross = 0.0, energy = 0.0;
        for (int i = from; i < to - lag; ++i)
        {
            const double x = b.getSample (channel, i);
            cross += x * b.getSample (channel, i + lag);
            energy += x * x;
        }
        return energy > 0.0 ? cross / energy : 0.0;
    }

    struct DelaySettings
    {
        int type;
        std::array<float, 4> knobs;
        std::array<bool, 4> buttons;
    };

    // Solo the band, set the controls, select the type (whose new node then starts at its set
    // delay times instead of gliding there), make the unit fully wet and let the type change,
    // the mix ramp and the delay's write-level duck settle.
    void setUp (juce::AudioPluginInstance& p, int band, const DelaySettings& s)
    {
        hostfx::setBandControl (p, band, "solo", 1.0f);
        for (int k = 0; k < 4; ++k)
        {
            hostfx::setKnob (p, band, k + 1, s.knobs[(size_t) k]);
            hostfx::setButton (p, band, k + 1, s.buttons[(size_t) k]);
        }
        hostfx::selectEffectType (p, band, s.type);
        hostfx::setMix (p, band, 1.0f);
        hostfx::processSilence (p, 1.0);
    }
}

class DelayHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (DelayHost);

TEST_P (DelayHost, EchoesStartAfterTheirDelaysInSamples)
{
    // With the unit fully wet nothing reaches the output before the echo: the first non-zero
    // sample is the whole part of the delay (at 44.1 kHz).
    struct Case
    {
        const char* what;
        DelaySettings settings;
        int left, right;
    };
    const Case cases[] = {
        { "simple delay, 0.1732 s", { 1, { 0.5f, 0.5f, 0.0f, 1.0f }, {} }, 7638, 7638 },
        { "simple delay, right at 1.3 x", { 1, { 0.5f, 1.0f, 0.0f, 1.0f }, {} }, 7638, 9929 },
        { "simple delay, synced 1/4 at 120 bpm", { 1, { 0.7045f, 0.5f, 0.0f, 1.0f }, { true, false, false, false } }, 22050, 22050 },
        { "ping-pong, 0.1732 s / 0.0721 s", { 2, { 0.5f, 0.25f, 0.0f, 1.0f }, {} }, 7638, 3179 },
        { "multi-tap, first tap at t / 64 plus one sample", { 4, { 1.0f, 1.0f, 0.0f, 1.0f }, {} }, 690, 690 },
        { "Haas, left undelayed, right 40 ms", { 5, { 0.0f, 1.0f, 0.0f, 0.0f }, {} }, 1, 1764 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = host::load (GetParam(), kRate, 512);
        ASSERT_NE (p, nullptr);
        setUp (*p, 1, c.settings);

        const auto out = hostfx::run (*p, signals::impulse (std::max (c.left, c.right) + 512));
        EXPECT_EQ (measure::firstAbove (out, 0, 0.0f), c.left);
        EXPECT_EQ (measure::firstAbove (out, 1, 0.0f), c.right);
    }
}

TEST_P (DelayHost, ReverseDelayCutsASteadyInputIntoHalfSegmentHumps)
{
    // A steady (DC) input in the low band: each half segment (3819 samples at knob1 = 0.5) of
    // output is one window hump, so the output repeats every 3819 samples and is out of step
    // with itself half a hump later.
    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);
    setUp (*p, 0, { 3, { 0.5f, 0.5f, 0.0f, 1.0f }, {} });

    juce::AudioBuffer<float> in (2, (int) (3.0 * kRate));
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.5f, in.getNumSamples());
    const auto out = hostfx::run (*p, in);

    const int from = (int) (1.0 * kRate), to = in.getNumSamples();
    EXPECT_GT (measure::rms (out, 0, from, to), 0.05);
    EXPECT_GT (autocorrelation (out, 0, from, to, 3819), 0.98);
    EXPECT_LT (autocorrelation (out, 0, from, to, 1910), 0.0);
}
