#include "HostFx.h"

#include <cmath>
#include <vector>

// Chorus, flanger, phaser and tremolo/pan through the built plug-in: each selected on the mid
// band's unit, that band soloed, its defining behaviour measured end to end.
namespace
{
    constexpr int kBand = 1;
    constexpr int kChorus = 10, kFlanger = 11, kPhaser = 12, kTrePan = 13;

    // Loads the plug-in, selects the type on the mid band's unit, sets the knobs and toggles,
    // solos the band and lets every glide settle. mix 1 passes the wet signal alone.
    std::unique_ptr<juce::AudioPluginInstance> loadWith (host::Kind kind, double sampleRate, int type,
                                                         std::array<float, 4> knobs, std::array<bool, 4> buttons,
                                                         float mix, double settleSeconds = 0.5)
    {
        auto p = host::load (kind, sampleRate, 512);
        if (p == nullptr)
            return p;

        hostfx::selectEffectType (*p, kBand, type);
        for (int k = 0; k < 4; ++k)
        {
            hostfx::setKnob (*p, kBand, k + 1, knobs[(size_t) k]);
            hostfx::setButton (*p, kBand, k + 1, buttons[(size_t) k]);
        }
        hostfx::setMix (*p, kBand, mix);
        hostfx::setBandControl (*p, kBand, "solo", 1.0f);
        hostfx::processSilence (*p, settleSeconds);
        return p;
    }

    using measure::firstNonZero;

    // A play head at 120 bpm that plays from a given position, moved on by the test.
    struct PlayingHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            info.setPpqPosition (ppq);
            info.setTimeInSamples (samples);
            info.setTimeInSeconds ((double) samples / sampleRate);
            return info;
        }

        double ppq = 0.0;
        juce::int64 samples = 0;
        double sampleRate = 44100.0;
    };
}

class ModulationEffectsHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (ModulationEffectsHost);

// Chorus: an impulse comes out no sooner than 7 ms and no later than 18.25 ms.
TEST_P (ModulationEffectsHost, ChorusEchoLiesBetweenSevenAndEighteenMilliseconds)
{
    const double fs = 44100.0;
    auto p = loadWith (GetParam(), fs, kChorus, { 1.0f, 1.0f, 0.0f, 1.0f }, { false, false, false, false }, 1.0f);
    ASSERT_NE (p, nullptr);

    const auto out = hostfx::run (*p, signals::impulse (2048));
    const int shortest = (int) std::floor (0.007f * (float) fs);
    const int longest = (int) std::ceil (0.01825 * fs) + 2;

    for (int ch = 0; ch < 2; ++ch)
    {
        const int first = firstNonZero (out, ch);
        EXPECT_GE (first, shortest) << "channel " << ch;
        EXPECT_LE (first, longest) << "channel " << ch;
    }
    EXPECT_GT (measure::rms (out, 0, shortest, longest), 0.001);
}

// Flanger: Depth 0 and Delay 0 sweep the delay between 162 and 180 samples, at any sample rate.
TEST_P (ModulationEffectsHost, FlangerDelayInSamplesDoesNotDependOnTheSampleRate)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << fs << " Hz");

        // The depth glides once per block over floor (0.005 fs) blocks: 480 blocks of 512
        // samples, 2.6 s, at 96 kHz.
        const double glideSeconds = std::floor (0.005 * fs) * 512.0 / fs;
        auto p = loadWith (GetParam(), fs, kFlanger, { 0.5f, 0.0f, 0.0f, 0.0f }, { false, false, false, false }, 1.0f,
                           glideSeconds + 0.2);
        ASSERT_NE (p, nullptr);

        const auto out = hostfx::run (*p, signals::impulse (1024));
        for (int ch = 0; ch < 2; ++ch)
        {
            const int first = firstNonZero (out, ch);
            EXPECT_GE (first, 161) << "channel " << ch;
            EXPECT_LE (first, 181) << "channel " << ch;
        }
    }
}

// Phaser: with Depth 0 the six stages stand at the lowest corner; mixed half and half with the
// dry signal, the response has its third notch at 939.5 Hz (44.1 kHz, FBK 0, Cutoff 1).
TEST_P (ModulationEffectsHost, PhaserNotchOfTheStaticSweep)
{
    const double fs = 44100.0;
    auto p = loadWith (GetParam(), fs, kPhaser, { 0.5f, 0.0f, 0.0f, 1.0f }, { false, false, false, false }, 0.5f);
    ASSERT_NE (p, nullptr);

    // A small impulse keeps the feedback saturator linear.
    auto in = signals::impulse (32768);
    in.applyGain (0.01f);
    const auto ir = hostfx::run (*p, in);

    double bestHz = 0.0, best = 1.0e30;
    for (double f = 800.0; f <= 1100.0; f += 0.5)
    {
        const double m = measure::magnitudeAt (ir, 0, f, fs);
        if (m < best)
        {
            best = m;
            bestHz = f;
        }
    }

    EXPECT_NEAR (bestHz, 939.5, 0.01 * 939.5);
    EXPECT_LT (best, 0.5 * measure::magnitudeAt (ir, 0, 700.0, fs));
    EXPECT_LT (best, 0.5 * measure::magnitudeAt (ir, 0, 1300.0, fs));
}

// Tremolo/pan synced to a host that plays at 120 bpm from the middle of a beat: the "1/4"
// curve locks to the host's position, so its gain minima fall on the beats.
TEST_P (ModulationEffectsHost, TremoloSyncedToThePlayingHostDipsOnTheBeat)
{
    const double fs = 44100.0;
    const int block = 512;
    auto p = loadWith (GetParam(), fs, kTrePan, { 0.53f, 0.0f, 0.0f, 1.0f }, { true, false, false, false }, 1.0f);
    ASSERT_NE (p, nullptr);

    PlayingHead head;
    head.sampleRate = fs;
    const double startBeats = 8.45;
    p->setPlayHead (&head);

    // A carrier at fs / 32: samples 8 apart are a quarter cycle apart.
    const int total = (int) (3.0 * fs) / block * block;
    juce::AudioBuffer<float> carrier (2, total);
    for (int i = 0; i < total; ++i)
    {
        const float s = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 32.0);
        carrier.setSample (0, i, s);
        carrier.setSample (1, i, s);
    }

    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> chunk (2, block);
    for (int start = 0; start < total; start += block)
    {
        head.samples = start;
        head.ppq = startBeats + 2.0 * start / fs;
        for (int ch = 0; ch < 2; ++ch)
            chunk.copyFrom (ch, 0, carrier, ch, start, block);
        host::process (*p, chunk);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, chunk, ch, 0, block);
    }
    p->setPlayHead (nullptr);

    // Envelope per sample; dips below 5 % of the peak in the last second, their centroids in
    // beats.
    std::vector<double> envelope ((size_t) total, 0.0);
    double peak = 0.0;
    for (int n = 8; n < total; ++n)
    {
        const double a = out.getSample (0, n), b = out.getSample (0, n - 8);
        envelope[(size_t) (n - 4)] = std::sqrt (a * a + b * b);
        peak = std::max (peak, envelope[(size_t) (n - 4)]);
    }
    ASSERT_GT (peak, 0.01);

    std::vector<double> dips;
    const int from = total - (int) fs;
    bool inDip = envelope[(size_t) from] < 0.1 * peak, skip = inDip;
    double weights = 0.0, weighted = 0.0;
    for (int n = from; n < total - 8; ++n)
    {
        const double g = envelope[(size_t) n] / peak;
        if (! inDip && g < 0.05)
        {
            inDip = true;
            weights = weighted = 0.0;
        }
        else if (inDip && g > 0.1)
        {
            if (! skip && weights > 0.0)
                dips.push_back (weighted / weights);
            inDip = skip = false;
        }
        if (inDip && g < 0.05)
        {
            weights += 0.05 - g;
            weighted += (0.05 - g) * (startBeats + 2.0 * n / fs);
        }
    }

    ASSERT_GE (dips.size(), 1u);
    for (double beat : dips)
        EXPECT_LT (std::abs (beat - std::round (beat)), 0.005) << "dip at beat " << beat;
}
