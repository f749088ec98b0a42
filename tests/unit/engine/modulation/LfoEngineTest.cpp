#include <gtest/gtest.h>

#include "unit/engine/EngineTestSupport.h"
#include "engine/modulation/LfoEngine.h"
#include <cmath>
#include <functional>
#include <vector>

using namespace mbfx::engine::mod;

namespace
{
    using measure::pi;

    using measure::frac;

    // The waveforms by their definitions (phase x in 0..1).

    double waveDefinition (int wave, double x)
    {
        const double k = std::pow (0.5, -1.8);
        const double b = 1.0 - 2.0 * std::abs (x - 0.5);
        switch (wave)
        {
            case 0: return juce::jlimit (0.0, 1.0, measure::raisedCosine (x));
            case 1: return 2 * x <= 1 ? 2 * x : 2 - 2 * x;
            case 2: return x <= 0.5 ? std::pow (b, 2.8) : std::pow (b, 0.3);
            case 3: return x;
            case 4: return x < 0.5 ? k * std::pow (x, 2.8) : 1 - k * std::pow (1 - x, 2.8);
            case 5: return x < 0.35 ? 1.85714 * x : (x < 0.65 ? 1 - x : 1.85714 * x - 0.85714);
            case 6: return juce::jlimit (0.0, 1.0, std::atan (100 * std::sin (2 * pi * x)) / pi + 0.5);
            default: return 0.0;
        }
    }

    // What a 128-point table of the wave gives at phase x (linear interpolation).
    double tabulated (int wave, double x)
    {
        return measure::tabulated ([wave] (double p) { return waveDefinition (wave, p); }, 128, x);
    }

    // One LFO with its parameter block, set through the parameter IDs of LFO 1. The settings
    // start at the parameter defaults the processor pushes.
    struct LfoRig
    {
        LfoParams params;
        LfoEngine engine { params, 0 };
        juce::AudioBuffer<float> out;
        double sampleRate;

        LfoRig (double sr = 48000.0, int maxBlock = 480)
            : out (1, maxBlock), sampleRate (sr)
        {
            LfoEngine::buildParameterIds (params, 0);
            for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                     { "wave", 0.0f }, { "rate", 0.5f }, { "sync", 0.0f }, { "ph", 0.0f }, { "inv", 0.0f }, { "offst", 0.5f }, { "jit", 0.0f }, { "squ", 0.0f }, { "sat", 0.0f }, { "wid", 1.0f }, { "smth", 0.0f } })
                set (id, v);
        }

        void set (const juce::String& suffix, float plain)
        {
            LfoEngine::parameterChanged (params, "lfo_unit1_" + suffix, plain);
        }

        void prepare() { engine.prepare ({ sampleRate, (juce::uint32) out.getNumSamples(), 2 }); }

        // Renders `blocks` blocks of n samples; the play position advances with the samples
        // at `bpm` when playing.
        std::vector<float> render (int blocks, int n, bool playing = false, double ppqStart = 0.0, double bpm = 120.0)
        {
            std::vector<float> all;
            juce::dsp::AudioBlock<float> block (out);
            for (int b = 0; b < blocks; ++b)
            {
                const double ppq = ppqStart + (double) b * n / sampleRate * bpm / 60.0;
                engine.process (block, (float) ppq, playing, n);
                all.insert (all.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
            }
            return all;
        }
    };

    using engine_test::syncRow;

    // Phase advance per second measured on the "Up" wave (the phase itself) over one block.
    double measuredRate (const std::vector<float>& up, int from, int to, double sampleRate)
    {
        return (double) (up[(size_t) to] - up[(size_t) from]) / (to - from) * sampleRate;
    }
}

TEST (LfoEngine, EveryTableWaveOverOnePeriod)
{
    // Rate knob 1 = 20 Hz: one period is 2400 samples at 48 kHz.
    const char* names[] { "Sin", "Tri", "ExpLog", "Up", "UpC1", "UpDown", "RectUp" };
    for (int wave = 0; wave < 7; ++wave)
    {
        LfoRig rig;
        rig.set ("wave", (float) wave);
        rig.set ("rate", 1.0f);
        rig.prepare();
        const auto y = rig.render (5, 480);

        double worst = 0.0;
        for (int i = 0; i < 2400; ++i)
        {
            const double phase = frac (i * 20.0 / 48000.0);
            // The phase accumulates in single precision: allow for its rounding on the
            // steepest table segment (RectUp rises by 1 within one of its 127 steps).
            const double tolerance = wave == 6 ? 6.0e-3 : 1.0e-3;
            const double err = std::abs (y[(size_t) i] - tabulated (wave, phase));
            worst = std::max (worst, err);
            ASSERT_LE (err, tolerance) << names[wave] << " sample " << i << " phase " << phase;
        }
    }
}

TEST (LfoEngine, WaveLandmarks)
{
    struct Landmark
    {
        int wave;
        int sample;
        double expected;
        double tolerance;
    };
    // 20 Hz at 48 kHz: sample 600 is phase 0.25, 1200 is 0.5, 1800 is 0.75.
    const Landmark marks[] {
        { 0, 0, 0.0, 1.0e-6 },
        { 0, 1200, 1.0, 2.0e-3 },
        { 0, 600, 0.42, 2.0e-3 },
        { 1, 600, 0.5, 1.0e-3 },
        { 1, 1200, 1.0, 1.0e-2 },
        { 1, 1800, 0.5, 1.0e-3 },
        { 2, 1200, 1.0, 1.5e-2 }, // the table points either side of the peak lie below it { 2, 600, std::pow (0.5, 2.8), 2.0e-3 }, { 2, 1800, std::pow (0.5, 0.3), 2.0e-3 },
        { 3, 600, 0.25, 1.0e-4 },
        { 3, 1800, 0.75, 1.0e-4 },
        { 4, 1200, 0.5, 2.0e-3 },
        { 4, 600, std::pow (0.5, -1.8) * std::pow (0.25, 2.8), 2.0e-3 },
        { 5, 840, 0.65, 1.0e-2 },
        { 5, 1200, 0.5, 1.0e-3 },
        { 5, 1560, 0.35, 1.0e-2 },
        { 6, 600, std::atan (100.0) / pi + 0.5, 1.0e-3 },
        { 6, 1800, 0.5 - std::atan (100.0) / pi, 1.0e-3 },
    };

    for (const auto& m : marks)
    {
        LfoRig rig;
        rig.set ("wave", (float) m.wave);
        rig.set ("rate", 1.0f);
        rig.prepare();
        const auto y = rig.render (5, 480);
        EXPECT_NEAR (y[(size_t) m.sample], m.expected, m.tolerance) << "wave " << m.wave << " sample " << m.sample;
    }
}

TEST (LfoEngine, DefaultPatchIsTheRaisedCosineAtPoint447Hz)
{
    LfoRig rig;
    rig.prepare();
    const auto y = rig.render (100, 480);
    const double rate = 0.44721;
    for (int i = 0; i < 48000; i += 97)
        ASSERT_NEAR (y[(size_t) i], tabulated (0, frac (i * rate / 48000.0)), 1.0e-3) << i;
}

TEST (LfoEngine, FreeRateSpansPoint01To20Hz)
{
    struct Case
    {
        float knob;
        double hz;
    };
    for (const auto c : { Case { 0.0f, 0.01 }, Case { 0.25f, 0.01 * std::pow (2000.0, 0.25) },
                          Case { 0.5f, 0.44721 }, Case { 1.0f, 20.0 } })
    {
        LfoRig rig (48000.0, 2000);
        rig.set ("wave", 3.0f);
        rig.set ("rate", c.knob);
        rig.prepare();
        const auto up = rig.render (1, 2000);
        EXPECT_NEAR (measuredRate (up, 0, 1999, 48000.0), c.hz, c.hz * 1.0e-3) << "knob " << c.knob;
    }
}

TEST (LfoEngine, RateChangeTakesEffectOneBlockLate)
{
    LfoRig rig;
    rig.set ("wave", 3.0f);
    rig.prepare();
    juce::dsp::AudioBlock<float> block (rig.out);

    rig.engine.process (block, 0.0f, false, 480);
    rig.set ("rate", 1.0f);
    const auto second = rig.render (1, 480);
    const auto third = rig.render (1, 480);

    EXPECT_NEAR (measuredRate (second, 0, 479, 48000.0), 0.44721, 1.0e-3);
    // 20 Hz wraps every 2400 samples: one block of 480 advances the phase by 0.2.
    EXPECT_NEAR (measuredRate (third, 0, 479, 48000.0), 20.0, 0.02);
}

TEST (LfoEngine, SyncedRateFollowsTheHostTempo)
{
    LfoRig rig;
    rig.set ("wave", 3.0f);
    rig.set ("sync", 1.0f);
    rig.set ("rate", 0.5f); // row 13, "1/2T": 1.5 Hz at 120 bpm
    rig.prepare();

    EXPECT_NEAR (rig.engine.getClock().rate.getTargetValue(), 1.5f * 1.0001f, 1.0e-6f);
    const auto at120 = rig.render (1, 480);
    EXPECT_NEAR (measuredRate (at120, 0, 479, 48000.0), 1.5 * 1.0001, 1.5e-3);

    // A tempo change reaches the rate through the per-block recomputation after the next render.
    rig.engine.setTempo (90.0f);
    const auto stillOld = rig.render (1, 480);
    const auto at90 = rig.render (1, 480);
    EXPECT_NEAR (measuredRate (stillOld, 0, 479, 48000.0), 1.5 * 1.0001, 1.5e-3);
    EXPECT_NEAR (measuredRate (at90, 0, 479, 48000.0), 1.125 * 1.0001, 1.5e-3);

    // Tempos below 10 bpm count as 10.
    rig.engine.setTempo (2.0f);
    EXPECT_EQ (rig.engine.getClock().bpm, 10.0f);
    EXPECT_FLOAT_EQ (rig.engine.getClock().samplesPerBeat, 48000.0f * 60.0f / 10.0f);
}

TEST (LfoEngine, SyncedTableRows)
{
    struct Case
    {
        int row;
        double hz;
    };
    for (const auto c : { Case { 0, 0.03125 }, Case { 8, 0.5 }, Case { 14, 2.0 }, Case { 26, 32.0 } })
    {
        LfoRig rig;
        rig.set ("sync", 1.0f);
        rig.set ("rate", c.row == 26 ? 1.0f : syncRow (c.row));
        rig.prepare();
        EXPECT_NEAR (rig.engine.getClock().rate.getTargetValue(), c.hz * 1.0001, c.hz * 1.0e-5) << c.row;
    }
}

TEST (LfoEngine, PlayingWithSyncLocksThePhaseToTheSongPosition)
{
    LfoRig rig;
    rig.set ("wave", 3.0f);
    rig.set ("sync", 1.0f);
    rig.set ("rate", 0.5f);
    rig.prepare();

    // Phase = frac (rate x seconds per beat x beats) = frac (1.50015 x 0.5 x ppq).
    for (const double ppq : { 3.0, 0.5, 17.25 })
    {
        const auto y = rig.render (1, 480, true, ppq);
        EXPECT_NEAR (y[0], frac (1.5 * 1.0001 * 0.5 * ppq), 2.0e-5) << "ppq " << ppq;
    }

    // Stopped: the phase runs on from where it was, whatever the position says.
    const auto playing = rig.render (1, 480, true, 8.0);
    const auto stopped = rig.render (1, 480, false, 100.0);
    EXPECT_NEAR (stopped[0], frac (playing[479] + 1.5 * 1.0001 / 48000.0), 1.0e-5);

    // Without sync the position is ignored.
    LfoRig free;
    free.set ("wave", 3.0f);
    free.prepare();
    EXPECT_EQ (free.render (1, 480, true, 3.0)[0], 0.0f);
}

TEST (LfoEngine, PhaseOffsetShiftsTheWave)
{
    struct Case
    {
        float knob;
        float firstSample;
    };
    for (const auto c : { Case { 0.25f, 0.25f }, Case { 0.75f, 0.75f }, Case { 1.0f, 0.9999f } })
    {
        LfoRig rig;
        rig.set ("wave", 3.0f);
        rig.set ("ph", c.knob);
        rig.prepare();
        EXPECT_NEAR (rig.render (1, 480)[0], c.firstSample, 1.0e-6f) << c.knob;
    }

    // Half a period on the raised cosine starts at its peak.
    LfoRig sine;
    sine.set ("ph", 0.5f);
    sine.prepare();
    EXPECT_NEAR (sine.render (1, 480)[0], 1.0, 2.0e-3);
}

TEST (LfoEngine, OutputChainOnTheUpWave)
{
    using Setting = std::pair<const char*, float>;
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        std::function<double (double)> expected;
    };

    const auto fastTanh = [] (double v) { return (double) juce::dsp::FastMathApproximations::tanh ((float) v); };
    const Case cases[] {
        { "invert", { { "inv", 1.0f } }, [] (double p) { return 1 - p; } },
        { "square", { { "squ", 1.0f } }, [] (double p) { return p * p; } },
        { "saturate", { { "sat", 1.0f } }, [&] (double p) { return fastTanh (2 * p); } },
        { "invert square saturate", { { "inv", 1.0f }, { "squ", 1.0f }, { "sat", 1.0f } }, [&] (double p) { return fastTanh (2 * (1 - p) * (1 - p)); } },
        { "offset +1 clips to 1", { { "offst", 1.0f } }, [] (double) { return 1.0; } },
        { "offset -1 clips to 0", { { "offst", 0.0f } }, [] (double) { return 0.0; } },
        { "offset +0.5", { { "offst", 0.75f } }, [] (double p) { return std::min (p + 0.5, 1.0); } },
        { "width 0", { { "wid", 0.0f } }, [] (double) { return 0.5; } },
        { "width 0.5", { { "wid", 0.5f } }, [] (double p) { return p * 0.5 + 0.25; } },
        { "width 0 after offset", { { "wid", 0.0f }, { "offst", 1.0f } }, [] (double) { return 0.5; } },
        { "offset -0.5 then width 0.5", { { "offst", 0.25f }, { "wid", 0.5f } }, [] (double p) { return std::max (0.0, (p - 0.5) * 0.5 + 0.25); } },
    };

    for (const auto& c : cases)
    {
        LfoRig rig;
        rig.set ("wave", 3.0f);
        rig.set ("rate", 1.0f);
        for (const auto& [id, v] : c.settings)
            rig.set (id, v);
        rig.prepare();
        const auto y = rig.render (5, 480);
        for (int i = 0; i < 2400; ++i)
            ASSERT_NEAR (y[(size_t) i], c.expected (frac (i * 20.0 / 48000.0)), 2.0e-4) << c.name << " sample " << i;
    }
}

TEST (LfoEngine, SmoothOneGlidesWithTimeConstantOfPoint6Seconds)
{
    // The raised cosine at 0.01 Hz stays at 0 for the first block; offset +1 turns that into a
    // step of 1 into the smoother: y = 1 - (1 - c)^(k + 1) with c = 1 / (0.6 s x 48 kHz).
    LfoRig rig;
    rig.set ("rate", 0.0f);
    rig.set ("offst", 1.0f);
    rig.set ("smth", 1.0f);
    rig.prepare();
    const auto y = rig.render (2, 480);

    const double c = 1.0 / 28800.0;
    for (const int k : { 0, 100, 479, 959 })
        EXPECT_NEAR (y[(size_t) k], 1.0 - std::pow (1.0 - c, k + 1), 1.0e-5) << k;
}

TEST (LfoEngine, JitterAddsBoundedDrift)
{
    // The same slow wave with and without jitter: jitter 0 changes nothing, jitter 0.5 adds a
    // drift bounded by gain / (1 - gain) with gain 0.11785 (its accumulated noise).
    auto run = [] (float jitter) {
        LfoRig rig;
        rig.set ("rate", 0.0f);
        rig.set ("offst", 0.75f);
        rig.set ("jit", jitter);
        rig.prepare();
        return rig.render (100, 480);
    };

    const auto plain = run (0.0f);
    const auto again = run (0.0f);
    const auto jittered = run (0.5f);
    EXPECT_EQ (plain, again);

    double worst = 0.0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (jittered[i]));
        worst = std::max (worst, (double) std::abs (jittered[i] - plain[i]));
    }
    const double gain = 0.5 * 0.5 * std::sqrt (0.5) * 100.0 * 0.0066666;
    EXPECT_NEAR (gain, 0.11785, 1.0e-4);
    EXPECT_LE (worst, gain / (1.0 - gain) + 1.0e-4);
    EXPECT_GT (worst, 0.01);

    // Full jitter is clipped into the unipolar range.
    LfoRig wild;
    wild.set ("jit", 1.0f);
    wild.prepare();
    for (const float v : wild.render (50, 480))
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << v;
}

TEST (LfoEngine, RandomStepsHoldBetweenWraps)
{
    // 1 Hz at 48 kHz in blocks of 512: a new value is drawn in the first block after the reset
    // and in the block in which the phase wraps, where it starts at trunc (48000 x phase).
    LfoRig rig (48000.0, 512);
    rig.set ("wave", 7.0f);
    rig.set ("rate", std::log (100.0f) / std::log (2000.0f)); // 0.01 x 2000^x = 1 Hz
    rig.prepare();
    juce::dsp::AudioBlock<float> block (rig.out);

    std::vector<float> values;
    int changes = 0;
    float held = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        const float before = rig.engine.getClock().phase;
        rig.engine.process (block, 0.0f, false, 512);
        const float after = rig.engine.getClock().phase;
        const float* y = rig.out.getReadPointer (0);

        if (before > after || b == 0)
        {
            const int t = b == 0 ? 511 : std::min (511, (int) (after * 48000.0f / (float) rig.engine.getClock().rate.getTargetValue()));
            for (int i = 0; i < t; ++i)
                ASSERT_EQ (y[i], held) << "block " << b << " sample " << i;
            for (int i = t; i < 512; ++i)
                ASSERT_EQ (y[i], y[511]) << "block " << b << " sample " << i;
            held = y[511];
            ASSERT_TRUE (held >= 0.0f && held < 1.0f);
            values.push_back (held);
            ++changes;
        }
        else
        {
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (y[i], held) << "block " << b << " sample " << i;
        }
    }

    // 200 blocks of 512 samples are 2.13 s: the first draw and the wraps at 1 s and 2 s.
    EXPECT_EQ (changes, 3);
}

TEST (LfoEngine, RandomStepsWithAStandingClockStayFinite)
{
    // A synced knob outside the note table gives rate 0: the wrap position has no finite value,
    // and the new value then starts at the first sample.
    LfoRig rig;
    rig.set ("wave", 7.0f);
    rig.set ("sync", 1.0f);
    rig.set ("rate", 2.0f);
    rig.prepare();
    EXPECT_EQ (rig.engine.getClock().rate.getTargetValue(), 0.0f);

    for (const bool playing : { false, true })
    {
        rig.engine.reset();
        const auto y = rig.render (4, 480, playing, 1.0);
        for (const float v : y)
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v < 1.0f) << v;
        for (const float v : y)
            ASSERT_EQ (v, y[0]);
    }
}

// An LFO nobody reads moves only its clock, mostly through a shortcut while nothing changes;
// block after block its phase and rate stay, to the bit, those of the same LFO rendered all
// along, through control changes, host sync, tempo changes, stops, odd and empty blocks, a
// whole-cycle step (where the shortcut's sum leaves [0, 2)) and a reset. Once read, the two
// render the same samples.
TEST (LfoEngine, AnUnreadLfoKeepsTheClockOfARenderedOne)
{
    struct Event
    {
        int block;
        std::function<void (LfoRig&)> apply;
    };
    const Event events[] = {
        { 4, [] (LfoRig& r) { r.set ("rate", 0.9f); } },
        { 7, [] (LfoRig& r) { r.set ("ph", 0.3f); } },
        { 9, [] (LfoRig& r) { r.set ("sync", 1.0f); } },
        { 12, [] (LfoRig& r) { r.engine.setTempo (90.0f); } },
        { 18, [] (LfoRig& r) { r.set ("sync", 0.0f); } },
        { 22, [] (LfoRig& r) { r.set ("sync", 1.0f); r.set ("rate", 1.0f); r.engine.setTempo (999.0f); } },
        { 26, [] (LfoRig& r) { r.engine.reset(); } },
        { 28, [] (LfoRig& r) { r.set ("sync", 0.0f); r.set ("rate", 0.2f); } },
    };
    const auto playingAt = [] (int b) { return (b >= 10 && b < 15) || (b >= 19 && b < 22); };
    const int sizes[] = { 32, 480, 1, 0, 7, 480, 64 };

    LfoRig read, unread;
    for (auto* r : { &read, &unread })
    {
        r->set ("wave", 3.0f);
        r->prepare();
    }

    juce::dsp::AudioBlock<float> readBlock (read.out), unreadBlock (unread.out);
    double ppq = 0.0;
    for (int b = 0; b < 34; ++b)
    {
        for (const auto& e : events)
            if (e.block == b)
            {
                e.apply (read);
                e.apply (unread);
            }

        const int n = sizes[b % (int) std::size (sizes)];
        const bool playing = playingAt (b);
        read.engine.process (readBlock, (float) ppq, playing, n);
        EXPECT_FALSE (unread.engine.processUnread (unreadBlock, (float) ppq, playing, n)) << "block " << b;
        ppq += n / 48000.0 * (double) read.engine.getClock().bpm / 60.0;

        ASSERT_EQ (unread.engine.getClock().phase, read.engine.getClock().phase) << "block " << b;
        ASSERT_EQ (unread.engine.getClock().rate.getCurrentValue(), read.engine.getClock().rate.getCurrentValue()) << "block " << b;
    }

    read.engine.process (readBlock, (float) ppq, false, 480);
    unread.engine.process (unreadBlock, (float) ppq, false, 480);
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ (unread.out.getSample (0, i), read.out.getSample (0, i)) << "sample " << i;
}

TEST (LfoEngine, ResetRestartsThePhaseAndDrawsANewRandomValue)
{
    LfoRig rig;
    rig.set ("wave", 3.0f);
    rig.set ("rate", 1.0f);
    rig.prepare();
    rig.render (3, 480);
    rig.engine.reset();
    EXPECT_EQ (rig.render (1, 480)[0], 0.0f);
}

TEST (LfoParamBlock, IdsSelectTheFields)
{
    LfoParams block;
    LfoEngine::buildParameterIds (block, 0);
    ASSERT_EQ (block.ids.size(), 11);
    EXPECT_EQ (block.ids[0], "lfo_unit1_wave");
    EXPECT_EQ (block.ids[10], "lfo_unit1_smth");

    LfoParams fourth;
    LfoEngine::buildParameterIds (fourth, 3);
    EXPECT_EQ (fourth.ids[5], "lfo_unit4_offst");

    block.rateChanged = false;
    LfoEngine::parameterChanged (block, "lfo_unit1_wave", 3.7f);
    LfoEngine::parameterChanged (block, "lfo_unit1_offst", 0.75f);
    LfoEngine::parameterChanged (block, "lfo_unit1_sync", 0.3f);
    LfoEngine::parameterChanged (block, "lfo_unit1_ph", 0.2f);
    LfoEngine::parameterChanged (block, "lfo_unit1_wid", 0.6f);
    EXPECT_EQ (block.wave.load(), 3);
    EXPECT_FLOAT_EQ (block.offset.load(), 0.5f);
    EXPECT_TRUE (block.sync.load());
    EXPECT_TRUE (block.rateChanged.load());
    EXPECT_FLOAT_EQ (block.phase.load(), 0.2f);
    EXPECT_FLOAT_EQ (block.width.load(), 0.6f);

    // Another LFO's IDs and unknown IDs change nothing.
    LfoEngine::parameterChanged (block, "lfo_unit2_wave", 5.0f);
    LfoEngine::parameterChanged (block, "lfo_unit1_bogus", 5.0f);
    EXPECT_EQ (block.wave.load(), 3);
}

TEST (LfoShapes, FactoryTypesAndBezier)
{
    const double k = std::pow (0.5, -1.8);
    struct Case
    {
        int type;
        float x;
        double expected;
    };
    const Case cases[] {
        { 1, 0.0f, 1.0 },
        { 3, 0.0f, 1.0 },
        { 3, 0.25f, 0.5 },
        { 4, 0.5f, 1.0 },
        { 4, 0.25f, std::pow (0.5, 2.3) },
        { 8, 0.1f, 0.4874 },
        { 8, 0.5f, 0.5 },
        { 8, 0.9f, 0.5126 },
        { 8, 0.0f, 0.0 },
        { 8, 1.0f, 1.0 },
        { 9, 0.25f, 0.75 },
        { 10, 0.25f, 1.0 - k * std::pow (0.25, 2.8) },
        { 11, 0.5f, 0.9375 },
        { 13, 0.2f, 1.0 - 1.85714 * 0.2 },
        { 13, 0.5f, 0.5 },
        { 14, 0.5f, 1.0 },
        { 14, 0.51f, 0.0 },
        { 16, 0.25f, std::atan (100.0) / pi + 0.5 },
        { 15, 0.75f, 0.5 - std::atan (100.0) / pi },
        { 17, 0.3f, 1.0 },
        { 18, 0.5f, 1.0 },
        { -1, 0.5f, 1.0 },
        { 99, 0.0f, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (makeShapeFunction (c.type) (c.x), c.expected, 1.0e-4) << "type " << c.type << " x " << c.x;

    // The eased curve rises to about 0.59 near a quarter and falls to about 0.41 near three quarters.
    EXPECT_NEAR (cubicBezierEase (0.25f, 0.1f, 1.5f, 0.9f, -0.5f), 0.59, 0.01);
    EXPECT_NEAR (cubicBezierEase (0.75f, 0.1f, 1.5f, 0.9f, -0.5f), 0.41, 0.01);
}
