/*
 * Checks two tempo-sync lookups. tempoSyncSeconds turns a 0..1 knob value into a note length in
 * seconds from a 22-entry table, with 1 giving the whole note and 0 giving 1/128. tempoSyncRateHz
 * turns it into a rate in hertz from a 27-entry table, with 0 giving 16/1 and 1 giving 1/64. Each
 * expected value is computed from the note's own factors and the tempo, and the name lookups are
 * checked index by index. Knob values or tempos that cannot be used give 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/TempoSync.h"

using namespace mbfx::dsp;

TEST (TempoSync, SecondsAtTheEndsAndOutsideTheTable)
{
    EXPECT_FLOAT_EQ (tempoSyncSeconds (0.0f, 120.0f), 0.015625f); // 1/128
    EXPECT_FLOAT_EQ (tempoSyncSeconds (1.0f, 120.0f), 2.0f);      // whole note
    EXPECT_EQ (tempoSyncSeconds (1.01f, 120.0f), 0.0f);           // index below 0
    EXPECT_EQ (tempoSyncSeconds (-0.1f, 120.0f), 0.0f);           // index above 21
}

TEST (TempoSync, EverySecondsEntryWithItsName)
{
    struct Entry
    {
        const char* name;
        float c;
    };
    const Entry table[22] = {
        { "1/1", 240.0f },
        { "1/2D", 180.0f },
        { "1/1T", 159.84f },
        { "1/2", 120.0f },
        { "1/4D", 90.0f },
        { "1/2T", 79.92f },
        { "1/4", 60.0f },
        { "1/8D", 45.0f },
        { "1/4T", 39.96f },
        { "1/8", 30.0f },
        { "1/16D", 22.5f },
        { "1/8T", 19.98f },
        { "1/16", 15.0f },
        { "1/32D", 11.25f },
        { "1/16T", 9.99f },
        { "1/32", 7.5f },
        { "1/64D", 5.625f },
        { "1/32T", 4.995f },
        { "1/64", 3.75f },
        { "1/128D", 2.8125f },
        { "1/64T", 2.4975f },
        { "1/128", 1.875f },
    };

    // ASSERT rather than EXPECT, so the loop below never reads past the local table when the count
    // differs.
    ASSERT_EQ (tempoSyncSecondsCount, 22);
    for (int i = 0; i < 22; ++i)
    {
        // The middle of the knob range that selects index i.
        const float x = ((float) (21 - i) + 0.5f) / 21.9999f;
        // The seconds are c / bpm. For example, "1/4" at 120 bpm gives 60 / 120 = 0.5 s, and "1/1"
        // gives 240 / 120 = 2 s.
        EXPECT_FLOAT_EQ (tempoSyncSeconds (x, 120.0f), table[i].c / 120.0f) << table[i].name;
        EXPECT_FLOAT_EQ (tempoSyncSeconds (x, 90.0f), table[i].c / 90.0f) << table[i].name;
        EXPECT_STREQ (tempoSyncSecondsName (i), table[i].name);
    }
}

TEST (TempoSync, RateAtTheEndsAndOutsideTheTable)
{
    // Index 0 is "16/1". With a whole note of 2 s at 120 bpm, the rate is 1 / (2 × 16) = 0.03125
    // Hz.
    EXPECT_FLOAT_EQ (tempoSyncRateHz (0.0f, 120.0f), 0.03125f); // "16/1"
    EXPECT_FLOAT_EQ (tempoSyncRateHz (1.0f, 120.0f), 32.0f);    // "1/64", index 26
    EXPECT_EQ (tempoSyncRateHz (1.001f, 120.0f), 0.0f);         // index 27
    // Conversion toward zero: a product just below 0 still selects index 0.
    EXPECT_FLOAT_EQ (tempoSyncRateHz (-0.01f, 120.0f), 0.03125f);
    // Here -0.04 × 26.9999 ≈ -1.08 truncates to -1, which lies outside the table.
    EXPECT_EQ (tempoSyncRateHz (-0.04f, 120.0f), 0.0f);
}

TEST (TempoSync, EveryRateEntryWithItsName)
{
    // Dotted entries multiply the rate by this factor of about two thirds, and triplet entries
    // multiply it by 1.5.
    const float dotted = 0.6666669845581055f;
    struct Entry
    {
        const char* name;
        float m, k;
    };
    const Entry table[27] = {
        { "16/1", 16.0f, 1.0f },
        { "8/1", 8.0f, 1.0f },
        { "4/1", 4.0f, 1.0f },
        { "2/1D", 2.0f, dotted },
        { "4/1T", 4.0f, 1.5f },
        { "2/1", 2.0f, 1.0f },
        { "1/1D", 1.0f, dotted },
        { "2/1T", 2.0f, 1.5f },
        { "1/1", 1.0f, 1.0f },
        { "1/2D", 0.5f, dotted },
        { "1/1T", 1.0f, 1.5f },
        { "1/2", 0.5f, 1.0f },
        { "1/4D", 0.25f, dotted },
        { "1/2T", 0.5f, 1.5f },
        { "1/4", 0.25f, 1.0f },
        { "1/8D", 0.125f, dotted },
        { "1/4T", 0.25f, 1.5f },
        { "1/8", 0.125f, 1.0f },
        { "1/16D", 0.0625f, dotted },
        { "1/8T", 0.125f, 1.5f },
        { "1/16", 0.0625f, 1.0f },
        { "1/32D", 0.03125f, dotted },
        { "1/16T", 0.0625f, 1.5f },
        { "1/32", 0.03125f, 1.0f },
        { "1/64D", 0.015625f, dotted },
        { "1/32T", 0.03125f, 1.5f },
        { "1/64", 0.015625f, 1.0f },
    };

    ASSERT_EQ (tempoSyncRateCount, 27);
    for (int i = 0; i < 27; ++i)
    {
        // The test scales by 26.9999, so each knob value lands mid-slice; for example, i = 8 gives
        // 8.5 / 26.9999 ≈ 0.315.
        const float x = ((float) i + 0.5f) / 26.9999f;
        for (float bpm : { 120.0f, 133.0f })
        {
            // w is the whole-note length in seconds, four beats of 60 / bpm: 2 s at 120 bpm and
            // about 1.805 s at 133 bpm.
            const float w = (60.0f / bpm) * 4.0f;
            // The rate is k / (w × m). For example, "1/4" at 120 bpm is 1 / (2 × 0.25) = 2 Hz, and
            // "1/4T" is three times that, 6 Hz.
            EXPECT_FLOAT_EQ (tempoSyncRateHz (x, bpm), (1.0f / (w * table[i].m)) * table[i].k) << table[i].name;
        }
        EXPECT_STREQ (tempoSyncRateName (i), table[i].name);
    }

    // At 120 bpm a whole note lasts 2 s.
    EXPECT_FLOAT_EQ (tempoSyncRateHz (8.5f / 26.9999f, 120.0f), 0.5f);
}

TEST (TempoSync, InputsThatAreNotUsableGiveZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Non-finite knob values and magnitudes far outside 0..1 must give 0 from both lookups instead
    // of selecting a table entry.
    for (float x : { nan, inf, -inf, 1.0e30f, -1.0e30f })
    {
        EXPECT_EQ (tempoSyncSeconds (x, 120.0f), 0.0f) << x;
        EXPECT_EQ (tempoSyncRateHz (x, 120.0f), 0.0f) << x;
    }

    // A tempo of zero, below zero or NaN has no usable beat length, so both lookups must give 0.
    for (float bpm : { 0.0f, -120.0f, nan })
    {
        EXPECT_EQ (tempoSyncSeconds (0.5f, bpm), 0.0f) << bpm;
        EXPECT_EQ (tempoSyncRateHz (0.5f, bpm), 0.0f) << bpm;
    }

    EXPECT_STREQ (tempoSyncSecondsName (22), "");
    EXPECT_STREQ (tempoSyncRateName (-1), "");
}
