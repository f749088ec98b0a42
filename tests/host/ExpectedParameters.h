/*
 * Builds the expected parameter table as plain data, separate from the plug-in's own table.
 * lowBandBlock gives the 39 low-band rows. allRows copies that block for the low, mid and high
 * bands, renaming each copy, then appends the 38 tail rows, giving 155 rows whose vector index is
 * the expected parameter position. rowOf maps an id back to that position. Every function builds
 * fresh vectors on each call, so there is no shared state and no required call order.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// The published parameter list, typed out independently of the plug-in's own table:
// the low band's 39 rows (mid and high repeat them with their own prefixes), then rows 117..154.
namespace expected
{
    // One expected parameter, compared field by field against what the plug-in publishes.
    struct Row
    {
        juce::String id, name;
        float end;    // every range starts at 0
        bool stepped; // interval 1, else continuous
        // Default value, in the same units as the range, so for stepped rows it is an index such
        // as fxtype 0 of 0..22.
        float def;
        // Set only on the low band's mute and solo rows in this table, and so on each band's mute
        // and solo after allRows copies them.
        bool meta;
    };

    // Written once with the low_ and Low prefixes. allRows derives mid and high from it, so an
    // edit here reaches all three bands.
    inline std::vector<Row> lowBandBlock()
    {
        return {
            { "low_bandctrl_lim", "Dummy", 1, true, 0, false },
            { "low_bandctrl_mute", "LowBand Mute", 1, true, 0, true },
            { "low_bandctrl_solo", "LowBand Solo", 1, true, 0, true },
            { "low_bandctrl_byp", "LowBand Bypass", 1, true, 0, false },
            { "low_bandctrl_in", "LowBand In", 1, false, 0.5f, false },
            { "low_bandctrl_wid", "LowBand Width", 1, false, 0.5f, false },
            { "low_bandctrl_pan", "LowBand Pan", 1, false, 0.5f, false },
            { "low_bandctrl_out", "LowBand Out", 1, false, 0.5f, false },
            { "low_unit1_onoff", "Low Unit1 OnOff", 1, true, 1, false },
            { "low_unit1_fxtype", "Low Unit1 FxType", 22, true, 0, false },
            { "low_unit1_knob1", "Low Unit1 Knob1", 1, false, 0.5f, false },
            { "low_unit1_knob2", "Low Unit1 Knob2", 1, false, 0.5f, false },
            { "low_unit1_knob3", "Low Unit1 Knob3", 1, false, 0.5f, false },
            { "low_unit1_knob4", "Low Unit1 Knob4", 1, false, 0.5f, false },
            { "low_unit1_button1", "Low Unit1 Button1", 1, true, 0, false },
            { "low_unit1_button2", "Low Unit1 Button2", 1, true, 0, false },
            { "low_unit1_button3", "Low Unit1 Button3", 1, true, 0, false },
            { "low_unit1_button4", "Low Unit1 Button4", 1, true, 0, false },
            { "low_unit1_slider", "Low Unit1 Slider", 1, false, 0.5f, false },
            { "low_unit1_modsrc11", "Low Unit1 ModSrc11", 10, true, 0, false },
            { "low_unit1_modsrc12", "Low Unit1 ModSrc12", 10, true, 0, false },
            { "low_unit1_modsrc21", "Low Unit1 ModSrc21", 10, true, 0, false },
            { "low_unit1_modsrc22", "Low Unit1 ModSrc22", 10, true, 0, false },
            { "low_unit1_modsrc31", "Low Unit1 ModSrc31", 10, true, 0, false },
            { "low_unit1_modsrc32", "Low Unit1 ModSrc32", 10, true, 0, false },
            { "low_unit1_modsrc41", "Low Unit1 ModSrc41", 10, true, 0, false },
            { "low_unit1_modsrc42", "Low Unit1 ModSrc42", 10, true, 0, false },
            { "low_unit1_modsrc51", "Low Unit1 ModSrc51", 10, true, 0, false },
            { "low_unit1_modsrc52", "Low Unit1 ModSrc52", 10, true, 0, false },
            { "low_unit1_moddep11", "Low Unit1 ModDep11", 1, false, 0.5f, false },
            { "low_unit1_moddep12", "Low Unit1 ModDep12", 1, false, 0.5f, false },
            { "low_unit1_moddep21", "Low Unit1 ModDep21", 1, false, 0.5f, false },
            { "low_unit1_moddep22", "Low Unit1 ModDep22", 1, false, 0.5f, false },
            { "low_unit1_moddep31", "Low Unit1 ModDep31", 1, false, 0.5f, false },
            { "low_unit1_moddep32", "Low Unit1 ModDep32", 1, false, 0.5f, false },
            { "low_unit1_moddep41", "Low Unit1 ModDep41", 1, false, 0.5f, false },
            { "low_unit1_moddep42", "Low Unit1 ModDep42", 1, false, 0.5f, false },
            { "low_unit1_moddep51", "Low Unit1 ModDep51", 1, false, 0.5f, false },
            { "low_unit1_moddep52", "Low Unit1 ModDep52", 1, false, 0.5f, false },
        };
    }

    // The 38 rows after the three band blocks, at indices 117..154: 6 master, 2 crossover, 1
    // window, 11 LFO, 10 envelope and 8 crossover modulation rows.
    inline std::vector<Row> tailRows()
    {
        return {
            { "master_bandctrl_lim", "Master Limit", 1, true, 0, false },
            { "master_bandctrl_mute", "Master Mute", 1, true, 0, false },
            { "master_bandctrl_byp", "Master Bypass", 1, true, 0, false },
            { "master_bandctrl_in", "Master In", 1, false, 0.5f, false },
            { "master_bandctrl_pan", "Master Pan", 1, false, 0.5f, false },
            { "master_bandctrl_out", "Master Out", 1, false, 0.5f, false },
            { "xover_lowmid", "Xover Low/Mid", 1, false, 0.5f, false },
            { "xover_midhigh", "Xover Mid/High", 1, false, 0.5f, false },
            { "mod_wndwsel", "Mod Window", 6, true, 0, false },
            { "lfo_unit1_wave", "LFO Unit1 Wave", 7, true, 0, false },
            { "lfo_unit1_rate", "LFO Unit1 Rate", 1, false, 0.5f, false },
            { "lfo_unit1_ph", "LFO Unit1 Phase", 1, false, 0, false },
            { "lfo_unit1_offst", "LFO Unit1 Offset", 1, false, 0.5f, false },
            { "lfo_unit1_jit", "LFO Unit1 Jitter", 1, false, 0, false },
            { "lfo_unit1_sync", "LFO Unit1 Sync", 1, true, 0, false },
            { "lfo_unit1_inv", "LFO Unit1 Inv", 1, true, 0, false },
            { "lfo_unit1_squ", "LFO Unit1 Square", 1, true, 0, false },
            { "lfo_unit1_sat", "LFO Unit1 Saturate", 1, true, 0, false },
            { "lfo_unit1_wid", "LFO Unit1 Width", 1, false, 1, false },
            { "lfo_unit1_smth", "LFO Unit1 Smth", 1, false, 0, false },
            { "env_unit1_hp", "Env Unit1 HP", 1, false, 0, false },
            { "env_unit1_lp", "Env Unit1 LP", 1, false, 1, false },
            { "env_unit1_atk", "Env Unit1 LP", 1, false, 0.5f, false },
            { "env_unit1_rel", "Env Unit1 Rel", 1, false, 0.5f, false },
            { "env_unit1_gain", "Env Unit1 Gain", 1, false, 0, false },
            { "env_unit1_smth", "Env Unit1 Smth", 1, false, 0, false },
            { "env_unit1_amp", "Env Unit1 Amp", 1, false, 1, false },
            { "env_unit1_delay", "Env Unit1 Delay", 1, false, 0, false },
            { "env_unit1_inv", "Env Unit1 Inv", 1, true, 0, false },
            { "env_unit1_sc", "Env Unit1 SC", 1, true, 0, false },
            { "xover_lowmid_modsrc1", "XOver Mod Src1", 10, true, 0, false },
            { "xover_lowmid_modsrc2", "XOver Mod Src2", 10, true, 0, false },
            { "xover_lowmid_moddep1", "XOver Mod Dep1", 1, false, 0.5f, false },
            { "xover_lowmid_moddep2", "XOver Mod Dep2", 1, false, 0.5f, false },
            { "xover_midhigh_modsrc1", "XOver Mod Src1", 10, true, 0, false },
            { "xover_midhigh_modsrc2", "XOver Mod Src2", 10, true, 0, false },
            { "xover_midhigh_moddep1", "XOver Mod Dep1", 1, false, 0.5f, false },
            { "xover_midhigh_moddep2", "XOver Mod Dep2", 1, false, 0.5f, false },
        };
    }

    // Builds the list in published order: band 0's 39 rows at 0..38, band 1's at 39..77, band 2's
    // at 78..116, then the tail.
    inline std::vector<Row> allRows()
    {
        std::vector<Row> rows;
        const char* idPrefix[] = { "low_", "mid_", "high_" };
        const char* namePrefix[] = { "Low", "Mid", "High" };
        for (int b = 0; b < 3; ++b)
            for (auto r : lowBandBlock())
            {
                // All ids in the block begin with low_, so the text after it gets the band's
                // prefix, for example low_unit1_knob2 becomes mid_unit1_knob2. For band 0 this
                // rebuilds the same id.
                r.id = idPrefix[b] + r.id.fromFirstOccurrenceOf ("low_", false, false);
                // "Dummy" contains no "Low", and JUCE's fromFirstOccurrenceOf returns an empty
                // string when the text is not found. Without this check the name would become just
                // "Mid" or "High", so the Dummy name stays unchanged in every band.
                if (r.name != "Dummy")
                    r.name = namePrefix[b] + r.name.fromFirstOccurrenceOf ("Low", false, false);
                rows.push_back (r);
            }
        // Tail rows have no band prefix and are appended unchanged, once.
        for (auto& r : tailRows())
            rows.push_back (r);
        return rows;
    }

    // Returns the expected position of a parameter id, for example mid_bandctrl_lim gives 39.
    inline int rowOf (const juce::String& id)
    {
        // Rebuilds all 155 rows on every call, so a loop over many ids pays for that each time.
        const auto rows = allRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id)
                return (int) i;
        // Returns -1 for an id not in the table, including an empty or misspelled id. Callers
        // compare against this value rather than getting an exception.
        return -1;
    }
}
