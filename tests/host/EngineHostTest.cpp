#include "HostFx.h"

namespace
{
    using hostfx::kRate;

    // Gain of the default patch: envelope follower 1 listens to the main input and scales it by
    // 0.9 in place (its side-chain switch is off), every band's unit is type 0 at mix 0.5 (dry
    // and wet gains 0.5^0.7 of the same signal, times the type-0 factor 0.82), band and master
    // gains at 0 dB, and the processor's output scaling.
    using hostfx::kEnvelopeListenScale;
    const double kUnitMixGain = 2.0 * std::pow (0.5f, 0.7f);
    constexpr double kTypeZeroFactor = 0.82f;
    constexpr double kBandGain = 1.0;
    constexpr double kMasterGain = 1.0;
    using hostfx::kProcessorScale;
    const double kDefaultPatchGain = kEnvelopeListenScale * kUnitMixGain * kTypeZeroFactor * kBandGain * kMasterGain * kProcessorScale;

    // Amplitude gain of a sine at f through the plug-in, measured over whole periods after the
    // glides and ramps have settled.
    double sineGain (juce::AudioPluginInstance& p, double f, int channel = 0)
    {
        return hostfx::sineGain (p, f, kRate, 0.5f, channel);
    }

    double bandMagnitude (int band, double f) { return hostfx::defaultBandMagnitude (band, f, kRate); }

}

class EngineHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (EngineHost);

TEST_P (EngineHost, DefaultPatchScalesASineByTheUnitMixLaw)
{
    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);
    EXPECT_NEAR (kDefaultPatchGain, 0.98933 * 0.9, 1.0e-4);
    EXPECT_NEAR (sineGain (*p, 1000.0, 0), kDefaultPatchGain, 1.0e-4);
    EXPECT_NEAR (sineGain (*p, 1000.0, 1), kDefaultPatchGain, 1.0e-4);
}

TEST_P (EngineHost, BandsSumToAFlatResponse)
{
    for (float split : { 0.5f, 0.15f, 0.9f })
    {
        auto p = host::load (GetParam(), kRate, 512);
        ASSERT_NE (p, nullptr);
        hostfx::setParam (*p, "xover_lowmid", split);
        hostfx::setParam (*p, "xover_midhigh", 1.0f - split);
        hostfx::processSilence (*p, 0.5);

        const auto ir = hostfx::run (*p, signals::impulse (16384));
        for (double f = 20.0; f < 20000.0; f *= 1.1)
            EXPECT_NEAR (measure::decibels (measure::magnitudeAt (ir, 0, f, kRate)), measure::decibels (kDefaultPatchGain), 0.01)
                << "split " << split << " at " << f << " Hz";
    }
}

TEST_P (EngineHost, SoloPassesItsBandAndRemovesTheOthers)
{
    struct Case
    {
        int band;
        double pass;
        double rejects[2];
    };
    const Case cases[] = {
        { 0, 60.0, { 10000.0, 16000.0 } },
        { 1, 1000.0, { 20.0, 20000.0 } },
        { 2, 15000.0, { 100.0, 200.0 } },
    };

    for (const auto& c : cases)
    {
        auto p = host::load (GetParam(), kRate, 512);
        ASSERT_NE (p, nullptr);
        hostfx::setBandControl (*p, c.band, "solo", 1.0f);

        EXPECT_NEAR (measure::decibels (sineGain (*p, c.pass)), measure::decibels (kDefaultPatchGain * bandMagnitude (c.band, c.pass)), 0.05)
            << "band " << c.band << " at " << c.pass << " Hz";
        for (double f : c.rejects)
            EXPECT_LT (measure::decibels (sineGain (*p, f)), -40.0) << "band " << c.band << " at " << f << " Hz";
    }
}

TEST_P (EngineHost, MasterGainAndPan)
{
    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);
    hostfx::setMaster (*p, "out", 0.75f); // +8 dB
    hostfx::setMaster (*p, "pan", 0.25f); // left 1, right 0.5
    const double plus8dB = std::pow (10.0, 8.0 / 20.0);
    EXPECT_NEAR (sineGain (*p, 1000.0, 0), kDefaultPatchGain * plus8dB, 2.0e-4);
    EXPECT_NEAR (sineGain (*p, 1000.0, 1), kDefaultPatchGain * plus8dB * 0.5, 2.0e-4);

    hostfx::setMaster (*p, "out", 0.5f);
    hostfx::setMaster (*p, "in", 0.25f); // -8 dB
    hostfx::setMaster (*p, "pan", 0.9f); // left 0.2, right 1
    EXPECT_NEAR (sineGain (*p, 1000.0, 0), kDefaultPatchGain / plus8dB * 0.2, 2.0e-4);
    EXPECT_NEAR (sineGain (*p, 1000.0, 1), kDefaultPatchGain / plus8dB, 2.0e-4);
}

TEST_P (EngineHost, AllBandsMutedGiveExactSilence)
{
    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);
    for (int band = 0; band < 3; ++band)
        hostfx::setBandControl (*p, band, "mute", 1.0f);

    const auto out = hostfx::run (*p, hostfx::sine (440.0, 0.2, kRate, 0.9f));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 1024; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.0f) << "ch " << ch << " sample " << i;
}

TEST_P (EngineHost, EffectTypeChangeEndsWithTheUnitSoundingAgain)
{
    auto p = host::load (GetParam(), kRate, 512);
    ASSERT_NE (p, nullptr);

    // Type 0 again after a round trip through another type: the default gain returns.
    hostfx::selectEffectType (*p, 1, 7);
    hostfx::selectEffectType (*p, 1, 0);
    EXPECT_NEAR (sineGain (*p, 1000.0), kDefaultPatchGain, 1.0e-4);
}

TEST_P (EngineHost, EffectTypeChangeSilencesTheBandUntilItsNewNodeIsReady)
{
    constexpr int n = 512;
    auto p = host::load (GetParam(), kRate, n);
    ASSERT_NE (p, nullptr);
    hostfx::setBandControl (*p, 1, "solo", 1.0f);
    hostfx::processSilence (*p, 0.5);

    // A 1 kHz tone in blocks, through the change, until the soloed band has fallen silent and
    // sounds again (its node is made ready on the plug-in's message thread, in wall time), then
    // on through the fade-in.
    hostfx::setParam (*p, hostfx::unitId (1, "fxtype"), 22.0f);
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, n);
    auto nextBlock = [&] {
        const int start = (int) out.size();
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (start + i) / kRate));
        host::process (*p, block);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
    };

    const int fadeSamples = (int) std::floor (kRate * (double) 0.13f);
    int silentFrom = -1; // start of the exact silence the fade-out ends in
    while (silentFrom < 0 && (int) out.size() < 3 * fadeSamples)
    {
        nextBlock();
        if (out.back() == 0.0f)
        {
            silentFrom = (int) out.size();
            while (silentFrom > 0 && out[(size_t) silentFrom - 1] == 0.0f)
                --silentFrom;
        }
    }
    ASSERT_GE (silentFrom, 0) << "the band did not fall silent";

    int back = -1; // first sample of the returning sound
    ASSERT_TRUE (host::pumpUntil ([&] {
        nextBlock();
        for (int i = (int) out.size() - n; i < (int) out.size() && back < 0; ++i)
            if (out[(size_t) i] != 0.0f)
                back = i;
        return back >= 0;
    })) << "the band did not sound again";
    while ((int) out.size() < back + fadeSamples + 3 * n)
        nextBlock();

    auto rmsOf = [&] (int start, int length) { return measure::rms (out, start, start + length); };

    // Fade-out over 0.13 s (one more ramp step per block) to exact silence, which lasts at least
    // to the end of the block in which the node was handed over for the rebuild.
    EXPECT_GT (rmsOf (0, n), 0.1);
    EXPECT_GE (silentFrom, fadeSamples);
    EXPECT_LE (silentFrom, fadeSamples + n);
    EXPECT_GE (back, (silentFrom / n + 1) * n);

    // The band comes back with a fade-in of the same length, not with a jump.
    const double full = rmsOf (back + fadeSamples + n, 2 * n);
    EXPECT_GT (full, 0.05);
    EXPECT_LT (rmsOf (back, 441), 0.2 * full);
}
