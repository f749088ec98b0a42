#include "shell/ParameterTable.h"

namespace mbfx::shell
{

namespace
{
    using Range = juce::NormalisableRange<float>;

    Range continuous() { return Range (0.0f, 1.0f, 0.0f, 1.0f); }
    Range steps (float last) { return Range (0.0f, last, 1.0f, 1.0f); }

    struct RowWriter
    {
        ParameterTable& table;
        int row = 0;

        void add (const juce::String& id, const juce::String& name, Range range, float def)
        {
            table.ids.set (row, id);
            table.names.set (row, name);
            table.ranges.set (row, range);
            table.defaults.set (row, def);
            ++row;
        }
    };

    void addBandBlock (RowWriter& w, const juce::String& idBand, const juce::String& nameBand)
    {
        const auto ctl = idBand + "_bandctrl_";
        const auto bandName = nameBand + "Band ";

        w.add (ctl + "lim", "Dummy", steps (1), 0.0f);
        w.add (ctl + "mute", bandName + "Mute", steps (1), 0.0f);
        w.add (ctl + "solo", bandName + "Solo", steps (1), 0.0f);
        w.add (ctl + "byp", bandName + "Bypass", steps (1), 0.0f);
        w.add (ctl + "in", bandName + "In", continuous(), 0.5f);
        w.add (ctl + "wid", bandName + "Width", continuous(), 0.5f);
        w.add (ctl + "pan", bandName + "Pan", continuous(), 0.5f);
        w.add (ctl + "out", bandName + "Out", continuous(), 0.5f);

        const int unit = 1;
        const auto unitId = idBand + "_unit" + juce::String (unit);
        const auto unitName = nameBand + " Unit" + juce::String (unit);

        w.add (unitId + "_onoff", unitName + " OnOff", steps (1), 1.0f);
        w.add (unitId + "_fxtype", unitName + " FxType", steps (22), 0.0f);
        for (int k = 1; k <= 4; ++k)
            w.add (unitId + "_knob" + juce::String (k), unitName + " Knob" + juce::String (k), continuous(), 0.5f);
        for (int k = 1; k <= 4; ++k)
            w.add (unitId + "_button" + juce::String (k), unitName + " Button" + juce::String (k), steps (1), 0.0f);
        w.add (unitId + "_slider", unitName + " Slider", continuous(), 0.5f);

        for (int lane = 1; lane <= 5; ++lane)
            for (int slot = 1; slot <= 2; ++slot)
            {
                const auto n = juce::String (lane) + juce::String (slot);
                w.add (unitId + "_modsrc" + n, unitName + " ModSrc" + n, steps (10), 0.0f);
            }
        for (int lane = 1; lane <= 5; ++lane)
            for (int slot = 1; slot <= 2; ++slot)
            {
                const auto n = juce::String (lane) + juce::String (slot);
                w.add (unitId + "_moddep" + n, unitName + " ModDep" + n, continuous(), 0.5f);
            }
    }
}

ParameterTable::ParameterTable()
{
    for (int i = 0; i < numParameters; ++i)
    {
        ids.add ({});
        names.add ({});
        ranges.add (continuous());
        defaults.add (0.0f);
    }

    metaIndices.addArray ({ lowMuteRow, lowSoloRow, midMuteRow, midSoloRow, highMuteRow, highSoloRow });

    RowWriter w { *this };
    addBandBlock (w, "low", "Low");
    addBandBlock (w, "mid", "Mid");
    addBandBlock (w, "high", "High");

    w.add ("master_bandctrl_lim", "Master Limit", steps (1), 0.0f);
    w.add ("master_bandctrl_mute", "Master Mute", steps (1), 0.0f);
    w.add ("master_bandctrl_byp", "Master Bypass", steps (1), 0.0f);
    w.add ("master_bandctrl_in", "Master In", continuous(), 0.5f);
    w.add ("master_bandctrl_pan", "Master Pan", continuous(), 0.5f);
    w.add ("master_bandctrl_out", "Master Out", continuous(), 0.5f);
    w.add ("xover_lowmid", "Xover Low/Mid", continuous(), 0.5f);
    w.add ("xover_midhigh", "Xover Mid/High", continuous(), 0.5f);
    w.add ("mod_wndwsel", "Mod Window", steps (6), 0.0f);

    const juce::String lfoId = "lfo_unit1", lfoName = "LFO Unit1";
    w.add (lfoId + "_wave", lfoName + " Wave", steps (7), 0.0f);
    w.add (lfoId + "_rate", lfoName + " Rate", continuous(), 0.5f);
    w.add (lfoId + "_ph", lfoName + " Phase", continuous(), 0.0f);
    w.add (lfoId + "_offst", lfoName + " Offset", continuous(), 0.5f);
    w.add (lfoId + "_jit", lfoName + " Jitter", continuous(), 0.0f);
    w.add (lfoId + "_sync", lfoName + " Sync", steps (1), 0.0f);
    w.add (lfoId + "_inv", lfoName + " Inv", steps (1), 0.0f);
    w.add (lfoId + "_squ", lfoName + " Square", steps (1), 0.0f);
    w.add (lfoId + "_sat", lfoName + " Saturate", steps (1), 0.0f);
    w.add (lfoId + "_wid", lfoName + " Width", continuous(), 1.0f);
    w.add (lfoId + "_smth", lfoName + " Smth", continuous(), 0.0f);

    w.add ("env_unit1_hp", "Env Unit1 HP", continuous(), 0.0f);
    w.add ("env_unit1_lp", "Env Unit1 LP", continuous(), 1.0f);
    w.add ("env_unit1_atk", "Env Unit1 LP", continuous(), 0.5f);
    w.add ("env_unit1_rel", "Env Unit1 Rel", continuous(), 0.5f);
    w.add ("env_unit1_gain", "Env Unit1 Gain", continuous(), 0.0f);
    w.add ("env_unit1_smth", "Env Unit1 Smth", continuous(), 0.0f);
    w.add ("env_unit1_amp", "Env Unit1 Amp", continuous(), 1.0f);
    w.add ("env_unit1_delay", "Env Unit1 Delay", continuous(), 0.0f);
    w.add ("env_unit1_inv", "Env Unit1 Inv", steps (1), 0.0f);
    w.add ("env_unit1_sc", "Env Unit1 SC", steps (1), 0.0f);

    for (auto* xo : { "xover_lowmid", "xover_midhigh" })
    {
        const juce::String base (xo);
        w.add (base + "_modsrc1", "XOver Mod Src1", steps (10), 0.0f);
        w.add (base + "_modsrc2", "XOver Mod Src2", steps (10), 0.0f);
        w.add (base + "_moddep1", "XOver Mod Dep1", continuous(), 0.5f);
        w.add (base + "_moddep2", "XOver Mod Dep2", continuous(), 0.5f);
    }

    jassert (w.row == numParameters);
}

} // namespace mbfx::shell
