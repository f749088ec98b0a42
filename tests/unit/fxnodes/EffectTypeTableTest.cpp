/*
 * Checks the shared per-type table against an expected copy: four knob and four toggle labels,
 * five default values and the popup flags for each of the 23 types. It also checks the static menu
 * helpers, namely type names, item ids that are the type plus one, and the seven groups that cover
 * types 1 to 22 in order. The last test confirms that all holders of juce::SharedResourcePointer
 * share one instance, and that a fresh one is built, filled alike, once no holder remains.
 */
#include <gtest/gtest.h>

#include "fxnodes/EffectTypeTable.h"

using namespace mbfx::nodes;

namespace
{
    // One row per type, with the same layout the table uses for labels, defaults and the first
    // four popup flags.
    struct ExpectedRow
    {
        const char* knobs[4];
        const char* toggles[4];
        float defaults[5];
        bool popups[4];
    };

// Four "----" labels, as types with fewer controls use in their unused slots.
#define NONE4                          \
    {                                  \
        "----", "----", "----", "----" \
    }
#define NOPOP                      \
    {                              \
        false, false, false, false \
    }

    // Indexed by type number; row 0 is the empty "------------" type.
    const ExpectedRow expected[23] = {
        { NONE4, NONE4, { 0, 0, 0, 0, 0.5f }, NOPOP },
        { { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, false, false, false } },
        { { "Ping", "Pong", "FBK", "Cutoff" }, { "Sync", "Sync", "----", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, true, false, false } },
        { { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, false, false, false } },
        { { "Time", "Spread", "FBK", "Cutoff" }, { "Sync", "Width", "----", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, false, false, false } },
        { { "L-Delay", "R-Delay", "Gain", "----" }, NONE4, { 0, 0, 0, 0, 1 }, NOPOP },
        { { "Type", "Cutoff", "Reso", "----" }, NONE4, { 0, 1, 0, 0, 1 }, NOPOP },
        { { "HP", "LP", "Gain", "----" }, NONE4, { 0, 1, 0, 0, 1 }, NOPOP },
        { { "Vowel", "Smooth", "Char", "Gain" }, NONE4, { 0, 0, 0, 0, 1 }, { true, false, false, false } },
        { { "Delay1", "Delay2", "FB", "Tone" }, { "----", "----", "XFB", "----" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, NOPOP },
        { { "Rate", "Depth", "HP", "LP" }, { "----", "Width", "----", "----" }, { 0.5f, 0.5f, 0, 1, 0.5f }, NOPOP },
        { { "Rate", "Depth", "FBK", "Delay" }, { "----", "Width", "+/-", "----" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, NOPOP },
        { { "Rate", "Depth", "FBK", "Cutoff" }, { "----", "Width", "----", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, NOPOP },
        { { "Rate", "Width", "HP", "LP" }, { "Sync", "Sin/Tri", "----", "----" }, { 0.5f, 0, 0, 1, 1 }, { true, false, false, false } },
        { { "L-Shift", "R-Shift", "Gain", "----" }, { "Detune", "Detune", "----", "----" }, { 0.5f, 0.5f, 0, 0, 1 }, NOPOP },
        { { "F-Shift", "NSB", "Gain", "----" }, NONE4, { 0.5f, 0, 0, 0, 1 }, NOPOP },
        { { "BitDep", "SampRate", "HP", "LP" }, { "1/2", "----", "----", "----" }, { 1, 1, 0, 1, 1 }, NOPOP },
        { { "Drive", "HP", "LP", "Level" }, NONE4, { 0, 0, 1, 1, 1 }, NOPOP },
        { { "Gain", "HP", "LP", "Level" }, NONE4, { 0, 0, 1, 1, 1 }, NOPOP },
        { { "Thresh", "Attack", "Release", "Gain" }, { "4/1/8/1", "----", "----", "----" }, { 1, 0.5f, 0.5f, 0, 1 }, NOPOP },
        { { "Thresh", "Attack", "Release", "Gain" }, NONE4, { 0, 0.5f, 0.5f, 0, 1 }, NOPOP },
        { { "Attack ", "Sustain ", "Gain", "----" }, NONE4, { 0.5f, 0.5f, 0, 0, 1 }, NOPOP },
        { { "Pre", "Decay", "HiDamp", "Gain" }, NONE4, { 0, 0.5f, 0.5f, 0, 0.5f }, NOPOP },
    };

#undef NONE4
#undef NOPOP
}

TEST (FxTypeTable, EveryTypeHasItsLabelsDefaultsAndPopupFlags)
{
    // Held for the whole test, so every read goes to the same instance.
    juce::SharedResourcePointer<EffectTypeTable> table;

    for (int t = 0; t < EffectTypeTable::numTypes; ++t)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Compared as juce::String, so spacing must match exactly.
            EXPECT_EQ (table->knobLabels[t][k], juce::String (expected[t].knobs[k])) << "type " << t << " knob " << k;
            EXPECT_EQ (table->toggleLabels[t][k], juce::String (expected[t].toggles[k])) << "type " << t << " toggle " << k;
            EXPECT_EQ (table->popupFlags[t][k], expected[t].popups[k]) << "type " << t << " popup " << k;
        }

        for (int v = 0; v < 5; ++v)
            EXPECT_EQ (table->defaultValues[t][v], expected[t].defaults[v]) << "type " << t << " default " << v;

        // popupFlags has a fifth slot, and no type sets it.
        EXPECT_FALSE (table->popupFlags[t][4]) << "type " << t;
    }
}

TEST (FxTypeTable, EnvelopeShaperLabelsKeepTheirTrailingBlank)
{
    juce::SharedResourcePointer<EffectTypeTable> table;

    // Type 21 is EnvShaper; its trailing blank must survive exactly, and the EXPECT_NE checks
    // guard against trimming.
    EXPECT_EQ (table->knobLabels[21][0], "Attack ");
    EXPECT_EQ (table->knobLabels[21][1], "Sustain ");
    EXPECT_NE (table->knobLabels[21][0], "Attack");
    EXPECT_NE (table->knobLabels[21][1], "Sustain");
    // The compressor's knob is the plain word.
    EXPECT_EQ (table->knobLabels[19][1], "Attack");
}

TEST (FxTypeTable, MenuTextsGroupsAndItemNumbers)
{
    // Indexed by type, matching the expected rows.
    const char* names[23] = {
        "------------", "Simple Delay", "PingPong Delay", "Reverse Delay", "M-Tap Delay", "Haas",
        "SVF", "HP/LP", "Formant", "Comb", "Chorus", "Flanger", "Phaser", "Tremolo/Pan",
        "Pitch Shifter", "Freq Shifter", "Lofi", "Overdrive", "Clipper", "Compressor", "Gate",
        "EnvShaper", "Reverb"
    };

    for (int t = 0; t < 23; ++t)
    {
        EXPECT_EQ (EffectTypeTable::getTypeName (t), juce::String (names[t]));
        // Item ids are offset by one, so id 1 is type 0, and the mapping round-trips both ways.
        EXPECT_EQ (EffectTypeTable::menuItemIdForType (t), t + 1);
        EXPECT_EQ (EffectTypeTable::typeForMenuItemId (t + 1), t);
    }
    // Past the last type, the name is an empty string.
    EXPECT_EQ (EffectTypeTable::getTypeName (23), juce::String());

    struct Group
    {
        const char* name;
        int first, last;
    };
    // Inclusive type ranges, contiguous from 1 to 22; type 0 belongs to no group.
    const Group groups[7] = {
        { "Delay", 1, 5 },
        { "Filter", 6, 9 },
        { "ModFx", 10, 13 },
        { "Shifter", 14, 15 },
        { "Nonlinear", 16, 18 },
        { "Dynamics", 19, 21 },
        { "Reverb", 22, 22 },
    };

    // Counting items through the root item and the sub-menus in order gives the type.
    int itemIndex = 1;
    for (int g = 0; g < 7; ++g)
    {
        const auto& group = EffectTypeTable::getGroup (g);
        EXPECT_STREQ (group.name, groups[g].name);
        EXPECT_EQ (group.firstType, groups[g].first);
        EXPECT_EQ (group.lastType, groups[g].last);

        // Each type must equal the running item index, so the groups leave no gaps and keep type
        // order.
        for (int t = group.firstType; t <= group.lastType; ++t, ++itemIndex)
        {
            EXPECT_EQ (t, itemIndex);
            EXPECT_EQ (EffectTypeTable::getGroupOfType (t), g);
        }
    }
    // 22 grouped types plus the root item bring the count to 23.
    EXPECT_EQ (itemIndex, 23);

    // Type 0 and out-of-range types belong to no group.
    EXPECT_EQ (EffectTypeTable::getGroupOfType (0), -1);
    EXPECT_EQ (EffectTypeTable::getGroupOfType (23), -1);
    EXPECT_EQ (EffectTypeTable::getGroupOfType (-1), -1);
}

TEST (FxTypeTable, OneSharedInstanceThatLivesWhileHeld)
{
    {
        juce::SharedResourcePointer<EffectTypeTable> first;
        // Other holders may already exist, so counts are compared relative to this one.
        const int before = first.getReferenceCount();
        {
            juce::SharedResourcePointer<EffectTypeTable> second;
            EXPECT_EQ (&first.get(), &second.get());
            EXPECT_EQ (second.getReferenceCount(), before + 1);
        }
        EXPECT_EQ (first.getReferenceCount(), before);
    }

    // Once every holder is gone (no other holder exists in this test), the next acquisition
    // builds a new table, filled like the first.
    juce::SharedResourcePointer<EffectTypeTable> again;
    // A count of 1 proves this is a new instance, and the reads show it was refilled.
    EXPECT_EQ (again.getReferenceCount(), 1);
    EXPECT_EQ (again->knobLabels[22][3], "Gain");
    EXPECT_EQ (again->defaultValues[0][4], 0.5f);
}
