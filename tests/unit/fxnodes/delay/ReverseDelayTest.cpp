#include "DelayTestSupport.h"

#include "fxnodes/delay/ReverseDelay.h"

using namespace mbfx::nodes::delay;
using namespace mbfx::nodes;

using namespace delaytest;

namespace
{
    constexpr auto kRevDelay = EffectType::reverseDelay;

    const double reverseH0 = firstFilteredSample (cutoffAt (0.0, 25.0, 1500.0), cutoffAt (1.0, 200.0, 18000.0), fs);

    // The window over a segment of length len at position p: two humps of |sin|^0.9.
    double windowAt (int p, int len)
    {
        return std::pow (std::abs (std::sin (2.0 * pi * p / len)), 0.9);
    }

    ReverseDelay& revNode (NodeRunner& runner)
    {
        return dynamic_cast<ReverseDelay&> (runner.getNode());
    }

    double offsetRatio (double k)
    {
        return k > 0.5 ? 1.0 + 0.29999995 * std::pow (2.0 * k - 1.0, 3.0) : 0.7 + 0.3 * std::pow (2.0 * k, 0.3333);
    }
}

TEST (FxNodeRevDelay, WindowTableHoldsTwoHumps)
{
    ReverseDelay node;
    for (int i : { 0, 1, 100, 511, 512, 700, 1023, 1300, 1534, 1535, 2000, 2046, 2047 })
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (node.windowAt (i), std::pow (std::abs (std::sin (pi * i / 1023.0)), 0.9), 1.0e-5);
    }
    EXPECT_EQ (node.windowAt (ReverseDelay::kWindowTableSize), 0.0f);
}

TEST (FxNodeRevDelay, ImpulseComesBackReversedUnderTheWindowThenDelayed)
{
    // knob1 = 0.5: segments of floor(0.17320625 fs) = 7638 samples starting at the first sample,
    // and a ring delay of 7638.4 samples. An impulse at position q of a segment is played at
    // position len - q (in the same segment for q < len/2, in the next for q > len/2), weighted
    // by the window there, and leaves the ring one delay time later.
    const int len = 7638;
    const double ring = 0.17320625 * fs;
    const int D = (int) ring;
    const double f = ring - D;
    const int segmentStart = 7 * len;

    for (int q : { 1000, 1909, 3000, 4000, 5000, 6500 })
    {
        SCOPED_TRACE (q);
        auto owner = makeRunner (kRevDelay, { 0.5f, 0.5f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
        const int played = segmentStart + len - q + (2 * q > len ? len : 0);
        auto io = nodetest::impulse (played + D + 50, segmentStart + q);
        owner->process (io, blockSize);

        const int p = len - q;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (measure::firstAbove (io, ch, 1.0e-12f, segmentStart), played + D);
            EXPECT_NEAR (io.getSample (ch, played + D), headroom * windowAt (p, len) * (1.0 - f) * reverseH0, 2.0e-3 * reverseH0);
        }
    }
}

TEST (FxNodeRevDelay, ActiveOffsetGivesTheRightChannelItsOwnSegments)
{
    // knob2 = 0.25: right time = left x (0.7 + 0.3 x 0.5^0.3333); the right channel runs its own
    // segments of floor(right time x fs) from the first sample, and its ring delay is that time.
    const double rightTime = 0.17320625 * offsetRatio (0.25);
    const int len = (int) std::floor (rightTime * fs);
    const double ring = rightTime * fs;
    const int D = (int) ring;
    const double f = ring - D;
    const int segmentStart = 8 * len;

    for (int q : { 700, 2500, 5000 })
    {
        SCOPED_TRACE (q);
        auto owner = makeRunner (kRevDelay, { 0.5f, 0.25f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
        const int played = segmentStart + len - q + (2 * q > len ? len : 0);
        auto io = nodetest::silence (played + D + 50);
        io.setSample (1, segmentStart + q, 1.0f);
        owner->process (io, blockSize);

        EXPECT_EQ (measure::firstAbove (io, 1, 1.0e-12f, segmentStart), played + D);
        EXPECT_NEAR (io.getSample (1, played + D), headroom * windowAt (len - q, len) * (1.0 - f) * reverseH0, 0.01 * reverseH0);
        EXPECT_EQ (measure::firstAbove (io, 0, 0.0f), -1) << "the left channel had no input";
    }
}

TEST (FxNodeRevDelay, LongestRightSegmentFitsTheReverseBuffer)
{
    // knob1 = 1 and knob2 = 1: a right time of 1.29999995 s, segments of 57329 samples at
    // 44.1 kHz (beyond trunc(fs) + 5000). The impulse comes back reversed from inside the
    // segment and one ring delay (57329.998 samples) later.
    const int len = 57329;
    const int D = 57329;
    const int q = 10000;
    auto owner = makeRunner (kRevDelay, { 1.0f, 1.0f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
    const int played = len + len - q;
    auto io = nodetest::silence (played + D + 50);
    io.setSample (1, len + q, 1.0f);
    owner->process (io, blockSize);

    EXPECT_EQ (measure::firstAbove (io, 1, 1.0e-12f, len), played + D);
    EXPECT_GE (ReverseDelay::reverseBufferSamplesFor (fs), len + 1);
}

TEST (FxNodeRevDelay, LeftTimeChangeRestartsTheSegmentRightTimeChangeDoesNot)
{
    auto owner = makeRunner (kRevDelay, { 0.5f, 0.25f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
    auto& node = revNode (*owner);
    runSilence (*owner, 10 * blockSize + 37, blockSize);

    // A new left time restarts the left segment at the first sample of the next block.
    const int rightBefore = node.segmentPosition (1);
    owner->setKnob (0, 0.6f);
    runSilence (*owner, blockSize, blockSize);
    EXPECT_EQ (node.segmentPosition (0), blockSize);
    EXPECT_EQ (node.segmentPosition (1), rightBefore + blockSize);

    // A new right time alone lets both segments run on.
    const int leftBefore = node.segmentPosition (0);
    owner->setKnob (1, 0.3f);
    runSilence (*owner, blockSize, blockSize);
    EXPECT_EQ (node.segmentPosition (0), leftBefore + blockSize);
    EXPECT_EQ (node.segmentPosition (1), rightBefore + 2 * blockSize);
}

TEST (FxNodeRevDelay, UnusedRightPositionStaysBoundedAndRestartsWhenTheOffsetTurnsOn)
{
    // While knob2 is exactly 0.5 the right position is not used; it must not count up without
    // bound (an int would overflow after hours). Once the offset is active it restarts.
    auto owner = makeRunner (kRevDelay, { 0.2f, 0.5f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
    auto& node = revNode (*owner);
    const int samples = (int) (4.0 * fs);
    runSilence (*owner, samples, blockSize);

    EXPECT_LE (node.segmentPosition (1), ReverseDelay::reverseBufferSamplesFor (fs));
    EXPECT_LT (node.segmentPosition (1), samples);

    owner->setKnob (1, 0.75f);
    runSilence (*owner, 100, blockSize);
    EXPECT_EQ (node.segmentPosition (1), 100);
}

TEST (FxNodeRevDelay, FeedbackGainTopsOutAt105)
{
    // Repeats of the reversed burst leave the ring every 7638.4 samples, scaled by
    // g = 1.05 f^0.8 (f = knob3 held to 0.01..1), the saturator's slope and the tone filter.
    const double f0 = 1000.0;
    const int ring = 7638;
    const double filter = measure::onePoleHighpass (f0, cutoffAt (0.0, 25.0, 1500.0), fs) * measure::onePoleLowpass (f0, cutoffAt (1.0, 200.0, 18000.0), fs);
    const int segmentStart = 7 * ring;

    for (float knob3 : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (knob3);
        const double expected = 1.05 * std::pow (std::max (0.01, (double) knob3), 0.8) * 0.957499 * filter;
        auto owner = makeRunner (kRevDelay, { 0.5f, 0.5f, knob3, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);

        // A burst in the first half of a segment plays reversed in its second half.
        auto io = toneBurst (segmentStart + 4 * ring, segmentStart + 200, 3000, f0, fs, 0.01f);
        owner->process (io, blockSize);

        const int from = segmentStart + ring / 2 + ring;
        const double first = measure::rms (io, 0, from, from + ring / 2);
        const double second = measure::rms (io, 0, from + ring, from + ring + ring / 2);
        EXPECT_NEAR (second / first, expected, 0.01 * expected + 1.0e-4);
    }
}
