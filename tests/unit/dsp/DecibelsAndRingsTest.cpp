/*
 * Tests small DSP helpers against worked values. They cover decibel-to-gain conversion with its
 * silent floor, ramp step counts, index arithmetic and interpolated reads on a ring buffer, and
 * PhaseClock's tempo clamp with the beat length it derives. Each test pins edge cases such as NaN,
 * negative inputs and wrap-around.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/Decibels.h"
#include "dsp/PhaseClock.h"
#include "dsp/Ramps.h"
#include "dsp/RingRead.h"

using namespace mbfx::dsp;

TEST (DspDecibels, GainFromDecibelsIsSilentAtAndBelowMinus100)
{
    EXPECT_FLOAT_EQ (gainFromDecibels (0.0f), 1.0f);
    EXPECT_NEAR (gainFromDecibels (6.0f), std::pow (10.0, 6.0 / 20.0), 1e-6);
    EXPECT_NEAR (gainFromDecibels (-12.0f), std::pow (10.0, -12.0 / 20.0), 1e-7);
    EXPECT_NEAR (gainFromDecibels (-99.9f), std::pow (10.0, -99.9 / 20.0), 1e-10);
    EXPECT_GT (gainFromDecibels (-99.9f), 0.0f);

    // From -100 dB down the gain is exactly 0, not 10^-5, and minus infinity and NaN give 0 as
    // well.
    EXPECT_EQ (gainFromDecibels (-100.0f), 0.0f);
    EXPECT_EQ (gainFromDecibels (-140.0f), 0.0f);
    EXPECT_EQ (gainFromDecibels (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (gainFromDecibels (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (DspRamps, StepCountIsTheFloorOfRateTimesSecondsAndNeverNegative)
{
    EXPECT_EQ (stepCount (44100.0, 0.13f), 5732); // 0.13f widened: 5732.99...
    // The same time given as a double floors to 5733, so passing float or double can change the
    // count by one.
    EXPECT_EQ (stepCount (44100.0, 0.13), 5733);
    EXPECT_EQ (stepCount (48000.0, 0.0005f), 24);
    // 44100 x 0.0005 = 22.05 floors to 22, while 48000 x 0.0005 gives 24.
    EXPECT_EQ (stepCount (44100.0, 0.0005f), 22);
    EXPECT_EQ (stepCount (48000.0, 0.0), 0);
    // A negative time or NaN gives 0 steps, never a negative count.
    EXPECT_EQ (stepCount (48000.0, -0.01), 0);
    EXPECT_EQ (stepCount (48000.0, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST (DspRingRead, IndexBehindWrapsOnceAroundTheRing)
{
    struct Case
    {
        int position, distance, ringLength, expected;
    };
    // A distance equal to ringLength comes back to the same place: 9 - 10 wraps to 9. The case 0 -
    // 1 shows the simple wrap to 9.
    const Case cases[] = {
        { 5, 0, 10, 5 },
        { 5, 3, 10, 2 },
        { 5, 5, 10, 0 },
        { 5, 6, 10, 9 },
        { 0, 1, 10, 9 },
        { 0, 10, 10, 0 },
        { 9, 10, 10, 9 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ringIndexBehind (c.position, c.distance, c.ringLength), c.expected)
            << c.position << " - " << c.distance << " in " << c.ringLength;
}

TEST (DspRingRead, ReadBehindInterpolatesTowardsTheOlderSample)
{
    // Written in order 0, 1, 2, ... 7 into a ring of 8; the next write goes to place 3, so the
    // sample written d steps ago (value 7 - (d - 1)) sits d places behind place 3.
    const float ring[8] = { 5.0f, 6.0f, 7.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f };
    const int writePos = 3;

    EXPECT_EQ (readRingBehind (ring, 8, writePos, 1, 0.0f), 7.0f);
    EXPECT_EQ (readRingBehind (ring, 8, writePos, 3, 0.0f), 5.0f);
    EXPECT_EQ (readRingBehind (ring, 8, writePos, 3, 1.0f), 4.0f); // wraps to the end
    // Two behind place 3 is place 1 (6), and the older neighbour is place 0 (5): 6 x 0.75 + 5 x
    // 0.25 = 5.75.
    EXPECT_EQ (readRingBehind (ring, 8, writePos, 2, 0.25f), 5.75f);
    EXPECT_EQ (readRingBehind (ring, 8, writePos, 7, 1.0f), 0.0f); // the oldest sample
}

TEST (LfoPhaseClock, TempoIsHeldToTenBpmAndSetsTheBeatLength)
{
    PhaseClock clock;
    // At 48 kHz the default 120 bpm gives 48000 x 60 / 120 = 24000 samples per beat.
    clock.prepare ({ 48000.0, 64, 2 });
    EXPECT_EQ (clock.bpm, 120.0f);
    EXPECT_EQ (clock.samplesPerBeat, 24000.0f);

    struct Case
    {
        float bpm, expected;
    };
    // Anything under 10 bpm, including 0, negatives and NaN, is held at 10, where a beat lasts
    // 48000 x 60 / 10 = 288000 samples.
    const Case cases[] = { { 140.0f, 140.0f }, { 10.0f, 10.0f }, { 5.0f, 10.0f }, { 0.0f, 10.0f }, { -60.0f, 10.0f }, { std::numeric_limits<float>::quiet_NaN(), 10.0f } };

    for (const auto& c : cases)
    {
        clock.setTempo (c.bpm);
        EXPECT_EQ (clock.bpm, c.expected) << c.bpm;
        EXPECT_FLOAT_EQ (clock.samplesPerBeat, 48000.0f * 60.0f / c.expected) << c.bpm;
    }
}
