#include <gtest/gtest.h>

#include "engine/modulation/EnvelopeFollower.h"
#include "Measure.h"
#include "TestHelpers.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace mbfx::engine::mod;

namespace
{
    using measure::pi;

    // One envelope follower with its parameter block, set through the IDs of follower 1 and
    // starting at the parameter defaults.
    struct EnvRig
    {
        EnvelopeFollowerParams params;
        EnvelopeFollower engine { params, 0 };
        juce::AudioBuffer<float> out;
        double sampleRate;

        EnvRig (double sr = 48000.0, int maxBlock = 480)
            : out (1, maxBlock), sampleRate (sr)
        {
            EnvelopeFollower::buildParameterIds (params, 0);
            for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                     { "hp", 0.0f }, { "lp", 1.0f }, { "atk", 0.5f }, { "rel", 0.5f }, { "gain", 0.0f }, { "smth", 0.0f }, { "amp", 1.0f }, { "delay", 0.0f }, { "inv", 0.0f }, { "sc", 0.0f } })
                set (id, v);
        }

        void set (const juce::String& suffix, float plain)
        {
            const int k = params.ids.indexOf ("env_unit1_" + suffix);
            ASSERT_GE (k, 0) << suffix;
            params.setField (k, plain);
        }

        void prepare() { engine.prepare ({ sampleRate, (juce::uint32) out.getNumSamples(), 2 }); }

        // Runs `input` (main) and `side` (side-chain, may be empty) through in blocks of n; the
        // buffers are processed in place as the main engine hands them over.
        std::vector<float> run (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* side = nullptr, int n = 480)
        {
            std::vector<float> all;
            for (int start = 0; start + n <= input.getNumSamples(); start += n)
            {
                juce::dsp::AudioBlock<float> main = juce::dsp::AudioBlock<float> (input).getSubBlock ((size_t) start, (size_t) n);
                juce::dsp::AudioBlock<float> sc;
                if (side != nullptr)
                    sc = juce::dsp::AudioBlock<float> (*side).getSubBlock ((size_t) start, (size_t) n);
                juce::dsp::AudioBlock<float> o (out);
                engine.process (o, main, sc, 0.0f, false, n);
                all.insert (all.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
            }
            return all;
        }
    };

    juce::AudioBuffer<float> sineThenSilence (int channels, double sr, int sineSamples, int total, float amplitude, int startAt = 0)
    {
        juce::AudioBuffer<float> b (channels, total);
        b.clear();
        const auto s = signals::sine (sineSamples, 1000.0, sr, amplitude, channels);
        for (int ch = 0; ch < channels; ++ch)
            b.copyFrom (ch, startAt, s, ch, 0, sineSamples);
        return b;
    }

    double mean (const std::vector<float>& v, size_t from, size_t to)
    {
        double s = 0.0;
        for (size_t i = from; i < to; ++i)
            s += v[i];
        return s / (double) (to - from);
    }

    // First sample index from which v stays at or beyond `level` (upwards or downwards).
    size_t firstCrossing (const std::vector<float>& v, size_t from, double level, bool rising)
    {
        for (size_t i = from; i < v.size(); ++i)
            if (rising ? v[i] >= level : v[i] <= level)
                return i;
        return v.size();
    }
}

TEST (EnvEngine, SilenceGivesZeroOrOneWhenInverted)
{
    for (const bool inverted : { false, true })
    {
        EnvRig rig;
        rig.set ("inv", inverted ? 1.0f : 0.0f);
        rig.prepare();
        juce::AudioBuffer<float> silence (2, 4800);
        silence.clear();
        for (const float v : rig.run (silence))
            ASSERT_EQ (v, inverted ? 1.0f : 0.0f);
    }
}

TEST (EnvEngine, SettlesAtTwoPointTwoFiveTimesTheSmoothedLevel)
{
    // A 1 kHz sine of amplitude 0.2: the mono signal is 0.9 times the input (times 2 x 0.707
    // for two equal channels), its rectified mean 2/pi of the amplitude, through the default
    // pre-filters (20 Hz high-pass, 15 kHz low-pass).
    const double filters = measure::onePoleLowpass (1000.0, 15000.0, 48000.0) * measure::onePoleHighpass (1000.0, 20.0, 48000.0);
    struct Case
    {
        int channels;
        double monoFactor;
    };
    for (const auto c : { Case { 1, 0.9 }, Case { 2, 0.9 * 2.0 * 0.707 } })
    {
        EnvRig rig;
        rig.prepare();
        auto input = sineThenSilence (c.channels, 48000.0, 48000, 48000, 0.2f);
        const auto y = rig.run (input);
        const double expected = 2.25 * c.monoFactor * 0.2 * 2.0 / pi * filters;
        EXPECT_NEAR (mean (y, 43200, 48000), expected, expected * 0.02) << c.channels << " channels";
    }
}

TEST (EnvEngine, AttackAndReleaseTimes)
{
    // From silence to a steady sine the output reaches 1 - 1/e of its settled value after about
    // the attack time (plus about 1 ms of the fixed smoothing); after the input stops it falls to
    // 1/e of it after about the release time.
    struct Case
    {
        float atk;
        float rel;
        double attackSeconds;
        double releaseSeconds;
    };
    for (const auto c : { Case { 0.5f, 0.5f, 0.053859, 0.158454 }, Case { 0.0f, 0.0f, 0.01, 0.015 },
                          Case { 1.0f, 1.0f, 0.249750, 0.799184 } })
    {
        EnvRig rig;
        rig.set ("atk", c.atk);
        rig.set ("rel", c.rel);
        rig.prepare();
        const int on = 96000, total = 96000 + 192000;
        auto input = sineThenSilence (1, 48000.0, on, total, 0.1f);
        const auto y = rig.run (input);
        EXPECT_NEAR (rig.engine.getFollower().getAttackTime(), c.attackSeconds, 1.0e-5);
        EXPECT_NEAR (rig.engine.getFollower().getReleaseTime(), c.releaseSeconds, 1.0e-5);

        const double settled = mean (y, (size_t) on - 4800, (size_t) on);
        const double rise = (double) firstCrossing (y, 0, settled * (1.0 - std::exp (-1.0)), true) / 48000.0;
        const double fall = (double) (firstCrossing (y, (size_t) on, settled * std::exp (-1.0), false) - (size_t) on) / 48000.0;
        EXPECT_NEAR (rise, c.attackSeconds + 0.001, c.attackSeconds * 0.1 + 0.001) << "atk " << c.atk;
        EXPECT_NEAR (fall, c.releaseSeconds, c.releaseSeconds * 0.1 + 0.001) << "rel " << c.rel;
    }
}

TEST (EnvEngine, ListensToTheSideChainWhenSwitchedOn)
{
    const int total = 24000;
    const auto sine = signals::sine (total, 1000.0, 48000.0, 0.3f, 2);
    const auto scSine = signals::sine (total, 1000.0, 48000.0, 0.3f, 1);

    // Switch off: the main block is scaled by 0.9 in place, the side-chain is untouched.
    {
        EnvRig rig;
        rig.prepare();
        auto main = sine;
        auto sc = scSine;
        const auto y = rig.run (main, &sc);
        for (int i = 0; i < total; i += 37)
        {
            ASSERT_EQ (main.getSample (0, i), sine.getSample (0, i) * 0.9f);
            ASSERT_EQ (main.getSample (1, i), sine.getSample (1, i) * 0.9f);
            ASSERT_EQ (sc.getSample (0, i), scSine.getSample (0, i));
        }
        EXPECT_GT (y.back(), 0.1f);
    }

    // Switch on with a silent side-chain: no envelope, and the main input passes untouched.
    {
        EnvRig rig;
        rig.set ("sc", 1.0f);
        rig.prepare();
        auto main = sine;
        juce::AudioBuffer<float> sc (1, total);
        sc.clear();
        for (const float v : rig.run (main, &sc))
            ASSERT_EQ (v, 0.0f);
        for (int i = 0; i < total; i += 37)
            ASSERT_EQ (main.getSample (0, i), sine.getSample (0, i));
    }

    // Switch on with a side-chain signal: the envelope follows it (one channel: no 0.707),
    // the side-chain is scaled in place, the main input is untouched.
    {
        EnvRig rig;
        rig.set ("sc", 1.0f);
        rig.prepare();
        juce::AudioBuffer<float> main (2, total);
        main.clear();
        auto sc = scSine;
        const auto y = rig.run (main, &sc);
        for (int i = 0; i < total; i += 37)
            ASSERT_EQ (sc.getSample (0, i), scSine.getSample (0, i) * 0.9f);
        const double expected = 2.25 * 0.9 * 0.3 * 2.0 / pi;
        EXPECT_NEAR (mean (y, 19200, 24000), expected, expected * 0.03);
        EXPECT_EQ (main.getMagnitude (0, total), 0.0f);
    }
}

TEST (EnvEngine, MissingSideChainIsSilence)
{
    EnvRig rig;
    rig.set ("sc", 1.0f);
    rig.prepare();
    auto main = signals::sine (480, 1000.0, 48000.0, 0.5f, 2);
    juce::dsp::AudioBlock<float> mainBlock (main);
    juce::dsp::AudioBlock<float> none; // no side-chain bus: no channels, no samples
    juce::dsp::AudioBlock<float> o (rig.out);
    for (int b = 0; b < 20; ++b)
    {
        rig.engine.process (o, mainBlock, none, 0.0f, false, 480);
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (rig.out.getSample (0, i), 0.0f);
    }
}

TEST (EnvEngine, GainAmountAndInvert)
{
    // A quiet input stays below the clip, so +16 dB of gain scales the output by 10^0.8.
    auto settled = [] (float gain, float amp, bool inv, float amplitude) {
        EnvRig rig;
        rig.set ("gain", gain);
        rig.set ("amp", amp);
        rig.set ("inv", inv ? 1.0f : 0.0f);
        rig.prepare();
        auto input = sineThenSilence (1, 48000.0, 24000, 24000, amplitude);
        return rig.run (input).back();
    };

    const float plain = settled (0.0f, 1.0f, false, 0.02f);
    EXPECT_NEAR (settled (1.0f, 1.0f, false, 0.02f) / plain, std::pow (10.0, 0.8), 1.0e-3);
    EXPECT_NEAR (settled (0.5f, 1.0f, false, 0.02f) / plain, std::pow (10.0, 0.4), 1.0e-3);
    EXPECT_NEAR (settled (0.0f, 0.5f, false, 0.02f), plain * 0.5f, 1.0e-6);
    EXPECT_NEAR (settled (0.0f, 0.5f, true, 0.02f), 1.0f - plain * 0.5f, 1.0e-6);

    // A loud input clips at 0.99999 before the amount.
    EXPECT_EQ (settled (0.0f, 1.0f, false, 0.9f), 0.99999f);
    EXPECT_EQ (settled (0.0f, 0.5f, false, 0.9f), 0.99999f * 0.5f);
    EXPECT_EQ (settled (0.0f, 1.0f, true, 0.9f), 1.0f - 0.99999f);
}

TEST (EnvEngine, DelayOneShiftsTheEnvelopeByHalfASecond)
{
    // At 44.1 kHz delay 1 is 0.499 s: trunc (0.499 x 44100) - 1 = 22004 samples. The delay
    // glides over four blocks, so the burst starts after them.
    const int n = 441, start = 10 * n, total = 80 * n;
    auto makeRig = [&] (float delay) {
        auto rig = std::make_unique<EnvRig> (44100.0, n);
        rig->set ("delay", delay);
        rig->prepare();
        return rig;
    };

    auto plainRig = makeRig (0.0f);
    auto delayedRig = makeRig (1.0f);
    auto in1 = sineThenSilence (1, 44100.0, 8 * n, total, 0.3f, start);
    auto in2 = in1;
    const auto plain = plainRig->run (in1, nullptr, n);
    const auto delayed = delayedRig->run (in2, nullptr, n);

    EXPECT_EQ (delayedRig->engine.getDelayLine().getDelaySamples(), 22004);

    // A delay beyond the ring (not reachable from the parameter) reads the oldest sample.
    auto beyond = makeRig (1.5f);
    auto in3 = in1;
    beyond->run (in3, nullptr, n);
    EXPECT_EQ (beyond->engine.getDelayLine().getDelaySamples(), beyond->engine.getDelayLine().getLength() - 1);
    for (size_t i = 0; i + 22004 < plain.size(); ++i)
        ASSERT_EQ (delayed[i + 22004], plain[i]) << i;
    for (size_t i = 0; i < (size_t) start + 22004; ++i)
        ASSERT_EQ (delayed[i], 0.0f) << i;
}

TEST (EnvEngine, PostSmoothingOneHasATimeConstantOf11100Samples)
{
    EnvRig fast, smooth;
    smooth.set ("smth", 1.0f);
    fast.prepare();
    smooth.prepare();
    auto in1 = sineThenSilence (1, 48000.0, 144000, 144000, 0.2f);
    auto in2 = in1;
    const auto f = fast.run (in1);
    const auto s = smooth.run (in2);

    // y = b sum a^k x: after n samples at most (1 - a^n) of the settled envelope.
    const double a = 0.999909978;
    const double settled = f.back();
    for (const int k : { 4800, 11100, 24000 })
        EXPECT_LE (s[(size_t) k], settled * (1.0 - std::pow (a, k + 1)) + 1.0e-6) << k;
    EXPECT_GT (s[11100], settled * 0.4);
    EXPECT_NEAR (s.back(), settled, settled * 0.01);
}

TEST (EnvEngine, PreFilterCutoffsGlideOneStepPerBlock)
{
    // A parameter glide maps the low-pass from 100 Hz, prepare from 200 Hz (to 15 kHz at 48 kHz).
    EnvRig rig;
    rig.prepare();
    EXPECT_NEAR (rig.engine.getLowpass().cutoff, 15000.0f, 0.01f);
    EXPECT_NEAR (rig.engine.getHighpass().cutoff, 20.0f, 1.0e-3f);

    juce::AudioBuffer<float> silence (1, 480 * 30);
    silence.clear();
    rig.set ("hp", 0.5f);
    rig.set ("lp", 0.25f);
    rig.run (silence, nullptr, 480); // 30 blocks

    // 24 steps at 48 kHz (0.5 ms): long settled after 30 blocks.
    EXPECT_NEAR (rig.engine.getHighpass().cutoff, std::sqrt (20.0 * 1000.0), 0.05);
    EXPECT_NEAR (rig.engine.getLowpass().cutoff, 100.0 * std::pow (150.0, 0.25), 0.1);

    rig.prepare();
    EXPECT_NEAR (rig.engine.getLowpass().cutoff, 200.0 * std::pow (75.0, 0.25), 0.1);
    EXPECT_NEAR (rig.engine.getHighpass().cutoff, std::sqrt (20.0 * 1000.0), 0.05);

    // One block moves the highpass by one of its 22 steps at 44.1 kHz.
    EnvRig slow (44100.0, 441);
    slow.prepare();
    slow.set ("hp", 1.0f);
    auto one = juce::AudioBuffer<float> (1, 441);
    one.clear();
    slow.run (one, nullptr, 441);
    EXPECT_NEAR (slow.engine.getHighpass().cutoff, 20.0 * std::pow (50.0, 1.0 / 22.0), 0.01);
    auto rest = juce::AudioBuffer<float> (1, 441 * 20);
    rest.clear();
    slow.run (rest, nullptr, 441);
    EXPECT_LT (slow.engine.getHighpass().cutoff, 999.0f);
    slow.run (one, nullptr, 441);
    EXPECT_NEAR (slow.engine.getHighpass().cutoff, 1000.0f, 0.05f);

    // At 22.05 kHz the low-pass top is 0.409 of the sample rate.
    EnvRig low (22050.0, 441);
    low.prepare();
    EXPECT_NEAR (low.engine.getLowpass().cutoff, 0.409 * 22050.0, 0.5);
}

TEST (EnvEngine, ANonFiniteInputSampleDoesNotStickInTheFollower)
{
    for (const float delay : { 0.0f, 0.5f })
    {
        EnvRig clean, hit;
        clean.set ("delay", delay);
        hit.set ("delay", delay);
        clean.prepare();
        hit.prepare();
        auto a = sineThenSilence (1, 48000.0, 96000, 96000, 0.2f);
        auto b = a;
        b.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
        b.setSample (0, 2000, std::numeric_limits<float>::infinity());
        const auto ya = clean.run (a);
        const auto yb = hit.run (b);
        for (const float v : yb)
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << v;
        EXPECT_NEAR (yb.back(), ya.back(), ya.back() * 0.01) << "delay " << delay;
    }
}

TEST (EnvParamBlock, IdsAndFields)
{
    EnvelopeFollowerParams block;
    EXPECT_TRUE (block.dirty.load());
    EnvelopeFollower::buildParameterIds (block, 0);
    const juce::StringArray expected { "env_unit1_hp", "env_unit1_lp", "env_unit1_atk", "env_unit1_rel", "env_unit1_gain",
                                       "env_unit1_smth", "env_unit1_amp", "env_unit1_delay", "env_unit1_inv", "env_unit1_sc" };
    EXPECT_EQ (block.ids, expected);

    EnvelopeFollowerParams second;
    EnvelopeFollower::buildParameterIds (second, 1);
    EXPECT_EQ (second.ids[9], "env_unit2_sc");

    block.setField (EnvelopeFollowerParams::Field::delay, 0.3f);
    block.setField (EnvelopeFollowerParams::Field::sideChain, 0.2f);
    block.setField (EnvelopeFollowerParams::Field::invert, 0.0f);
    EXPECT_FLOAT_EQ (block.delay.load(), 0.3f);
    EXPECT_TRUE (block.sideChain.load());
    EXPECT_FALSE (block.invert.load());

    // Every block clears the dirty flag; every write sets it.
    EnvelopeFollowerParams params;
    EnvelopeFollower engine (params, 0);
    engine.prepare ({ 48000.0, 64, 2 });
    juce::AudioBuffer<float> in (2, 64), out (1, 64);
    in.clear();
    juce::dsp::AudioBlock<float> main (in), o (out), sc;
    engine.process (o, main, sc, 0.0f, false, 64);
    EXPECT_FALSE (params.dirty.load());
    params.setField (EnvelopeFollowerParams::Field::amount, 1.0f);
    EXPECT_TRUE (params.dirty.load());
}

TEST (EnvelopeDetector, CoefficientFromTimeAndRate)
{
    FollowerTimeConstant d;
    d.setSampleRate (48000.0f);
    d.setTime (0.01f);
    EXPECT_NEAR (d.getCoefficient(), std::exp (-1.0 / 480.0), 1.0e-7);

    AttackReleaseTimes f;
    f.setSampleRate (44100.0f);
    f.setAttackTime (0.1f);
    f.setReleaseTime (0.2f);
    EXPECT_EQ (f.getSampleRate(), 44100.0f);
    EXPECT_NEAR (f.getAttackCoefficient(), std::exp (-1.0 / 4410.0), 1.0e-7);
    EXPECT_NEAR (f.getReleaseCoefficient(), std::exp (-1.0 / 8820.0), 1.0e-7);
}

// A stretch written as a block (as the follower does while the delay is 0: filled in place
// when it fits before the ring's end, copied in otherwise) must leave the line as the same
// samples written one at a time: a delay set afterwards reads the same history, also across
// the ring's wrap and with blocks that end on it.
TEST (EnvDelayLine, BlockWritesLeaveTheSameHistoryAsSampleWrites)
{
    constexpr float rate = 1000.0f; // a ring of 500 places
    for (int blockSize : { 1, 17, 250, 499, 500, 501, 1200 })
    {
        SCOPED_TRACE (blockSize);
        EnvDelayLine bySample, byBlock, inPlace;
        bySample.prepare (rate);
        byBlock.prepare (rate);
        inPlace.prepare (rate);
        ASSERT_EQ (bySample.getLength(), 500);

        std::vector<float> block ((size_t) blockSize);
        int written = 0;
        for (int b = 0; written < 1733; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                block[(size_t) i] = (float) (written + i) + 0.5f;
                EXPECT_EQ (bySample.processSample (block[(size_t) i]), block[(size_t) i]);
            }
            byBlock.write (block.data(), blockSize);
            if (blockSize <= inPlace.spaceBeforeEnd())
            {
                std::copy (block.begin(), block.end(), inPlace.nextWrite());
                inPlace.advance (blockSize);
            }
            else
            {
                inPlace.write (block.data(), blockSize);
            }
            written += blockSize;
        }

        for (int delay : { 1, 123, 499 })
        {
            bySample.setDelaySamples (delay);
            byBlock.setDelaySamples (delay);
            inPlace.setDelaySamples (delay);
            for (int i = 0; i < 40; ++i)
            {
                const float x = -1.0f - (float) i;
                const float expected = bySample.processSample (x);
                ASSERT_EQ (byBlock.processSample (x), expected) << "delay " << delay << ", sample " << i;
                ASSERT_EQ (inPlace.processSample (x), expected) << "in place, delay " << delay << ", sample " << i;
            }
        }
    }
}

// The follower reads its controls only after a change, after a prepare and while a glide runs.
// Against a follower made to read them every block, changes made on another thread between
// blocks (a delay that glides over four blocks, filter, gain, amount, inversion, smoothing and
// attack) give the same output to the bit, from the block after each change on.
TEST (EnvelopeFollowerEngine, ControlsReadOnlyAfterChangesGiveTheOutputOfEveryBlockReading)
{
    constexpr int blockSize = 64, numBlocks = 60;
    EnvRig tested, everyBlock, untouched;
    for (auto* rig : { &tested, &everyBlock, &untouched })
        rig->prepare();

    struct Change
    {
        int block;
        const char* suffix;
        float plain;
    };
    const Change changes[] = {
        { 5, "delay", 0.3f },
        { 12, "hp", 0.4f },
        { 20, "gain", 0.6f },
        { 28, "amp", 0.5f },
        { 28, "inv", 1.0f },
        { 35, "smth", 0.5f },
        { 40, "atk", 0.2f },
        { 47, "delay", 0.0f },
    };

    bool changedSomething = false;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto& c : changes)
            if (c.block == b)
            {
                std::thread writer ([&] { tested.set (c.suffix, c.plain); });
                writer.join();
                everyBlock.set (c.suffix, c.plain);
            }
        everyBlock.params.dirty = true;

        std::vector<float> outputs[3];
        int k = 0;
        for (auto* rig : { &tested, &everyBlock, &untouched })
        {
            juce::AudioBuffer<float> in (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    in.setSample (ch, i, 0.6f * (float) std::sin (2.0 * pi * 220.0 * (b * blockSize + i) / 48000.0 + ch));
            outputs[k++] = rig->run (in, nullptr, blockSize);
        }
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (outputs[0][(size_t) i], outputs[1][(size_t) i]) << "block " << b << ", sample " << i;
        changedSomething |= outputs[0] != outputs[2];
    }
    EXPECT_TRUE (changedSomething);
}

// While the delay is 0 the follower still records what it rectifies, for a delay set later: its
// line then holds the history a follower with a delay wrote sample by sample, also with blocks
// that cross the ring's end (448 does not divide the ring of 24000 places).
TEST (EnvelopeFollowerEngine, WithoutDelayTheLineStillRecordsTheRectifiedHistory)
{
    constexpr int blockSize = 448, numBlocks = 60;
    EnvRig plain (48000.0, blockSize), delayed (48000.0, blockSize);
    delayed.set ("delay", 0.5f);
    for (auto* rig : { &plain, &delayed })
        rig->prepare();
    ASSERT_EQ (plain.engine.getDelayLine().getLength(), 24000);

    for (int b = 0; b < numBlocks; ++b)
        for (auto* rig : { &plain, &delayed })
        {
            juce::AudioBuffer<float> in (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    in.setSample (ch, i, 0.5f * (float) std::sin (2.0 * pi * 330.0 * (b * blockSize + i) / 48000.0 + ch));
            rig->run (in, nullptr, blockSize);
        }
    ASSERT_EQ (plain.engine.getDelayLine().getDelaySamples(), 0);
    ASSERT_GT (delayed.engine.getDelayLine().getDelaySamples(), 0);

    EnvDelayLine recorded = plain.engine.getDelayLine(), reference = delayed.engine.getDelayLine();
    bool heardSomething = false;
    for (int delay : { 1, 447, 448, 449, 5000, 23999 })
    {
        recorded.setDelaySamples (delay);
        reference.setDelaySamples (delay);
        for (int i = 0; i < 8; ++i)
        {
            const float expected = reference.processSample (0.0f);
            ASSERT_EQ (recorded.processSample (0.0f), expected) << "delay " << delay << ", sample " << i;
            heardSomething |= expected > 0.0f;
        }
    }
    EXPECT_TRUE (heardSomething);
}

// A stereo source takes the follower's one-loop path whenever gain and amount rest, the delay is
// 0 and the block fits before the ring's end; a source of three channels (of which the first two
// are heard) takes the separate passes. Both must give the same bits: output, the attenuated
// channels and the recorded history, with block sizes that leave a tail of one to three samples,
// with and without inversion, with a clipping gain, and across changes of amount and gain (whose
// ramps run in the separate passes) and delay, after which the one loop takes over again.
TEST (EnvelopeFollowerEngine, StereoOneLoopPathMatchesTheSeparatePassesBitForBit)
{
    constexpr int total = 4800;
    for (bool invert : { false, true })
        for (int blockSize : { 1, 3, 6, 32, 37, 480 })
        {
            SCOPED_TRACE (testing::Message() << "invert " << invert << ", block " << blockSize);
            EnvRig stereo (48000.0, 480), wide (48000.0, 480);
            for (auto* rig : { &stereo, &wide })
            {
                rig->set ("inv", invert ? 1.0f : 0.0f);
                rig->set ("gain", 0.7f);
                rig->set ("smth", 0.4f);
                rig->set ("atk", 0.1f);
                rig->prepare();
            }

            juce::AudioBuffer<float> two (2, total), three (3, total);
            for (int i = 0; i < total; ++i)
            {
                const float envelopeShape = i < 1800 ? 1.0f : (i < 3000 ? 0.0f : 0.3f);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float x = envelopeShape * (float) std::sin (2.0 * pi * (440.0 + 110.0 * ch) * i / 48000.0);
                    two.setSample (ch, i, x);
                    three.setSample (ch, i, x);
                }
                three.setSample (2, i, 0.25f);
            }

            // Each fifth starts with a change: amount and gain ramps, a delay, the delay gone again.
            std::vector<float> expected, got;
            const std::pair<const char*, float> changes[] = { { "gain", 0.7f }, { "amp", 0.6f }, { "gain", 0.2f }, { "delay", 0.3f }, { "delay", 0.0f } };
            const int fifth = (total / 5 / blockSize) * blockSize;
            for (int q = 0; q < 5; ++q)
            {
                const int from = q * fifth, count = q < 4 ? fifth : total - from;
                for (auto* rig : { &stereo, &wide })
                    rig->set (changes[q].first, changes[q].second);
                juce::AudioBuffer<float> twoPart (two.getArrayOfWritePointers(), 2, from, count);
                juce::AudioBuffer<float> threePart (three.getArrayOfWritePointers(), 3, from, count);
                const auto e = wide.run (threePart, nullptr, blockSize);
                const auto g = stereo.run (twoPart, nullptr, blockSize);
                expected.insert (expected.end(), e.begin(), e.end());
                got.insert (got.end(), g.begin(), g.end());
                if (q == 3)
                {
                    ASSERT_GT (stereo.engine.getDelayLine().getDelaySamples(), 0);
                }
            }

            ASSERT_EQ (got.size(), expected.size());
            bool heardSomething = false, clipped = false;
            for (size_t i = 0; i < got.size(); ++i)
            {
                ASSERT_EQ (std::memcmp (&got[i], &expected[i], sizeof (float)), 0) << "sample " << i << ": " << got[i] << " vs " << expected[i];
                heardSomething |= got[i] != (invert ? 1.0f : 0.0f);
                clipped |= invert ? got[i] <= 1.0f - 0.99999f : got[i] >= 0.99999f;
            }
            EXPECT_TRUE (heardSomething);
            EXPECT_TRUE (clipped);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < (int) got.size(); ++i)
                    ASSERT_EQ (std::memcmp (two.getReadPointer (ch) + i, three.getReadPointer (ch) + i, sizeof (float)), 0)
                        << "channel " << ch << ", sample " << i;
            EXPECT_EQ (stereo.engine.getEnvelope(), wide.engine.getEnvelope());

            EnvDelayLine recorded = stereo.engine.getDelayLine(), reference = wide.engine.getDelayLine();
            for (int delay : { 1, blockSize, total / 2 })
            {
                recorded.setDelaySamples (delay);
                reference.setDelaySamples (delay);
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ (recorded.processSample (0.0f), reference.processSample (0.0f)) << "delay " << delay;
            }
        }
}
