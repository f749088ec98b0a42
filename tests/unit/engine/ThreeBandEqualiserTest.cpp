#include <gtest/gtest.h>

#include "engine/ThreeBandEqualiser.h"
#include "TestHelpers.h"
#include <cmath>

using namespace mbfx::engine;

namespace
{
    struct EqRig
    {
        ThreeBandEqualiserParams params;
        ThreeBandEqualiser eq { &params };
        double sampleRate;

        explicit EqRig (double sr = 44100.0) : sampleRate (sr) {}

        void prepare (int maxBlock = 512) { eq.prepare ({ sampleRate, (juce::uint32) maxBlock, 2 }); }

        void flat()
        {
            params.lowGain = params.midGain = params.highGain = 0.5f;
            params.lowFrequency = params.midFrequency = params.highFrequency = 0.5f;
        }

        void run (juce::AudioBuffer<float>& buffer, int blockSize = 512)
        {
            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
                auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) n);
                eq.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }
    };

    // 0.05 s as a single-precision constant at 44.1 kHz.
    constexpr int fadeSteps44k = 2205;
}

TEST (ThreeBandEQ, OnAtZeroDecibelsPassesTheSignalAfterTheFadeIn)
{
    EqRig rig;
    rig.flat();
    rig.params.on = true;
    rig.prepare();

    // Gain positions start at 1 and glide to 0.5 over 17 blocks.
    juce::AudioBuffer<float> glide (2, 512 * 17);
    glide.clear();
    rig.run (glide);
    EXPECT_FALSE (rig.eq.isBandBypassed());

    const auto input = signals::sine (4096, 1234.0, 44100.0, 0.5f, 2);
    auto buffer = input;
    rig.run (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 1.0e-6f) << ch << " " << i;
}

TEST (ThreeBandEQ, FadeInIsUnfilteredAndRamped)
{
    EqRig rig;
    rig.flat();
    rig.params.lowGain = 1.0f;
    rig.params.on = false;
    rig.prepare();
    juce::AudioBuffer<float> settle (2, 512 * 20);
    settle.clear();
    rig.run (settle);

    // Switching on: the signal fades in over 2205 samples, filters bypassed until the fade ends.
    rig.params.on = true;
    juce::AudioBuffer<float> ones (2, 1024);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 1024);
    auto buffer = ones;
    rig.run (buffer);
    EXPECT_NEAR (buffer.getSample (0, 0), 1.0f / fadeSteps44k, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (0, 1023), 1024.0f / fadeSteps44k, 1.0e-5f);
    EXPECT_TRUE (rig.eq.isBandBypassed());

    // A switch back while fading re-targets the fade; the bypass flags wait for its end.
    rig.params.on = false;
    buffer = ones;
    rig.run (buffer);
    EXPECT_TRUE (rig.eq.isBandBypassed());
    EXPECT_LT (buffer.getSample (0, 1023), buffer.getSample (0, 0));
}

TEST (ThreeBandEQ, LowShelfOfSixteenDecibelsAtTwentyHertz)
{
    EqRig rig;
    rig.flat();
    rig.params.lowGain = 1.0f;
    rig.params.lowFrequency = 0.0f;
    rig.params.on = true;
    rig.prepare();

    // Past the fade-in and the control glide, DC gets the shelf's full +16 dB and 1 kHz none.
    juce::AudioBuffer<float> dc (2, 44100);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 0.01f, 44100);
    rig.run (dc);
    // Single-precision coefficients of a 20 Hz shelf at 44.1 kHz carry about 1 % of error at DC.
    EXPECT_NEAR (dc.getSample (0, 44099) / 0.01f, std::pow (10.0f, 0.8f), std::pow (10.0f, 0.8f) * 0.015f);

    auto sine = signals::sine (44100, 1000.0, 44100.0, 0.1f, 2);
    rig.run (sine);
    EXPECT_NEAR (sine.getMagnitude (0, 22050, 22050), 0.1f, 0.002f);
}

TEST (ThreeBandEQ, MidPeakBoostsItsCentre)
{
    // Mid frequency 0.5 of 160..10000 Hz: centre sqrt (160 x 10000) = 1264.9 Hz, +16 dB. These
    // are the controls' starting positions, so no glide runs: the first block sets the filter.
    EqRig rig;
    rig.flat();
    rig.params.midGain = 1.0f;
    rig.params.on = true;
    rig.prepare();
    juce::AudioBuffer<float> settle (2, 4096);
    settle.clear();
    rig.run (settle);

    auto centre = signals::sine (44100, std::sqrt (160.0 * 10000.0), 44100.0, 0.05f, 2);
    rig.run (centre);
    EXPECT_NEAR (centre.getMagnitude (0, 22050, 22050), 0.05f * std::pow (10.0f, 0.8f), 0.005f);
}

TEST (ThreeBandEQ, HighBandTopFollowsTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        float top;
    };
    for (const auto c : { Case { 44100.0, 20000.0f }, Case { 32000.0, 15968.0f }, Case { 96000.0, 20000.0f } })
    {
        EqRig rig (c.sampleRate);
        rig.prepare();
        EXPECT_NEAR (rig.eq.getHighMaximumHz(), c.top, 0.01f) << c.sampleRate;
    }
}

TEST (ThreeBandEQ, FreshAndOffFadesOutThenPassesUnchanged)
{
    // The all-zero block: gains glide from +16 to -16 dB, switched off. The output fades to
    // nothing over 2205 samples with the filters active (at most about +10 dB where it ends),
    // then passes the signal at full level.
    EqRig rig;
    rig.prepare();
    const auto input = signals::sine (8192, 700.0, 44100.0, 0.5f, 2);
    auto buffer = input;
    rig.run (buffer);

    EXPECT_LT (buffer.getMagnitude (0, 2150, 55), 0.5f * 3.0f * 55.0f / fadeSteps44k);
    EXPECT_TRUE (rig.eq.isBandBypassed());
    for (int i = 2560; i < 8192; ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i)) << i;
}

TEST (ThreeBandEQ, FiltersStayStableUpToLowSampleRates)
{
    // Every band at its top frequency and +16 dB: at 22.05 and 16 kHz the mid and high
    // centres would reach Nyquist; they are held just below it.
    for (const double sr : { 16000.0, 22050.0, 44100.0 })
    {
        EqRig rig (sr);
        rig.params.lowGain = rig.params.midGain = rig.params.highGain = 1.0f;
        rig.params.lowFrequency = rig.params.midFrequency = rig.params.highFrequency = 1.0f;
        rig.params.on = true;
        rig.prepare();

        juce::AudioBuffer<float> noise (2, (int) (sr * 0.25));
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        rig.run (noise);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (noise.getSample (ch, i)) && std::abs (noise.getSample (ch, i)) < 1000.0f)
                    << sr << " " << ch << " " << i << " " << noise.getSample (ch, i);
    }
}
