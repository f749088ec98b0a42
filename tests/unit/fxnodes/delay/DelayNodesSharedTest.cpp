#include "DelayTestSupport.h"

#include <limits>

#include "fxnodes/delay/FeedbackDelayBase.h"
#include "fxnodes/delay/HaasDelay.h"
#include "fxnodes/delay/MultiTapDelay.h"

using namespace mbfx::nodes;

// Behaviour all five delay types share: the 0.35 s glide of their delay times, and tone filter
// cutoffs that stay below Nyquist at every sample rate.

using namespace delaytest;

namespace
{
    // The time glide of any of the five delay nodes.
    const delay::TimeGlide& glideOf (EffectNode& node)
    {
        if (auto* feedbackDelay = dynamic_cast<delay::FeedbackDelayBase*> (&node))
            return feedbackDelay->getTimeGlide();
        if (auto* multiTap = dynamic_cast<delay::MultiTapDelay*> (&node))
            return multiTap->getTimeGlide();
        return dynamic_cast<delay::HaasDelay&> (node).getTimeGlide();
    }

    // The tone filter of a delay node with feedback.
    const mbfx::dsp::FilterPair& toneOf (EffectNode& node)
    {
        if (auto* multiTap = dynamic_cast<delay::MultiTapDelay*> (&node))
            return multiTap->getToneFilter();
        return dynamic_cast<delay::FeedbackDelayBase&> (node).getToneFilter();
    }

    // The glided time of a channel at the end of the last block (the glide's block holds one
    // delay time per sample).
    float glidedTime (NodeRunner& runner, int channel, int lastBlockSize)
    {
        return glideOf (runner.getNode()).times.getSample (channel, lastBlockSize - 1);
    }

    struct GlideCase
    {
        EffectType type;
        int knob;
        float from, to;
    };
}

TEST (FxNodeDelayGlide, TimesGlideWithTheTimeConstantAndArriveExactly)
{
    // A time change moves the delay 1 - 1/e of the way in 0.35 s and then lands on the new time
    // exactly (a follower on the absolute time would stall 5 to 20 samples short at 44.1 kHz).
    const int bs = 441; // 0.35 s = 35 blocks
    const GlideCase cases[] = {
        { EffectType::simpleDelay, 0, 0.5f, 1.0f },
        { EffectType::simpleDelay, 0, 1.0f, 0.0f },
        { EffectType::pingPongDelay, 0, 0.5f, 1.0f },
        { EffectType::pingPongDelay, 1, 0.3f, 0.9f },
        { EffectType::reverseDelay, 0, 0.5f, 1.0f },
        { EffectType::multiTapDelay, 0, 0.5f, 1.0f },
        { EffectType::multiTapDelay, 0, 1.0f, 0.2f },
        { EffectType::haasDelay, 0, 0.25f, 1.0f },
        { EffectType::haasDelay, 1, 1.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << numberOf (c.type) << " knob" << c.knob + 1 << " " << c.from << " -> " << c.to);
        const int channel = c.type == EffectType::pingPongDelay || c.type == EffectType::haasDelay ? c.knob : 0;

        std::array<float, 4> knobs { 0.5f, 0.5f, 0.0f, 1.0f };
        knobs[(size_t) c.knob] = c.from;
        auto owner = makeRunner (c.type, knobs, { 0, 0, 0, 0 }, 120.0f, fs, bs);
        runSilence (*owner, 50 * bs, bs);
        const float start = glidedTime (*owner, channel, bs);

        // Where a node set to the new value from the start stands.
        knobs[(size_t) c.knob] = c.to;
        auto reference = makeRunner (c.type, knobs, { 0, 0, 0, 0 }, 120.0f, fs, bs);
        runSilence (*reference, bs, bs);
        const float target = glidedTime (*reference, channel, bs);
        ASSERT_NE (start, target);

        owner->setKnob (c.knob, c.to);
        runSilence (*owner, 35 * bs, bs);
        const double moved = (glidedTime (*owner, channel, bs) - start) / (double) (target - start);
        EXPECT_NEAR (moved, 1.0 - std::exp (-1.0), 1.0e-3);

        runSilence (*owner, (int) (8.0 * fs), bs);
        EXPECT_EQ (glidedTime (*owner, channel, bs), target);
    }
}

TEST (FxNodeDelayGlide, ArrivedTimeGivesTheExactEchoPosition)
{
    // Simple delay, knob1 0.5 -> 1: after the glide the echo of an impulse comes exactly one
    // second (44100 samples) later, with no fraction.
    const int bs = 512;
    auto owner = makeRunner (EffectType::simpleDelay, { 0.5f, 0.5f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, bs);
    runSilence (*owner, bs * 20, bs);
    owner->setKnob (0, 1.0f);
    runSilence (*owner, (int) (8.0 * fs), bs);

    auto io = nodetest::impulse (50000, 10);
    owner->process (io, bs);
    const double h0 = firstFilteredSample (cutoffAt (0.0, 25.0, 1500.0), cutoffAt (1.0, 250.0, 17000.0), fs);
    EXPECT_EQ (measure::firstAbove (io, 0, 1.0e-12f, 11), 10 + 44100);
    EXPECT_NEAR (io.getSample (0, 10 + 44100), h0, 1.0e-6);
}

TEST (FxNodeDelayToneFilter, CutoffsStayBelowNyquistAtEverySampleRate)
{
    // The low-pass tops are min(fs/2, 17000 or 18000): exactly Nyquist at 22.05 and 32 kHz,
    // where the coefficient tan(pi fc / fs) blows up. Every coefficient, after reset (which maps
    // the positions without their clamp) and after the updates, stays that of a cutoff of at
    // most 0.49 fs; elsewhere it is the mapped cutoff itself.
    struct Range
    {
        EffectType type;
        double lpMin, lpTop, hpMin, hpMax;
    };
    const Range ranges[] = {
        { EffectType::simpleDelay, 250.0, 17000.0, 25.0, 1500.0 },
        { EffectType::pingPongDelay, 200.0, 18000.0, 25.0, 1500.0 },
        { EffectType::reverseDelay, 200.0, 18000.0, 25.0, 1500.0 },
        { EffectType::multiTapDelay, 300.0, 18000.0, 160.0, 1500.0 },
    };

    for (const auto& r : ranges)
    {
        for (double fs : { 22050.0, 32000.0, 44100.0, 96000.0 })
        {
            for (float mode : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "type " << numberOf (r.type) << " at " << fs << " Hz, mode " << mode);
                auto owner = makeRunner (r.type, { 0.5f, 0.5f, 0.9f, 1.0f }, { 0, 0, 0, mode }, 120.0f, fs, 256);
                const auto& tone = toneOf (owner->getNode());

                const double lpTop = std::max (std::min (fs / 2, r.lpTop), r.lpMin);
                const double limit = onePoleG (measure::heldCutoffRatio * fs, fs);
                EXPECT_LE (tone.lowpass.G, limit + 1.0e-6);
                EXPECT_GT (tone.lowpass.G, 0.0f);

                auto io = nodetest::whiteNoise ((int) (0.5 * fs), 1.0f);
                owner->process (io, 256);
                EXPECT_LE (measure::peak (io), 16.0f);

                // Low-pass at its top in either mode (knob4 = 1); high-pass at its top in
                // high-pass mode, at its bottom otherwise.
                const double lpExpected = onePoleG (measure::heldCutoff (cutoffAt (1.0, r.lpMin, lpTop), fs), fs);
                const double hpExpected = onePoleG (cutoffAt (mode > 0 ? 1.0 : 0.0, r.hpMin, r.hpMax), fs);
                EXPECT_NEAR (tone.lowpass.G, lpExpected, 1.0e-5);
                EXPECT_NEAR (tone.highpass.G, hpExpected, 1.0e-5);
            }
        }
    }
}

TEST (FxNodeDelayGlide, PrepareSizesAZeroedTimesBlockAndGivesTheFollowerTheGlideTime)
{
    delay::TimeGlide glide;

    for (int round = 0; round < 2; ++round)
    {
        glide.prepare ({ 48000.0, 128, 2 });

        EXPECT_EQ (glide.follower.sampleRate, 48000.0f);
        EXPECT_FLOAT_EQ (glide.follower.riseCoefficient, 1.0f / (0.35f * 48000.0f));
        EXPECT_FLOAT_EQ (glide.follower.fallCoefficient, 1.0f / (0.35f * 48000.0f));
        EXPECT_EQ (glide.follower.state[0], 0.0f);
        EXPECT_EQ (glide.reference[1], 0.0f);
        ASSERT_EQ (glide.times.getNumChannels(), 2);
        ASSERT_EQ (glide.times.getNumSamples(), 128);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ (glide.times.getSample (ch, i), 0.0f) << "round " << round;

        // Leave something behind for the next round to clear.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (glide.channel (ch), 0.5f, 128);
        glide.glide (128);
        ASSERT_NE (glide.follower.state[0], 0.0f);
    }
}

TEST (FxNodeDelayLines, ASecondPrepareStartsFromSilentLines)
{
    // Echoes of a run before the prepare must not come back after it. The run is longer than
    // the longest line, so that every place of every line holds some of it.
    const double fs = 44100.0;
    const int bs = 256;

    for (auto type : { EffectType::simpleDelay, EffectType::pingPongDelay, EffectType::reverseDelay, EffectType::haasDelay })
    {
        SCOPED_TRACE (testing::Message() << "type " << numberOf (type));
        auto owner = makeRunner (type, { 0.2f, 0.3f, 0.9f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, bs);
        auto noise = nodetest::whiteNoise ((int) (2.0 * fs), 0.5f);
        owner->process (noise, bs);
        ASSERT_GT (measure::rms (noise, 0, noise.getNumSamples() / 2, noise.getNumSamples()), 0.01);

        owner->getNode().prepare ({ fs, (juce::uint32) bs, 2 });
        auto after = nodetest::silence ((int) (1.5 * fs));
        owner->process (after, bs);
        EXPECT_EQ (measure::peak (after), 0.0f);
    }
}
