/*
 * Pins the fixed parameter table: its 155 rows with distinct IDs, the names that repeat, the six
 * meta rows, and the ranges and defaults grouped by kind. The table is built once at namespace
 * scope and read by every test.
 */
#include <gtest/gtest.h>
#include "shell/ParameterTable.h"

using namespace mbfx::shell;

namespace
{
    const ParameterTable table;
}

TEST (ParameterTable, HasTheFixedRowsAtBothEnds)
{
    // Each band takes 39 rows, with low starting at 0, mid at 39 and high at 78, so row 39 + 12 is
    // mid's knob 3.
    ASSERT_EQ (table.ids.size(), 155);
    EXPECT_EQ (table.ids[0], "low_bandctrl_lim");
    EXPECT_EQ (table.ids[154], "xover_midhigh_moddep2");
    EXPECT_EQ (table.ids[31], "low_unit1_moddep21");
    EXPECT_EQ (table.names[31], "Low Unit1 ModDep21");
    EXPECT_EQ (table.ids[39 + 12], "mid_unit1_knob3");
    EXPECT_EQ (table.names[78 + 13], "High Unit1 Knob4");
}

TEST (ParameterTable, IdsAreDistinctButSomeNamesRepeat)
{
    juce::StringArray unique (table.ids);
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 155);

    for (int row : { 0, 39, 78 })
        EXPECT_EQ (table.names[row], "Dummy");
    EXPECT_EQ (table.names[138], "Env Unit1 LP");
    EXPECT_EQ (table.names[139], "Env Unit1 LP");
    EXPECT_EQ (table.ids[139], "env_unit1_atk");
    // The four rows from 147 carry the same names as the four rows from 151.
    for (auto [a, b] : { std::pair { 147, 151 }, { 148, 152 }, { 149, 153 }, { 150, 154 } })
        EXPECT_EQ (table.names[a], table.names[b]);
}

TEST (ParameterTable, OnlyTheBandMuteAndSoloRowsAreMeta)
{
    // Mute and solo are the second and third rows of each 39-row band.
    EXPECT_EQ (table.metaIndices, juce::Array<int> ({ 1, 2, 40, 41, 79, 80 }));
    EXPECT_FALSE (table.isMeta (118));
}

TEST (ParameterTable, RangeAndDefaultTotalsMatchThePublishedCounts)
{
    struct Kind
    {
        float end;
        float interval;
        float def;
        int expectedRows;
    };
    const Kind kinds[] = {
        { 1, 0, 0.5f, 70 },
        { 1, 0, 0.0f, 7 },
        { 1, 0, 1.0f, 3 },
        { 1, 1, 0.0f, 33 },
        { 1, 1, 1.0f, 3 },
        { 10, 1, 0.0f, 34 },
        { 22, 1, 0.0f, 3 },
        { 6, 1, 0.0f, 1 },
        { 7, 1, 0.0f, 1 },
    };

    int total = 0;
    for (const auto& k : kinds)
    {
        int count = 0;
        for (int i = 0; i < 155; ++i)
        {
            const auto& r = table.ranges.getReference (i);
            EXPECT_EQ (r.start, 0.0f);
            EXPECT_EQ (r.skew, 1.0f);
            // The kinds differ pairwise, so a row matches at most one; with the total at 155,
            // every row matches exactly one kind.
            if (r.end == k.end && r.interval == k.interval && table.defaults[i] == k.def)
                ++count;
        }
        EXPECT_EQ (count, k.expectedRows) << "end " << k.end << " interval " << k.interval << " default " << k.def;
        total += count;
    }
    EXPECT_EQ (total, 155);
}
