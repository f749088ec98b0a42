/*
 * Checks that the parameter ID builders and the processor's parameter tree agree. Two lists are
 * built from the same builders. The first holds IDs of objects that have parameters: each must
 * resolve in the tree, and together they must match the processor's parameter count. The second
 * holds IDs of objects built without parameters: each must resolve to nothing and must never
 * collide with the first list. A last test pins the exact strings that the builders join.
 */
#include "ProcessorFixture.h"
#include "core/ParameterIds.h"

using namespace testing_support;
using Ids = mbfx::core::ParameterIds;

namespace
{
    // Adds make (c) for each control value from 0 to count - 1, cast to the enum, so it covers
    // exactly those enum values.
    template<typename Control, int count, typename Make>
    void addEach (juce::StringArray& ids, Make make)
    {
        for (int c = 0; c < count; ++c)
            ids.add (make ((Control) c));
    }

    // One unit's IDs: every unit control, then each of its numModAssignments assignment IDs.
    void addUnit (juce::StringArray& ids, int band, int unit)
    {
        addEach<Ids::UnitControl, Ids::numUnitControls> (ids, [&] (auto c) { return Ids::unitControl (band, unit, c); });
        for (int i = 0; i < Ids::numModAssignments; ++i)
            ids.add (Ids::modAssignment (band, unit, i));
    }

    // What the module builds for the objects that have parameters: the band and master
    // controls, unit 1 of each band with its assignments, LFO 1, envelope follower 1, the
    // crossover points with their modulation slots and the modulation window.
    juce::StringArray idsWithParameters()
    {
        juce::StringArray ids;
        for (int b = 0; b < Ids::numBands; ++b)
        {
            addEach<Ids::BandControl, Ids::numBandControls> (ids, [b] (auto c) { return Ids::bandControl (b, c); });
            addUnit (ids, b, 0);
        }
        // The master band gets only the controls in masterControls, not the full band set.
        for (auto control : Ids::masterControls)
            ids.add (Ids::bandControl (Ids::masterBand, control));
        addEach<Ids::LfoControl, Ids::numLfoControls> (ids, [] (auto c) { return Ids::lfo (0, c); });
        addEach<Ids::EnvelopeControl, Ids::numEnvelopeControls> (ids, [] (auto c) { return Ids::envelopeFollower (0, c); });
        for (int point = 0; point < Ids::numCrossoverPoints; ++point)
        {
            ids.add (Ids::crossover (point));
            // Each crossover point has two modulation slots, numbered from 1, and each slot has a
            // source ID and a depth ID.
            for (int slot = 1; slot <= 2; ++slot)
            {
                ids.add (Ids::crossoverModSource (point, slot));
                ids.add (Ids::crossoverModDepth (point, slot));
            }
        }
        ids.add (Ids::modulationWindow());
        return ids;
    }

    // What it builds for the objects that are built but have no parameters: units 2 to 5, the
    // master unit, LFOs 2 to 4 and the LFO engines' own IDs, follower 2 and the macros.
    juce::StringArray idsWithoutParameters()
    {
        juce::StringArray ids;
        // u = 1 to 4 are units 2 to 5; unit 1 (u = 0) belongs to the parameter list.
        for (int b = 0; b < Ids::numBands; ++b)
            for (int u = 1; u < 5; ++u)
                addUnit (ids, b, u);
        addUnit (ids, Ids::masterBand, 0);
        for (int n = 0; n < 4; ++n)
        {
            // LFO 1's controls are parameters, so only LFOs 2 to 4 get them here, while the
            // engine-own IDs and the macros are added for all four.
            if (n > 0)
                addEach<Ids::LfoControl, Ids::numLfoControls> (ids, [n] (auto c) { return Ids::lfo (n, c); });
            addEach<Ids::LfoControl, Ids::numLfoControls> (ids, [n] (auto c) { return Ids::lfoEngineOwn (n, c); });
            ids.add (Ids::macro (n));
        }
        addEach<Ids::EnvelopeControl, Ids::numEnvelopeControls> (ids, [] (auto c) { return Ids::envelopeFollower (1, c); });
        return ids;
    }

    int countDuplicates (const juce::StringArray& ids)
    {
        // removeDuplicates (false) compares case-sensitively, so the size difference counts exact
        // repeats; an ID present three times counts as 2.
        juce::StringArray unique (ids);
        unique.removeDuplicates (false);
        return ids.size() - unique.size();
    }
}

using ParameterIds = ProcessorTest;

TEST_F (ParameterIds, EveryIdOfAnObjectWithParametersIsAParameterAndTogetherTheyAreAllOfThem)
{
    const auto ids = idsWithParameters();
    EXPECT_EQ (countDuplicates (ids), 0);

    auto* tree = proc->getValueTreeState();
    for (const auto& id : ids)
        EXPECT_NE (tree->getParameter (id), nullptr) << id;
    // With no duplicates and every ID found, equal sizes mean the list names every parameter and
    // nothing else.
    EXPECT_EQ (ids.size(), proc->getParameters().size());
}

TEST_F (ParameterIds, IdsOfObjectsWithoutParametersAreDistinctAndNameNoParameter)
{
    auto ids = idsWithoutParameters();
    auto* tree = proc->getValueTreeState();
    for (const auto& id : ids)
        EXPECT_EQ (tree->getParameter (id), nullptr) << id;

    // No duplicates in the merged list means no ID repeats within either list or across them.
    ids.addArray (idsWithParameters());
    EXPECT_EQ (countDuplicates (ids), 0);
}

// The pieces that no parameter row shows, joined into the published IDs.
TEST (ParameterIdPieces, JoinIntoThePublishedIds)
{
    using Unit = Ids::UnitControl;
    // Indices are zero-based and the IDs one-based: unit 7 gives "unit8" and knob (3) gives
    // "knob4". For the master band the unit index does not appear, so units 0 and 3 both give
    // "master_fx_".
    const std::pair<juce::String, const char*> cases[] = {
        { Ids::unitPrefix (0, 7), "low_unit8_" },
        { Ids::unitControl (2, 4, Ids::knob (3)), "high_unit5_knob4" },
        { Ids::unitControl (1, 1, Ids::button (0)), "mid_unit2_button1" },
        { Ids::unitControl (Ids::masterBand, 0, Unit::effectType), "master_fx_fxtype" },
        { Ids::unitControl (Ids::masterBand, 3, Unit::slider), "master_fx_slider" },
        { Ids::modAssignment (1, 2, 0), "mid_unit3_moddep11" },
        { Ids::modAssignment (Ids::masterBand, 4, 19), "master_fx_modsrc52" },
        { Ids::lfo (3, Ids::LfoControl::offset), "lfo_unit4_offst" },
        { Ids::lfoEngineOwn (0, Ids::LfoControl::wave), "mod1_lfo_wave" },
        { Ids::lfoEngineOwn (1, Ids::LfoControl::saturate), "mod2_lfo_sat" },
        { Ids::envelopeFollower (1, Ids::EnvelopeControl::sideChain), "env_unit2_sc" },
        { Ids::macro (3), "macro4" },
    };

    for (const auto& [built, expected] : cases)
        EXPECT_EQ (built, expected);
}
