#include "fxnodes/EffectTypeTable.h"

namespace mbfx::nodes
{

namespace
{
    struct TypeRow
    {
        const char* knobs[4];
        const char* toggles[4];
        float defaults[5];
        bool popups[4];
    };

    #define VO_NONE4 { "----", "----", "----", "----" }

    const TypeRow typeRows[EffectTypeTable::numTypes] = {
        /* 0 */ { VO_NONE4, VO_NONE4, { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f }, { false, false, false, false } },
        /* 1 */ { { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" },
                  { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, false, false, false } },
        /* 2 */ { { "Ping", "Pong", "FBK", "Cutoff" }, { "Sync", "Sync", "----", "LP/HP" },
                  { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, true, false, false } },
        /* 3 */ { { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", "----", "XFB", "LP/HP" },
                  { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, false, false, false } },
        /* 4 */ { { "Time", "Spread", "FBK", "Cutoff" }, { "Sync", "Width", "----", "LP/HP" },
                  { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, { true, false, false, false } },
        /* 5 */ { { "L-Delay", "R-Delay", "Gain", "----" }, VO_NONE4,
                  { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 6 */ { { "Type", "Cutoff", "Reso", "----" }, VO_NONE4,
                  { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 7 */ { { "HP", "LP", "Gain", "----" }, VO_NONE4,
                  { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 8 */ { { "Vowel", "Smooth", "Char", "Gain" }, VO_NONE4,
                  { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, { true, false, false, false } },
        /* 9 */ { { "Delay1", "Delay2", "FB", "Tone" }, { "----", "----", "XFB", "----" },
                  { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false } },
        /* 10 */ { { "Rate", "Depth", "HP", "LP" }, { "----", "Width", "----", "----" },
                   { 0.5f, 0.5f, 0.0f, 1.0f, 0.5f }, { false, false, false, false } },
        /* 11 */ { { "Rate", "Depth", "FBK", "Delay" }, { "----", "Width", "+/-", "----" },
                   { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false } },
        /* 12 */ { { "Rate", "Depth", "FBK", "Cutoff" }, { "----", "Width", "----", "LP/HP" },
                   { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false } },
        /* 13 */ { { "Rate", "Width", "HP", "LP" }, { "Sync", "Sin/Tri", "----", "----" },
                   { 0.5f, 0.0f, 0.0f, 1.0f, 1.0f }, { true, false, false, false } },
        /* 14 */ { { "L-Shift", "R-Shift", "Gain", "----" }, { "Detune", "Detune", "----", "----" },
                   { 0.5f, 0.5f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 15 */ { { "F-Shift", "NSB", "Gain", "----" }, VO_NONE4,
                   { 0.5f, 0.0f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 16 */ { { "BitDep", "SampRate", "HP", "LP" }, { "1/2", "----", "----", "----" },
                   { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f }, { false, false, false, false } },
        /* 17 */ { { "Drive", "HP", "LP", "Level" }, VO_NONE4,
                   { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f }, { false, false, false, false } },
        /* 18 */ { { "Gain", "HP", "LP", "Level" }, VO_NONE4,
                   { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f }, { false, false, false, false } },
        /* 19 */ { { "Thresh", "Attack", "Release", "Gain" }, { "4/1/8/1", "----", "----", "----" },
                   { 1.0f, 0.5f, 0.5f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 20 */ { { "Thresh", "Attack", "Release", "Gain" }, VO_NONE4,
                   { 0.0f, 0.5f, 0.5f, 0.0f, 1.0f }, { false, false, false, false } },
        // The trailing blanks are part of the labels: these knobs use their own value texts.
        /* 21 */ { { "Attack ", "Sustain ", "Gain", "----" }, VO_NONE4,
                   { 0.5f, 0.5f, 0.0f, 0.0f, 1.0f }, { false, false, false, false } },
        /* 22 */ { { "Pre", "Decay", "HiDamp", "Gain" }, VO_NONE4,
                   { 0.0f, 0.5f, 0.5f, 0.0f, 0.5f }, { false, false, false, false } },
    };

    #undef VO_NONE4

    const char* const typeNames[EffectTypeTable::numTypes] = {
        "------------",
        "Simple Delay", "PingPong Delay", "Reverse Delay", "M-Tap Delay", "Haas",
        "SVF", "HP/LP", "Formant", "Comb",
        "Chorus", "Flanger", "Phaser", "Tremolo/Pan",
        "Pitch Shifter", "Freq Shifter",
        "Lofi", "Overdrive", "Clipper",
        "Compressor", "Gate", "EnvShaper",
        "Reverb"
    };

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
        const auto& row = typeRows[type];

        for (int k = 0; k < numKnobs; ++k)
        {
            knobLabels[type][k] = row.knobs[k];
            toggleLabels[type][k] = row.toggles[k];
            popupFlags[type][k] = row.popups[k];
        }

        popupFlags[type][numKnobs] = false;

        for (int v = 0; v < numValues; ++v)
            defaultValues[type][v] = row.defaults[v];
    }
}

juce::String EffectTypeTable::getTypeName (int type)
{
    return type >= 0 && type < numTypes ? juce::String (typeNames[type]) : juce::String();
}

const EffectTypeTable::MenuGroup& EffectTypeTable::getGroup (int groupIndex)
{
    return menuGroups[juce::jlimit (0, numGroups - 1, groupIndex)];
}

int EffectTypeTable::getGroupOfType (int type) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        if (type >= menuGroups[g].firstType && type <= menuGroups[g].lastType)
            return g;

    return -1;
}

} // namespace mbfx::nodes
