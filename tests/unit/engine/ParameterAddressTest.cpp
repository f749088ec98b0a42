/*
 * Checks that ParameterAddress::of turns a parameter ID string into a kind plus band, unit, index
 * and control numbers. The first test checks a few hand-written IDs. It then checks every ID the
 * ParameterIds builders produce across all bands, five units per band, the master controls, four
 * LFOs and two envelope followers. The second test checks that malformed strings and near misses
 * give Kind::none. leadsTo compares all five fields together and, on a mismatch, prints the whole
 * decoded address.
 */
#include <gtest/gtest.h>

#include "engine/ParameterAddress.h"
#include "core/ParameterIds.h"

using mbfx::engine::ParameterAddress;
using Ids = mbfx::core::ParameterIds;
using Kind = ParameterAddress::Kind;

namespace
{
    ::testing::AssertionResult leadsTo (const juce::String& id, Kind kind, int band, int unit, int index, int control)
    {
        // Returning an AssertionResult lets EXPECT_TRUE report which field differed, instead of
        // only "false".
        const auto a = ParameterAddress::of (id);
        if (a.kind == kind && a.band == band && a.unit == unit && a.index == index && a.control == control)
            return ::testing::AssertionSuccess();
        // Each field is cast to int so the fields print as numbers whatever their underlying type.
        return ::testing::AssertionFailure() << id << " leads to kind " << (int) a.kind << ", band " << (int) a.band
                                             << ", unit " << (int) a.unit << ", index " << (int) a.index
                                             << ", control " << (int) a.control;
    }
}

// Every ID the engine and the processor act on, written out by hand for one of each kind and
// built by the ID functions for all of them, leads to the object it names.
TEST (ParameterAddress, EveryIdLeadsToWhatItNames)
{
    // Names are one-based while decoded numbers are zero-based, and low, mid and high become bands
    // 0, 1 and 2. So "mid_unit3_knob2" gives band 1, unit 2.
    EXPECT_TRUE (leadsTo ("mid_unit3_knob2", Kind::unitControl, 1, 2, 0, (int) Ids::UnitControl::knob2));
    EXPECT_TRUE (leadsTo ("high_unit1_fxtype", Kind::unitControl, 2, 0, 0, (int) Ids::UnitControl::effectType));
    EXPECT_TRUE (leadsTo ("low_unit1_modsrc52", Kind::modAssignment, 0, 0, 0, 19));
    EXPECT_TRUE (leadsTo ("low_unit1_moddep21", Kind::modAssignment, 0, 0, 0, 2));
    EXPECT_TRUE (leadsTo ("high_bandctrl_solo", Kind::bandControl, 2, 0, 0, (int) Ids::BandControl::solo));
    // The master band is addressed with Ids::masterBand rather than 0 to 2. "master_fx_slider"
    // decodes as a unit control on that band with unit 0.
    EXPECT_TRUE (leadsTo ("master_bandctrl_byp", Kind::bandControl, Ids::masterBand, 0, 0, (int) Ids::BandControl::bypass));
    EXPECT_TRUE (leadsTo ("master_fx_slider", Kind::unitControl, Ids::masterBand, 0, 0, (int) Ids::UnitControl::slider));
    EXPECT_TRUE (leadsTo ("lfo_unit1_offst", Kind::lfo, 0, 0, 0, (int) Ids::LfoControl::offset));
    EXPECT_TRUE (leadsTo ("lfo_unit4_smth", Kind::lfo, 0, 0, 3, (int) Ids::LfoControl::smooth));
    EXPECT_TRUE (leadsTo ("env_unit2_sc", Kind::envelopeFollower, 0, 0, 1, (int) Ids::EnvelopeControl::sideChain));
    // Global IDs (macro, crossover, modulation window) have band and unit 0. Only the index
    // distinguishes them, so "macro3" gives index 2.
    EXPECT_TRUE (leadsTo ("macro3", Kind::macro, 0, 0, 2, 0));
    EXPECT_TRUE (leadsTo ("xover_midhigh", Kind::crossover, 0, 0, 1, 0));
    EXPECT_TRUE (leadsTo ("mod_wndwsel", Kind::modulationWindow, 0, 0, 0, 0));

    for (int b = 0; b < Ids::numBands; ++b)
    {
        for (int c = 0; c < Ids::numBandControls; ++c)
            EXPECT_TRUE (leadsTo (Ids::bandControl (b, (Ids::BandControl) c), Kind::bandControl, b, 0, 0, c));
        // Five units per band are covered here, consistent with "low_unit6_knob1" being rejected
        // in the next test.
        for (int u = 0; u < 5; ++u)
        {
            for (int c = 0; c < Ids::numUnitControls; ++c)
                EXPECT_TRUE (leadsTo (Ids::unitControl (b, u, (Ids::UnitControl) c), Kind::unitControl, b, u, 0, c));
            for (int i = 0; i < Ids::numModAssignments; ++i)
                EXPECT_TRUE (leadsTo (Ids::modAssignment (b, u, i), Kind::modAssignment, b, u, 0, i));
        }
    }
    // The master band is checked only for the controls listed in masterControls. Solo and width on
    // master are expected to lead nowhere below.
    for (auto control : Ids::masterControls)
        EXPECT_TRUE (leadsTo (Ids::bandControl (Ids::masterBand, control), Kind::bandControl, Ids::masterBand, 0, 0, (int) control));
    // Four LFOs and two envelope followers are covered, matching the rejection of "lfo_unit5_wave"
    // and "env_unit3_hp".
    for (int n = 0; n < 4; ++n)
        for (int c = 0; c < Ids::numLfoControls; ++c)
            EXPECT_TRUE (leadsTo (Ids::lfo (n, (Ids::LfoControl) c), Kind::lfo, 0, 0, n, c));
    for (int n = 0; n < 2; ++n)
        for (int c = 0; c < Ids::numEnvelopeControls; ++c)
            EXPECT_TRUE (leadsTo (Ids::envelopeFollower (n, (Ids::EnvelopeControl) c), Kind::envelopeFollower, 0, 0, n, c));
}

// IDs that name nothing the engine acts on, and near misses of real IDs, lead nowhere: the
// lookup is exact, as the comparisons it replaces were.
TEST (ParameterAddress, OtherIdsLeadNowhere)
{
    // The rejected cases are the empty string, a missing unit control number ("knob"),
    // out-of-range numbers, wrong case, leading or trailing whitespace and a trailing newline.
    // They also include band-only controls on master, mod suffixes on crossover IDs and an unknown
    // "mod1" prefix.
    for (const char* id : { "", "low_unit1_knob", "low_unit1_knob5", "low_unit6_knob1", "LOW_unit1_knob1", "low_unit1_knob1 ",
                            " low_unit1_knob1", "master_bandctrl_solo", "master_bandctrl_wid", "xover_lowmid_modsrc1",
                            "xover_midhigh_moddep2", "lfo_unit5_wave", "env_unit3_hp", "macro5", "mod1_lfo_wave",
                            "low_unit1_moddep13", "low_bandctrl_mute\n" })
        EXPECT_EQ (ParameterAddress::of (id).kind, Kind::none) << "\"" << id << "\"";

    // A real ID followed by a character past the ASCII range.
    EXPECT_EQ (ParameterAddress::of (juce::String (juce::CharPointer_UTF8 ("low_unit1_knob1\xc3\xa9"))).kind, Kind::none);
}
