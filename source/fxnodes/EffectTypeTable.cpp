/*
 * Holds the per-type data the interface shows for each effect: menu name, four knob labels, four
 * toggle labels, default values and popup flags. The rows live in one compile-time table checked
 * against the EffectType order. The constructor copies them into the class's per-type arrays,
 * indexed by type number. Static lookups give a type's name and the menu groups, each an inclusive
 * range of type numbers.
 */
#include "fxnodes/EffectTypeTable.h"

#include <array>
#include <iterator>

namespace mbfx::nodes
{

namespace
{
    using Labels = std::array<const char*, EffectTypeTable::numKnobs>;

    // A label of a knob or toggle without a function for the type.
    constexpr Labels noLabels { "----", "----", "----", "----" };

    // Each array is positional: entry k belongs to knob or toggle k + 1, with the same index
    // across knobs, toggles and popups.
    struct TypeRow
    {
        EffectType type;
        const char* name; // menu text
        Labels knobs;
        Labels toggles;
        std::array<float, EffectTypeTable::numValues> defaults;
        std::array<bool, EffectTypeTable::numKnobs> popups;
    };

    // One row per effect type, in the order of EffectType (checked below).
    constexpr TypeRow typeRows[] = {
        { EffectType::passThrough, "------------", noLabels, noLabels, { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f }, { false, false, false, false } },
        { EffectType::simpleDelay, "Simple Delay", { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, false, false, false } },
        { EffectType::pingPongDelay, "PingPong Delay", { "Ping", "Pong", "FBK", "Cutoff" }, { "Sync", "Sync", "----", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, true, false, false } },
        { EffectType::reverseDelay, "Reverse Delay", { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, false, false, false } },
        { EffectType::multiTapDelay, "M-Tap Delay", { "Time", "Spread", "FBK", "Cutoff" }, { "Sync", "Width", "----", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, false, false, false } },
        { EffectType::haasDelay, "Haas", { "L-Delay", "R-Delay", "Gain", "----" }, noLabels, { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::stateVariableFilter, "SVF", { "Type", "Cutoff", "Reso", "----" }, noLabels, { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::highLowPass, "HP/LP", { "HP", "LP", "Gain", "----" }, noLabels, { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::formantFilter, "Formant", { "Vowel", "Smooth", "Char", "Gain" }, noLabels, { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, { true, false, false, false } },
        { EffectType::combFilter, "Comb", { "Delay1", "Delay2", "FB", "Tone" }, { "----", "----", "XFB", "----" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false } },
        { EffectType::chorus, "Chorus", { "Rate", "Depth", "HP", "LP" }, { "----", "Width", "----", "----" }, { 0.5f, 0.5f, 0.0f, 1.0f, 0.5f }, { false, false, false, false } },
        { EffectType::flanger, "Flanger", { "Rate", "Depth", "FBK", "Delay" }, { "----", "Width", "+/-", "----" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false } },
        { EffectType::phaser, "Phaser", { "Rate", "Depth", "FBK", "Cutoff" }, { "----", "Width", "----", "LP/HP" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false } },
        { EffectType::tremoloPan, "Tremolo/Pan", { "Rate", "Width", "HP", "LP" }, { "Sync", "Sin/Tri", "----", "----" }, { 0.5f, 0.0f, 0.0f, 1.0f, 1.0f }, { true, false, false, false } },
        { EffectType::pitchShifter, "Pitch Shifter", { "L-Shift", "R-Shift", "Gain", "----" }, { "Detune", "Detune", "----", "----" }, { 0.5f, 0.5f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::frequencyShifter, "Freq Shifter", { "F-Shift", "NSB", "Gain", "----" }, noLabels, { 0.5f, 0.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::loFi, "Lofi", { "BitDep", "SampRate", "HP", "LP" }, { "1/2", "----", "----", "----" }, { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f }, { false, false, false, false } },
        { EffectType::overdrive, "Overdrive", { "Drive", "HP", "LP", "Level" }, noLabels, { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f }, { false, false, false, false } },
        { EffectType::clipper, "Clipper", { "Gain", "HP", "LP", "Level" }, noLabels, { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f }, { false, false, false, false } },
        { EffectType::compressor, "Compressor", { "Thresh", "Attack", "Release", "Gain" }, { "4/1/8/1", "----", "----", "----" }, { 1.0f, 0.5f, 0.5f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::gate, "Gate", { "Thresh", "Attack", "Release", "Gain" }, noLabels, { 0.0f, 0.5f, 0.5f, 0.0f, 1.0f }, { false, false, false, false } },
        // The trailing blanks are part of the labels: these knobs use their own value texts.
        { EffectType::envelopeShaper, "EnvShaper", { "Attack ", "Sustain ", "Gain", "----" }, noLabels, { 0.5f, 0.5f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        { EffectType::plateReverb, "Reverb", { "Pre", "Decay", "HiDamp", "Gain" }, noLabels, { 0.0f, 0.5f, 0.5f, 0.0f, 0.5f }, { false, false, false, false } },
    };

    // Evaluated at compile time by the static_assert below, so a row moved out of place stops the
    // build instead of mislabelling a type at run time.
    constexpr bool rowsFollowTypeOrder() noexcept
    {
        for (int type = 0; type < numEffectTypes; ++type)
            if (numberOf (typeRows[type].type) != type)
                return false;

        return true;
    }

    // A missing or extra row also fails the build, so each new effect type needs a row here.
    static_assert (std::size (typeRows) == (size_t) numEffectTypes, "one row per effect type");
    static_assert (rowsFollowTypeOrder(), "the rows follow the order of EffectType");

    // Indexes directly by type number, which is valid only because of the two checks above; type
    // must lie in 0..numEffectTypes - 1, as the callers here ensure.
    const TypeRow& rowOf (EffectType type) noexcept
    {
        return typeRows[numberOf (type)];
    }

    // Delay, for example, covers types 1..5, and passThrough (0) belongs to no group; groups must
    // not overlap, since getGroupOfType returns the first match.
    const EffectTypeTable::MenuGroup menuGroups[EffectTypeTable::numGroups] = {
        { "Delay", numberOf (EffectType::simpleDelay), numberOf (EffectType::haasDelay) },
        { "Filter", numberOf (EffectType::stateVariableFilter), numberOf (EffectType::combFilter) },
        { "ModFx", numberOf (EffectType::chorus), numberOf (EffectType::tremoloPan) },
        { "Shifter", numberOf (EffectType::pitchShifter), numberOf (EffectType::frequencyShifter) },
        { "Nonlinear", numberOf (EffectType::loFi), numberOf (EffectType::clipper) },
        { "Dynamics", numberOf (EffectType::compressor), numberOf (EffectType::envelopeShaper) },
        { "Reverb", numberOf (EffectType::plateReverb), numberOf (EffectType::plateReverb) },
    };
}

EffectTypeTable::EffectTypeTable()
{
    for (int type = 0; type < numTypes; ++type)
    {
        const auto& row = rowOf (effectTypeOf (type));

        for (int k = 0; k < numKnobs; ++k)
        {
            knobLabels[type][k] = row.knobs[(size_t) k];
            toggleLabels[type][k] = row.toggles[(size_t) k];
            popupFlags[type][k] = row.popups[(size_t) k];
        }

        // popupFlags has one column past the four knobs, which the row does not supply; it is set
        // false for every type.
        popupFlags[type][numKnobs] = false;

        // For Simple Delay the defaults copied are 0.5, 0.5, 0.5, 1.0 and 0.5.
        for (int v = 0; v < numValues; ++v)
            defaultValues[type][v] = row.defaults[(size_t) v];
    }
}

juce::String EffectTypeTable::getTypeName (int type)
{
    // Type 1 gives "Simple Delay"; a number outside the table gives an empty string rather than
    // reading past the rows.
    return type >= 0 && type < numTypes ? juce::String (rowOf (effectTypeOf (type)).name) : juce::String();
}

const EffectTypeTable::MenuGroup& EffectTypeTable::getGroup (int groupIndex)
{
    // Clamps instead of rejecting: -1 yields the first group, Delay, and any index past the end
    // yields the last group.
    return menuGroups[juce::jlimit (0, numGroups - 1, groupIndex)];
}

int EffectTypeTable::getGroupOfType (int type) noexcept
{
    // Linear scan over the inclusive ranges: phaser (12) falls in ModFx (10..13) and gives 2.
    for (int g = 0; g < numGroups; ++g)
        if (type >= menuGroups[g].firstType && type <= menuGroups[g].lastType)
            return g;

    // Pass-through (0) and any number outside every range give -1, which callers must check before
    // using the result as a group index.
    return -1;
}

} // namespace mbfx::nodes
