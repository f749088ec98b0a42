/*
 * Builds every parameter ID string by joining fixed name pieces held in an unnamed namespace. The
 * control, modulation and assignment builders call bandName and unitPrefix first for their
 * prefixes, while LFO, envelope, macro and crossover IDs use prefixes of their own. Indices that
 * count from 0 are written plus one, and lanes and slots are written as given.
 */
#include "core/ParameterIds.h"

namespace mbfx::core
{

namespace
{
    // Each table is indexed by its enum's value cast to int, so its order must follow the enum in
    // the header; a table with more names than its count fails to compile.
    const char* const bandNames[ParameterIds::numBands] { "low", "mid", "high" };
    const char* const masterName = "master";
    const char* const masterUnitPrefix = "master_fx_";
    const char* const unitPiece = "unit";
    const char* const bandControlPiece = "_bandctrl_";

    const char* const bandControlNames[ParameterIds::numBandControls] { "lim", "mute", "solo", "byp", "in", "wid", "pan", "out" };

    const char* const unitControlNames[ParameterIds::numUnitControls] { "knob1", "knob2", "knob3", "knob4", "button1", "button2", "button3", "button4", "slider", "onoff", "fxtype" };

    const char* const modDepthPiece = "moddep";
    const char* const modSourcePiece = "modsrc";

    const char* const lfoPiece = "lfo_unit";
    const char* const lfoControlNames[ParameterIds::numLfoControls] { "wave", "rate", "sync", "ph", "inv", "offst", "jit", "squ", "sat", "wid", "smth" };

    const char* const envelopePiece = "env_unit";
    const char* const envelopeControlNames[ParameterIds::numEnvelopeControls] { "hp", "lp", "atk", "rel", "gain", "smth", "amp", "delay", "inv", "sc" };

    const char* const crossoverNames[ParameterIds::numCrossoverPoints] { "xover_lowmid", "xover_midhigh" };

    // Negative indices and indices of 3 and above both fail this test, so either one selects the
    // master.
    bool isBand (int band) { return juce::isPositiveAndBelow (band, ParameterIds::numBands); }

    // Lane and slot as the IDs write them: "21" for lane 2, slot 1.
    juce::String laneSlot (int lane, int slot) { return juce::String (lane) + juce::String (slot); }
}

juce::String ParameterIds::bandName (int band)
{
    return isBand (band) ? bandNames[band] : masterName;
}

juce::String ParameterIds::unitPrefix (int band, int unit)
{
    if (! isBand (band))
        return masterUnitPrefix;
    // Unit counts from 0 but is written from 1, so band 1, unit 0 gives "mid_unit1_".
    return bandName (band) + "_" + unitPiece + juce::String (unit + 1) + "_";
}

juce::String ParameterIds::bandControl (int band, BandControl control)
{
    return bandName (band) + bandControlPiece + bandControlNames[(int) control];
}

juce::String ParameterIds::unitControl (int band, int unit, UnitControl control)
{
    return unitPrefix (band, unit) + unitControlNames[(int) control];
}

juce::String ParameterIds::modDepth (int band, int unit, int lane, int slot)
{
    return unitPrefix (band, unit) + modDepthPiece + laneSlot (lane, slot);
}

juce::String ParameterIds::modSource (int band, int unit, int lane, int slot)
{
    return unitPrefix (band, unit) + modSourcePiece + laneSlot (lane, slot);
}

juce::String ParameterIds::modAssignment (int band, int unit, int index)
{
    // Index 13 gives slotIndex 3, lane 3/2+1 = 2 and slot 3%2+1 = 2, and since it is 10 or more it
    // names the source, "low_unit1_modsrc22" for band 0, unit 0; index 3 names
    // "low_unit1_moddep22".
    const int slotIndex = index % (numLanes * numSlotsPerLane);
    const int lane = slotIndex / numSlotsPerLane + 1;
    const int slot = slotIndex % numSlotsPerLane + 1;
    return index < numLanes * numSlotsPerLane ? modDepth (band, unit, lane, slot)
                                              : modSource (band, unit, lane, slot);
}

juce::String ParameterIds::lfo (int lfoIndex, LfoControl control)
{
    return lfoPiece + juce::String (lfoIndex + 1) + "_" + lfoControlNames[(int) control];
}

juce::String ParameterIds::lfoEngineOwn (int lfoIndex, LfoControl control)
{
    // Uses the same control names as lfo under the engine's own "mod" prefix, so index 0 with rate
    // gives "mod1_lfo_rate".
    return "mod" + juce::String (lfoIndex + 1) + "_lfo_" + lfoControlNames[(int) control];
}

juce::String ParameterIds::envelopeFollower (int followerIndex, EnvelopeControl control)
{
    return envelopePiece + juce::String (followerIndex + 1) + "_" + envelopeControlNames[(int) control];
}

juce::String ParameterIds::macro (int macroIndex)
{
    return "macro" + juce::String (macroIndex + 1);
}

juce::String ParameterIds::crossover (int point)
{
    // The point indexes the table without a check, so only 0 and 1 are valid.
    return crossoverNames[point];
}

juce::String ParameterIds::crossoverModSource (int point, int slot)
{
    // The slot is written as given, without the plus one that the index-based builders add.
    return crossover (point) + "_" + modSourcePiece + juce::String (slot);
}

juce::String ParameterIds::crossoverModDepth (int point, int slot)
{
    return crossover (point) + "_" + modDepthPiece + juce::String (slot);
}

juce::String ParameterIds::modulationWindow()
{
    return "mod_wndwsel";
}

} // namespace mbfx::core
