#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>


using namespace mbfx::nodes;

namespace
{
    constexpr auto phaserType = EffectType::phaser;
    using Complex = std::complex<double>;
    using measure::pi;

    struct PhaserSettings
    {
        float rate = 0.5f, depth = 0.5f, feedback = 0.0f, cutoff = 1.0f;
        bool width = false, highpassMode = false;
    };

    std::unique_ptr<nodetest::NodeRunner> makePhaser (const PhaserSettings& s, double fs, int maxBlockSize)
    {
        auto runner = std::make_unique<nodetest::NodeRunner> (createEffectNode (phaserType), fs, maxBlockSize);
        runner->setKnobs ({ s.rate, s.depth, s.feedback, s.cutoff });
        runner->setButtons ({ 0.0f, s.width ? 1.0f : 0.0f, 0.0f, s.highpassMode ? 1.0f : 0.0f });
        return runner;
    }

    double positionToHz (double p, double lo, double hi)
    {
        p = std::clamp (p, 0.00001, 0.999999);
        return std::exp (std::log (lo) + (std::log (hi) - std::log (lo)) * p);
    }

    // The small-signal response of the phaser with a static sweep (Depth 0: every stage at the
    // lowest corner, w = 400 / (fs / 2), a = (1 - w) / (1 + w), no tangent pre-warp): six
    // allpass stages H = (z^-1 - a) / (1 - a z^-1) in a loop whose feedback, one sample late,
    // is tanhApprox (slope 0.957499 at 0) times g, high-passed and low-passed by one-pole TPT
    // filters, LP = G (1 + z^-1) / (1 - (1 - 2G) z^-1), HP = 1 - LP.
    struct PhaserModel
    {
        double fs, g, highpassHz, lowpassHz;

        double wMin() const { return (double) (400.0f / ((float) fs * 0.5f)); }

        Complex wet (double hz) const
        {
            const Complex zi = std::polar (1.0, -2.0 * pi * hz / fs);
            const double w = wMin();
            const double a = (1.0 - w) / (1.0 + w);
            const Complex stage = (zi - a) / (1.0 - a * zi);
            const Complex chain = std::pow (stage, 6);

            auto lowpass = [&] (double fc) {
                const double t = std::tan (pi * measure::heldCutoff (fc, fs) / fs);
                const double G = t / (1.0 + t);
                return G * (1.0 + zi) / (1.0 - (1.0 - 2.0 * G) * zi);
            };

            const Complex loop = 0.957499 * g * (1.0 - lowpass (highpassHz)) * lowpass (lowpassHz);
            return chain / (1.0 - zi * loop * chain);
        }

        // Dry plus wet in equal parts, as the unit mixes them; its minima are the notches.
        double mixed (double hz) const { return std::abs (1.0 + wet (hz)); }
    };

    // Frequencies of the local minima of f over lo..hi, each refined to 0.01 Hz.
    template<typename F>
    std::vector<double> minimaOf (F f, double lo, double hi)
    {
        std::vector<double> result;
        const double step = 1.0;
        for (double x = lo + step; x < hi - step; x += step)
        {
            if (f (x) < f (x - step) && f (x) <= f (x + step))
            {
                double a = x - step, b = x + step;
                while (b - a > 0.01)
                {
                    const double m1 = a + (b - a) / 3.0, m2 = b - (b - a) / 3.0;
                    if (f (m1) < f (m2))
                        b = m2;
                    else
                        a = m1;
                }
                result.push_back (0.5 * (a + b));
            }
        }
        return result;
    }

    // Response of a measured impulse response at one frequency.
    Complex responseAt (const std::vector<double>& h, double hz, double fs)
    {
        const Complex rotation = std::polar (1.0, -2.0 * pi * hz / fs);
        Complex z = 1.0, sum = 0.0;
        for (double v : h)
        {
            sum += v * z;
            z *= rotation;
        }
        return sum;
    }
}

// With Depth 0 the sweep stands still at the lowest corner, and the node is a linear filter
// for small signals: its response, and the notches it makes against the dry signal, follow
// the allpass chain and the feedback path with the cutoffs of the Cutoff knob and the LP/HP
// toggle.
TEST (FxNodePhaser, NotchesOfTheStaticSweep)
{
    struct Case
    {
        double fs;
        float feedbackKnob, cutoffKnob;
        bool highpassMode, feedbackLaneAtBottom;
        double g; // 0.3 + 0.697 sqrt (f)
    };
    const Case cases[] = {
        { 44100.0, 0.0f, 1.0f, false, false, 0.3 },
        { 44100.0, 0.0f, 1.0f, false, true, 0.3 + 0.697 * std::sqrt (0.001) }, // lane 3 clamps f at 0.001
        { 48000.0, 0.5f, 1.0f, true, false, 0.3 + 0.697 * std::sqrt (0.5) },
        { 96000.0, 1.0f, 0.0f, false, false, 0.997 },
        { 44100.0, 1.0f, 0.5f, false, false, 0.997 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, FBK " << c.feedbackKnob << ", cutoff " << c.cutoffKnob
                                         << (c.highpassMode ? " HP" : " LP") << (c.feedbackLaneAtBottom ? ", lane 3 at -1" : ""));

        const double lpMax = std::max (300.0, std::min (13000.0, c.fs / 2.0));
        PhaserModel model { c.fs, c.g,
                            c.highpassMode ? positionToHz (c.cutoffKnob, 250.0, 1000.0) : positionToHz (0.0, 250.0, 1000.0),
                            c.highpassMode ? positionToHz (1.0, 300.0, lpMax) : positionToHz (c.cutoffKnob, 300.0, lpMax) };

        auto runner = makePhaser ({ 0.5f, 0.0f, c.feedbackKnob, c.cutoffKnob, false, c.highpassMode }, c.fs, 64);
        if (c.feedbackLaneAtBottom)
            runner->setLaneConstant (2, -1.0f);

        // Let the depth glide to 0, then a small impulse. Its size keeps two effects well below
        // the tolerance near the feedback's resonance: the saturator's slope grows with |v|
        // (by about 0.63 |v|) for larger signals, and states of 1e-8 or less are flushed for
        // smaller ones.
        const float amplitude = 0.01f;
        auto quiet = nodetest::silence ((int) (0.05 * c.fs));
        runner->process (quiet, 64);
        auto buffer = nodetest::impulse (32768, 0, amplitude);
        runner->process (buffer, 64);

        std::vector<double> h ((size_t) buffer.getNumSamples());
        for (size_t i = 0; i < h.size(); ++i)
            h[i] = buffer.getSample (0, (int) i) / amplitude;

        // The response matches the model across the band.
        double worst = 0.0;
        for (double hz = 30.0; hz < 0.45 * c.fs; hz *= 1.07)
            worst = std::max (worst, std::abs (responseAt (h, hz, c.fs) - model.wet (hz)));
        EXPECT_LT (worst, 0.01);

        // The notches of the dry + wet mix sit where the model puts them.
        // (Only the deep ones: the feedback also leaves shallow ripples in the response.)
        auto expected = minimaOf ([&] (double hz) { return model.mixed (hz); }, 20.0, 0.45 * c.fs);
        expected.erase (std::remove_if (expected.begin(), expected.end(),
                                        [&] (double hz) { return model.mixed (hz) > 0.3; }),
                        expected.end());
        ASSERT_GE (expected.size(), 2u);
        for (double notch : expected)
        {
            const auto measured = minimaOf ([&] (double hz) { return std::abs (1.0 + responseAt (h, hz, c.fs)); },
                                            notch * 0.9, notch * 1.1);
            ASSERT_EQ (measured.size(), 1u) << "around " << notch << " Hz";
            EXPECT_NEAR (measured[0], notch, 0.005 * notch);
        }

        // Without feedback the three notches of six stages lie where each stage turns the phase
        // by 30, 90 and 150 degrees: tan (pi f / fs) = w tan (15, 45, 75 degrees), about 68,
        // 255 and 950 Hz at every sample rate. The least feedback moves them only a little.
        if (c.g < 0.35)
        {
            const double w = model.wMin();
            ASSERT_EQ (expected.size(), 3u);
            const double degrees[] = { 15.0, 45.0, 75.0 };
            for (size_t k = 0; k < 3; ++k)
            {
                const double plain = c.fs / pi * std::atan (w * std::tan (degrees[k] * pi / 180.0));
                EXPECT_NEAR (expected[k], plain, 0.05 * plain) << degrees[k] << " degrees";
            }
        }
    }
}

namespace
{
    // Phase of the probe sine in the output, per 32-sample segment, unwrapped. The probe makes
    // whole cycles in a segment, so each segment's estimate is free of leakage.
    std::vector<double> phaseTrack (const juce::AudioBuffer<float>& out, int channel, double hz, double fs, int from)
    {
        std::vector<double> track;
        double previous = 0.0;
        for (int start = from; start + 32 <= out.getNumSamples(); start += 32)
        {
            Complex sum = 0.0;
            for (int i = start; i < start + 32; ++i)
                sum += (double) out.getSample (channel, i) * std::polar (1.0, -2.0 * pi * hz * i / fs);
            double phase = std::arg (sum);
            if (! track.empty())
                phase = previous + std::remainder (phase - previous, 2.0 * pi);
            track.push_back (phase);
            previous = phase;
        }
        return track;
    }

    // Centres (in segments) of the track's humps above the middle of its range: the midpoint
    // of each rising crossing and the falling crossing after it, both interpolated.
    std::vector<double> humpCentres (const std::vector<double>& track)
    {
        const auto [lo, hi] = std::minmax_element (track.begin(), track.end());
        const double level = 0.5 * (*lo + *hi);

        std::vector<double> centres;
        double rising = -1.0;
        for (size_t i = 1; i < track.size(); ++i)
        {
            const double a = track[i - 1] - level, b = track[i] - level;
            const double crossing = (double) (i - 1) + a / (a - b);
            if (a < 0.0 && b >= 0.0)
                rising = crossing;
            else if (a >= 0.0 && b < 0.0 && rising >= 0.0)
            {
                centres.push_back (0.5 * (rising + crossing));
                rising = -1.0;
            }
        }
        return centres;
    }
}

// The corner sweeps at 0.05 x 200^Rate Hz: the probe's phase in the output is highest (the
// corner at its top, phase 0.5 of the curve) once per period. The right channel's sweep leads
// by 0.45 of a cycle with Width on and runs with the left one when off.
TEST (FxNodePhaser, SweepPeriodFollowsTheRateAndWidthOffsetsTheRightChannel)
{
    struct Case
    {
        float rate;
        bool width;
        double expectedHz;
    };
    const Case cases[] = {
        { 0.5f, false, 0.707 },
        { 0.75f, true, 0.05 * std::pow (200.0, 0.75) },
        { 1.0f, true, 10.0 },
    };

    const double fs = 44100.0;
    const double probeHz = fs / 32.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << (c.width ? " width on" : " width off"));
        EXPECT_NEAR (0.05 * std::pow (200.0, (double) c.rate), c.expectedHz, 0.001 * c.expectedHz);

        const double period = fs / c.expectedHz;
        const int settle = (int) (0.05 * fs);
        auto runner = makePhaser ({ c.rate, 1.0f, 0.0f, 1.0f, c.width }, fs, 64);
        auto buffer = nodetest::sine (settle + (int) (2.6 * period), probeHz, fs, 0.5f);
        runner->process (buffer, 64);

        const auto left = humpCentres (phaseTrack (buffer, 0, probeHz, fs, settle));
        const auto right = humpCentres (phaseTrack (buffer, 1, probeHz, fs, settle));
        ASSERT_GE (left.size(), 2u);
        ASSERT_GE (right.size(), 2u);

        // Within 0.2 % of a period, and at least one segment of 32 samples.
        const double tolerance = std::max (32.0, 0.002 * period);
        EXPECT_NEAR (32.0 * (left[1] - left[0]), period, tolerance);
        EXPECT_NEAR (32.0 * (right[1] - right[0]), period, tolerance);

        const double lead = c.width ? 0.45 : 0.0;
        double offset = std::fmod (32.0 * (left[0] - right[0]) / period + 2.0, 1.0);
        if (offset > 0.75)
            offset -= 1.0;
        EXPECT_NEAR (offset, lead, tolerance / period);
    }
}

// Coefficients are recomputed every 32 samples of one countdown that runs through channel 0's
// samples of the block and then through channel 1's. With blocks of 64 both channels update
// at the same positions (identical inputs give identical outputs with Width off); with blocks
// of 48 channel 1 updates 16 samples later than channel 0.
TEST (FxNodePhaser, SharedCoefficientCountdownRunsChannelByChannel)
{
    const double fs = 44100.0;

    for (int blockSize : { 64, 48 })
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize);
        auto runner = makePhaser ({ 1.0f, 1.0f, 0.5f, 1.0f, false }, fs, blockSize);
        // Whole blocks only: a shorter last block would shift the countdown on its own.
        auto buffer = nodetest::whiteNoise (blockSize * 150, 0.5f, 3, 1);
        buffer.setSize (2, buffer.getNumSamples(), true);
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        runner->process (buffer, blockSize);

        double difference = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            difference = std::max (difference, (double) std::abs (buffer.getSample (0, i) - buffer.getSample (1, i)));

        if (blockSize % 32 == 0)
            EXPECT_EQ (difference, 0.0);
        else
            EXPECT_GT (difference, 1.0e-4);
    }
}
