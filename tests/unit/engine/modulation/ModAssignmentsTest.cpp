/*
 * Tests a modulation-assignment record, a table of ten slots driven by parameter IDs.
 * buildParameterIds picks the ID prefix from its two arguments and gives the record 20 IDs, a
 * depth and a source for each slot. parameterChanged returns whether an ID belongs to the record,
 * shapes a depth value or truncates a source value, and updates the slot's enabled switch. The
 * switch is true only with a nonzero depth and a source above 0. The last test drives depth and
 * source of one slot from two threads and checks that the switch never disagrees with them.
 */
#include <gtest/gtest.h>
#include "engine/modulation/ModAssignments.h"
#include <atomic>
#include <thread>

using namespace mbfx::engine::mod;

TEST (ModAssignBlock, DepthIsShapedToSignedPowerOfTwoPointThree)
{
    struct Case
    {
        float plain, depth;
    };
    // Depth is sign(2p - 1) x |2p - 1|^2.3; for p = 0.75, 0.5^2.3 gives 0.20306, and p = 0.25
    // mirrors it to -0.20306.
    const Case cases[] = {
        { 0.0f, -1.0f },
        { 0.05f, -0.78480f },
        { 0.25f, -0.20306f },
        { 0.4f, -0.024681f },
        { 0.5f, 0.0f },
        { 0.6f, 0.024681f },
        { 0.75f, 0.20306f },
        { 0.95f, 0.78480f },
        { 1.0f, 1.0f },
    };

    ModAssignments record;
    record.buildParameterIds (1, 0);
    for (const auto& c : cases)
    {
        // The ID's digits 3 and 2 select slotIndex (3, 2).
        ASSERT_TRUE (record.parameterChanged ("mid_unit1_moddep32", c.plain));
        EXPECT_NEAR (record.depth[ModAssignments::slotIndex (3, 2)].load(), c.depth, 2.0e-5f) << c.plain;
    }
}

TEST (ModAssignBlock, FreshRecordHasEverySlotDisabled)
{
    ModAssignments record;
    for (int i = 0; i < ModAssignments::numSlots; ++i)
    {
        EXPECT_FALSE (record.enabled[i].load());
        EXPECT_EQ (record.depth[i].load(), 0.0f);
        EXPECT_EQ (record.source[i].load(), 0);
    }
    EXPECT_TRUE (record.ids.isEmpty());
}

TEST (ModAssignBlock, SlotIsEnabledOnlyWithADepthAndASource)
{
    ModAssignments record;
    record.buildParameterIds (0, 0);
    const int slot = ModAssignments::slotIndex (2, 1);

    record.parameterChanged ("low_unit1_moddep21", 1.0f);
    record.parameterChanged ("low_unit1_modsrc21", 0.9f); // truncates to 0: no source
    EXPECT_EQ (record.source[slot].load(), 0);
    EXPECT_FALSE (record.enabled[slot].load());

    record.parameterChanged ("low_unit1_modsrc21", 1.0f);
    EXPECT_TRUE (record.enabled[slot].load());

    record.parameterChanged ("low_unit1_moddep21", 0.5f); // depth 0
    EXPECT_FALSE (record.enabled[slot].load());

    // A source chosen first, then a depth.
    record.parameterChanged ("low_unit1_modsrc21", 5.0f);
    EXPECT_FALSE (record.enabled[slot].load());
    record.parameterChanged ("low_unit1_moddep21", 0.75f);
    EXPECT_TRUE (record.enabled[slot].load());
    EXPECT_NEAR (record.depth[slot].load(), 0.20306f, 2.0e-5f);
    EXPECT_EQ (record.source[slot].load(), 5);
}

TEST (ModAssignBlock, RecordsAcceptOnlyTheirOwnIds)
{
    // Arguments (0,0) give the "low_unit1" prefix, (1,0) "mid_unit1", (3,0) "master_fx" and (2,2)
    // "high_unit3".
    ModAssignments low, mid, master;
    low.buildParameterIds (0, 0);
    mid.buildParameterIds (1, 0);
    master.buildParameterIds (3, 0);

    EXPECT_EQ (low.ids.size(), 20);
    EXPECT_EQ (low.ids[0], "low_unit1_moddep11");
    EXPECT_EQ (low.ids[19], "low_unit1_modsrc52");

    EXPECT_TRUE (low.parameterChanged ("low_unit1_moddep52", 1.0f));
    // moddep52 lands in depth[9], the last of the ten slots.
    EXPECT_EQ (low.depth[9].load(), 1.0f);
    EXPECT_FALSE (mid.parameterChanged ("low_unit1_moddep52", 1.0f));
    EXPECT_EQ (mid.depth[9].load(), 0.0f);

    EXPECT_TRUE (master.parameterChanged ("master_fx_modsrc11", 3.0f));
    EXPECT_FALSE (low.parameterChanged ("master_fx_modsrc11", 3.0f));
    EXPECT_EQ (master.source[0].load(), 3);

    ModAssignments unit3;
    unit3.buildParameterIds (2, 2);
    EXPECT_TRUE (unit3.parameterChanged ("high_unit3_moddep41", 0.0f));
}

// Depth and source of one slot changed at the same moment from two threads (automation and the
// editor): after each such pair the slot's switch agrees with the depth and source it holds.
TEST (ModAssignBlock, ConcurrentDepthAndSourceChangesLeaveTheSwitchConsistent)
{
    ModAssignments record;
    record.buildParameterIds (0, 0);
    const int slot = ModAssignments::slotIndex (1, 1);
    constexpr int rounds = 50000;

    std::atomic<int> started { -1 }, finished { 0 };
    // Each writer waits until the main thread releases round r, writes once and counts the write.
    // The depth writer writes plain 0 on even rounds and 1 otherwise. The source writer writes 0
    // every third round and 1 otherwise.
    auto writer = [&] (const char* id, int period) {
        for (int r = 0; r < rounds; ++r)
        {
            while (started.load() < r)
                std::this_thread::yield();
            record.parameterChanged (id, r % period == 0 ? 0.0f : 1.0f);
            ++finished;
        }
    };
    std::thread depthWriter (writer, "low_unit1_moddep11", 2);
    std::thread sourceWriter (writer, "low_unit1_modsrc11", 3);

    int inconsistent = 0;
    for (int r = 0; r < rounds; ++r)
    {
        started = r;
        // Both writes of round r are done once the count reaches 2 x (r + 1), so the slot is
        // checked only after both changes of that round.
        while (finished.load() < 2 * (r + 1))
            std::this_thread::yield();
        const bool expected = record.depth[slot].load() != 0.0f && record.source[slot].load() > 0;
        if (record.enabled[slot].load() != expected)
            ++inconsistent;
    }
    depthWriter.join();
    sourceWriter.join();
    EXPECT_EQ (inconsistent, 0);
}
