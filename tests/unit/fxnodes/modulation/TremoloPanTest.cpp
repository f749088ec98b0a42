#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "NodeTestHarness.h"
#include "core/TransportState.h"

using namespace mbfx::nodes;
using namespace mbfx::dsp;

namespace
{
    constexpr auto trePanType = EffectType::tremoloPan;
    using measure::pi;

    struct TrePanSettings
    {
        float rate = 0.5f, width = 0.0f, hp = 0.0f, lp = 1.0f;
        bool sync = false, tri = false;
    };

    std::unique_ptr<nodetest::NodeRunner> makeTrePan (const TrePanSettings& s, double fs, int maxBlockSize,
                                                      float tempo = 120.0f, const mbfx::core::TransportState* transport = nullptr)
    {
        auto runner = std::make_unique<nodetest::NodeRunner> (createEffectNode (trePanType), fs, maxBlockSize, tempo, transport);
        runner->setKnobs ({ s.rate, s.width, s.hp, s.lp });
        runner->setButtons ({ s.sync ? 1.0f : 0.0f, s.tri ? 1.0f : 0.0f, 0.0f, 0.0f });
        return runner;
    }

    // The carrier: fs / 32, so that samples 8 apart are a quarter cycle apart and the envelope
    // is sqrt (y(n)^2 + y(n - 8)^2) whatever the carrier's phase.
    juce::AudioBuffer<float> carrier (int numSamples, double fs)
    {
        return nodetest::sine (numSamples, fs / 32.0, fs, 0.5f);
    }

    // Gain per sample (envelope over the carrier's amplitude), taken for sample n - 4, the
    // middle of the two samples it comes from.
    std::vector<double> gainTrack (const juce::AudioBuffer<float>& out, int channel)
    {
        std::vector<double> gain ((size_t) out.getNumSamples(), 0.0);
        for (int n = 8; n < out.getNumSamples(); ++n)
        {
            const double a = out.getSample (channel, n), b = out.getSample (channel, n - 8);
            gain[(size_t) (n - 4)] = std::sqrt (a * a + b * b) / 0.5;
        }
        return gain;
    }

    // The gain curves, read from a table of 128 points like the node's: the raised cosine, and
    // the squared triangle limited to 0.000001..0.999999 and 10 % louder.
    // Overall gain at the carrier: 0.25 in, 4.18 out, and the output filters (HP at 25 Hz and
    // LP just below min(18 kHz, fs / 2) at their end positions) as one-pole responses.
    double carrierGain (double fs)
    {
        const double t = std::tan (pi / 32.0);
        const double hp = t / std::tan (pi * 25.0005 / fs);
        const double lp = t / std::tan (pi * std::min (18000.0, fs / 2.0) * 0.99999 / fs);
        return 0.25 * 4.18 * hp / std::sqrt (1.0 + hp * hp) / std::sqrt (1.0 + lp * lp);
    }

    struct GainModel
    {
        double fs, rateHz, stereoOffset;
        bool tri;

        double at (double phase0, int n, int channel) const
        {
            double phase = phase0 + rateHz * n / fs;
            if (channel == 1)
                phase += stereoOffset;
            phase -= std::floor (phase);
            return carrierGain (fs) * (tri ? 1.1 * measure::tabulated (measure::clampedSquaredTriangle, 128, phase) : measure::tabulated (measure::raisedCosine, 128, phase));
        }
    };

    double worstError (const std::vector<double>& gain, int from, const std::function<double (int)>& model)
    {
        double worst = 0.0;
        for (int n = from; n < (int) gain.size() - 8; ++n)
            worst = std::max (worst, std::abs (gain[(size_t) n] - model (n)));
        return worst;
    }

    double fitPhase (const std::vector<double>& gain, int from, const GainModel& model)
    {
        double best = 0.0, bestError = 1.0e30;
        for (int k = 0; k < 1000; ++k)
        {
            double error = 0.0;
            for (int n = from; n < (int) gain.size() - 8; n += 29)
                error += std::abs (gain[(size_t) n] - model.at (k / 1000.0, n, 0));
            if (error < bestError)
            {
                bestError = error;
                best = k / 1000.0;
            }
        }

        // Refine around the best grid point.
        const double centre = best;
        for (int k = -50; k <= 50; ++k)
        {
            const double p = centre + k / 50000.0;
            double error = 0.0;
            for (int n = from; n < (int) gain.size() - 8; n += 7)
                error += std::abs (gain[(size_t) n] - model.at (p, n, 0));
            if (error < bestError)
            {
                bestError = error;
                best = p;
            }
        }
        return best;
    }
}

// Each channel is multiplied by the gain curve at the free rate 0.01 x 2000^Rate Hz: Sin peaks
// at 1 and falls to 0, Tri peaks at 0.999999 x 1.1; then 0.25 x 4.18 of headroom. Width moves
// the right channel's curve by 0.5 x Width of a cycle: 0 tremolo, 1 auto-pan.
TEST (FxNodeTrePan, GainCurvePeakRateAndWidth)
{
    struct Case
    {
        float rate, width;
        bool tri;
        double expectedHz;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, false, 20.0 },
        { 1.0f, 1.0f, true, 20.0 },
        { 0.75f, 0.5f, false, 0.01 * std::pow (2000.0, 0.75) },
        { 0.6f, 0.0f, true, 0.01 * std::pow (2000.0, 0.6) },
        { 0.5f, 1.0f, false, 0.447 },
    };

    const double fs = 44100.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << ", width " << c.width << (c.tri ? ", Tri" : ", Sin"));
        const double rateHz = std::exp (std::log (0.01) + (std::log (20.0) - std::log (0.01)) * c.rate);
        EXPECT_NEAR (rateHz, c.expectedHz, 0.001 * c.expectedHz);

        const int settle = (int) (0.1 * fs);
        auto runner = makeTrePan ({ c.rate, c.width, 0.0f, 1.0f, false, c.tri }, fs, 64);
        auto buffer = carrier (settle + (int) (1.2 * fs / rateHz), fs);
        runner->process (buffer, 64);

        const auto left = gainTrack (buffer, 0);
        const auto right = gainTrack (buffer, 1);
        const GainModel model { fs, rateHz, 0.5 * c.width, c.tri };
        const double phase0 = fitPhase (left, settle, model);

        // The envelope mixes the samples 4 either side of its position: next to Tri's peak,
        // where the curve moves 4 x 1.1 x 1.045 per cycle, that costs up to 4 samples of slope.
        const double tolerance = 0.006 + 4.0 * 4.6 * rateHz / fs;
        EXPECT_LT (worstError (left, settle, [&] (int n) { return model.at (phase0, n, 0); }), tolerance);
        EXPECT_LT (worstError (right, settle, [&] (int n) { return model.at (phase0, n, 1); }), tolerance);

        // The envelope spans 8 samples, which blunts Tri's sharp peak at fast rates. The table
        // of 128 points has no point at 0.5, which cuts Tri's peak to 1.1 x (1 - 1/127)^2.
        if (rateHz < 5.0)
        {
            const double peak = *std::max_element (left.begin() + settle, left.end());
            const double curvePeak = c.tri ? 1.1 * std::pow (1.0 - 1.0 / 127.0, 2.0) : 1.0;
            EXPECT_NEAR (peak, carrierGain (fs) * curvePeak, 0.005);
        }

        if (c.width == 1.0f && ! c.tri)
        {
            // Auto-pan: where one channel is at full gain the other is silent.
            const size_t loudest = (size_t) (std::max_element (left.begin() + settle, left.end()) - left.begin());
            EXPECT_LT (right[loudest], 0.01);
        }
    }
}

// Sync on: the rate is the tempo-synced value of the Rate knob at the host tempo. While the
// host is stopped (play position -1), or there is no transport record to ask, the curve runs freely.
TEST (FxNodeTrePan, SyncedRateRunsFreelyWhileTheHostIsStopped)
{
    struct Case
    {
        float rate, tempo;
        double expectedHz;
        bool withTransport;
    };
    const Case cases[] = {
        { 0.53f, 120.0f, 2.0, true },  // "1/4" at 120 bpm
        { 0.53f, 90.0f, 1.5, true },   // "1/4" at 90 bpm
        { 0.72f, 120.0f, 6.0, false }, // "1/8T": 1 / (2 x 0.125) x 1.5
        { 1.0f, 120.0f, 32.0, true },  // "1/64"
    };

    const double fs = 48000.0;
    // The host position as the main engine writes it: quarter notes while playing, -1 while stopped.
    mbfx::core::TransportState transport;
    transport.playPosition = -1.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " at " << c.tempo << " bpm");
        const int settle = (int) (0.1 * fs);
        auto runner = makeTrePan ({ c.rate, 0.0f, 0.0f, 1.0f, true, false }, fs, 64, c.tempo,
                                  c.withTransport ? &transport : nullptr);
        auto buffer = carrier (settle + (int) (1.2 * fs / c.expectedHz), fs);
        runner->process (buffer, 64);

        const auto left = gainTrack (buffer, 0);
        const GainModel model { fs, c.expectedHz, 0.0, false };
        const double phase0 = fitPhase (left, settle, model);
        EXPECT_LT (worstError (left, settle, [&] (int n) { return model.at (phase0, n, 0); }), 0.01);
    }
}

namespace
{
    // Runs a synced tremolo at 120 bpm while the host plays from position startBeats, in
    // 512-sample blocks, and returns the left channel's gain together with the host position
    // of every sample.
    struct PlayingRun
    {
        std::vector<double> gain;
        std::vector<double> beats;
    };

    PlayingRun runWhilePlaying (float rateKnob, double startBeats, bool rateLane, double seconds)
    {
        const double fs = 44100.0;
        const int block = 512;
        mbfx::core::TransportState transport;
        auto runner = makeTrePan ({ rateKnob, 0.0f, 0.0f, 1.0f, true, false }, fs, block, 120.0f, &transport);
        if (rateLane)
            runner->setLaneConstant (0, 0.0f);

        const double beatsPerSample = 2.0 / fs; // 120 bpm
        auto buffer = carrier ((int) (seconds * fs) / block * block, fs);
        runner->process (buffer, block, [&] (int, long long firstSample) {
            transport.playPosition = (float) (startBeats + beatsPerSample * (double) firstSample);
        });

        PlayingRun run;
        run.gain = gainTrack (buffer, 0);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            run.beats.push_back (startBeats + beatsPerSample * n);
        return run;
    }

    // Host positions (in cycles of the curve) of the gain minima in the last second. A dip
    // starts below a gain of 0.05 and ends above 0.1 (so the envelope's ripple cannot split
    // it); its position is the centroid of how far the gain lies below 0.05.
    std::vector<double> minimaInCycles (const PlayingRun& run, double cyclesPerBeat, double fs)
    {
        std::vector<double> cycles;
        const int from = (int) run.gain.size() - (int) fs;
        const int to = (int) run.gain.size() - 8;
        bool inDip = run.gain[(size_t) from] < 0.1; // a dip already under way is skipped
        bool skip = inDip;
        double weightSum = 0.0, weightedBeats = 0.0;

        for (int n = from; n < to; ++n)
        {
            const double g = run.gain[(size_t) n];
            if (! inDip && g < 0.05)
            {
                inDip = true;
                weightSum = weightedBeats = 0.0;
            }
            else if (inDip && g > 0.1)
            {
                if (! skip && weightSum > 0.0)
                    cycles.push_back (weightedBeats / weightSum * cyclesPerBeat);
                inDip = skip = false;
            }

            if (inDip && g < 0.05)
            {
                weightSum += 0.05 - g;
                weightedBeats += (0.05 - g) * run.beats[(size_t) n];
            }
        }
        return cycles;
    }

    double distanceToWholeCycle (double cycles) { return std::abs (cycles - std::round (cycles)); }
}

// Sync on while the host plays at 120 bpm: the curve locks to the host's position, so the gain
// minima (Sin, phase 0) fall on the grid of the synced note, wherever the host started. The
// phase error is taken the short way round the cycle: a clock just past the wrap and a host
// just before it are close, and the glide must not drag the clock the long way round.
TEST (FxNodeTrePan, SyncedCurveLocksToTheHostBeatGrid)
{
    struct Case
    {
        float rate;
        double cyclesPerBeat;
        double startBeats;
    };
    const Case cases[] = {
        { 0.53f, 1.0, 0.0 },   // "1/4": one cycle per beat, host from the top
        { 0.53f, 1.0, 0.45 },  // the clock starts 0.45 of a cycle away
        { 0.53f, 1.0, 37.98 }, // just before a beat, far into the song
        { 0.72f, 3.0, 3.3 },   // "1/8T": three cycles per beat
        { 0.75f, 4.0, 0.9 },   // "1/16": four cycles per beat
    };

    const double fs = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " from beat " << c.startBeats);
        const auto run = runWhilePlaying (c.rate, c.startBeats, false, 3.0);
        const auto minima = minimaInCycles (run, c.cyclesPerBeat, fs);

        ASSERT_GE ((int) minima.size(), (int) (2.0 * c.cyclesPerBeat) - 1);
        for (double m : minima)
            EXPECT_LT (distanceToWholeCycle (m), 0.003) << "minimum at cycle " << m;
    }
}

// With lane 1 active the rate may move every block, so the clock is only snapped to the host
// when it is already within 0.001 of a cycle and never glides: a clock that starts 0.45 of a
// cycle away (plus what the rate's first glide from 0.5 Hz costs) stays where it is.
TEST (FxNodeTrePan, RateLaneKeepsTheClockFromGlidingToTheHost)
{
    const auto run = runWhilePlaying (0.53f, 0.45, true, 2.0);
    const auto minima = minimaInCycles (run, 1.0, 44100.0);

    ASSERT_GE (minima.size(), 1u);
    const double offset = minima.front() - std::floor (minima.front());
    EXPECT_GT (distanceToWholeCycle (offset), 0.1);
    for (double m : minima)
        EXPECT_NEAR (m - std::floor (m), offset, 0.003);
}

// reset restarts the curve at phase 0: the left gain starts at 0 with Sin.
TEST (FxNodeTrePan, ResetRestartsTheCurveAtPhaseZero)
{
    const double fs = 44100.0;
    auto runner = makeTrePan ({ 0.9f, 0.0f, 0.0f, 1.0f }, fs, 64);

    // Noise, then silence long enough for the output filters to come to rest.
    auto noise = nodetest::whiteNoise ((int) (0.2 * fs));
    runner->process (noise, 64);
    auto quiet = nodetest::silence ((int) (0.5 * fs));
    runner->process (quiet, 64);

    runner->getNode().reset();
    auto buffer = carrier ((int) (0.5 * fs), fs);
    runner->process (buffer, 64);

    const double rateHz = 0.01 * std::pow (2000.0, 0.9);
    const GainModel model { fs, rateHz, 0.0, false };
    const auto left = gainTrack (buffer, 0);

    // The output filters settle within a few milliseconds.
    EXPECT_LT (worstError (left, (int) (0.01 * fs), [&] (int n) { return model.at (0.0, n, 0); }), 0.01);
}
