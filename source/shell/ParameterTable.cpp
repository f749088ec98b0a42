/*
 * Fills the parameter table row by row: the constructor sizes every column to numParameters, then
 * a RowWriter writes ID, name, range and default into consecutive rows, first a block for each of
 * the three bands, then the master, crossover, LFO, envelope follower and crossover-modulation
 * rows. Row order is the host index, so inserting or moving an add call shifts every later
 * parameter. The finished table is built once per process through shared() and is only read
 * afterwards.
 */
#include "shell/ParameterTable.h"
#include "core/ParameterIds.h"

namespace mbfx::shell
{

namespace
{
    using Range = juce::NormalisableRange<float>;

    // Linear from 0 to 1 with interval 0, so any value in between is allowed.
    Range continuous() { return Range (0.0f, 1.0f, 0.0f, 1.0f); }
    // Whole steps from 0 to last: steps (1) is an on/off switch, and steps (22) gives the 23
    // values 0 to 22.
    Range steps (float last) { return Range (0.0f, last, 1.0f, 1.0f); }

    // Writes rows in call order; row is where the next add lands and, after the last add, the
    // number of rows written.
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

    using Ids = core::ParameterIds;

    void addBandBlock (RowWriter& w, int band, const juce::String& nameBand)
    {
        using Band = Ids::BandControl;
        const auto bandName = nameBand + "Band ";

        // The header's fixed mute and solo rows expect each block to take rowsPerBand (39) rows,
        // with mute and solo second and third: low 1 and 2, mid 39 + 1 = 40 and 41, high 78 + 1 =
        // 79 and 80.
        w.add (Ids::bandControl (band, Band::limit), "Dummy", steps (1), 0.0f);
        w.add (Ids::bandControl (band, Band::mute), bandName + "Mute", steps (1), 0.0f);
        w.add (Ids::bandControl (band, Band::solo), bandName + "Solo", steps (1), 0.0f);
        w.add (Ids::bandControl (band, Band::bypass), bandName + "Bypass", steps (1), 0.0f);
        w.add (Ids::bandControl (band, Band::input), bandName + "In", continuous(), 0.5f);
        w.add (Ids::bandControl (band, Band::width), bandName + "Width", continuous(), 0.5f);
        w.add (Ids::bandControl (band, Band::pan), bandName + "Pan", continuous(), 0.5f);
        w.add (Ids::bandControl (band, Band::output), bandName + "Out", continuous(), 0.5f);

        // Only unit 1 of a band has parameters.
        using Unit = Ids::UnitControl;
        constexpr int unit = 0;
        const auto unitName = nameBand + " Unit" + juce::String (unit + 1);
        auto unitId = [band] (Unit control) { return Ids::unitControl (band, unit, control); };

        w.add (unitId (Unit::onOff), unitName + " OnOff", steps (1), 1.0f);
        w.add (unitId (Unit::effectType), unitName + " FxType", steps (22), 0.0f);
        for (int k = 0; k < 4; ++k)
            w.add (unitId (Ids::knob (k)), unitName + " Knob" + juce::String (k + 1), continuous(), 0.5f);
        for (int k = 0; k < 4; ++k)
            w.add (unitId (Ids::button (k)), unitName + " Button" + juce::String (k + 1), steps (1), 0.0f);
        w.add (unitId (Unit::slider), unitName + " Slider", continuous(), 0.5f);

        // All sources come before all depths, so a depth's row does not sit next to its source's
        // row.
        for (int lane = 1; lane <= Ids::numLanes; ++lane)
            for (int slot = 1; slot <= Ids::numSlotsPerLane; ++slot)
                w.add (Ids::modSource (band, unit, lane, slot),
                       unitName + " ModSrc" + juce::String (lane) + juce::String (slot), steps (10), 0.0f);
        for (int lane = 1; lane <= Ids::numLanes; ++lane)
            for (int slot = 1; slot <= Ids::numSlotsPerLane; ++slot)
                w.add (Ids::modDepth (band, unit, lane, slot),
                       unitName + " ModDep" + juce::String (lane) + juce::String (slot), continuous(), 0.5f);
    }
}

ParameterTable::ParameterTable()
{
    // Fills every column with a placeholder first so RowWriter can set any row by index; a row
    // that no add reaches keeps an empty ID, a 0..1 range and default 0.
    for (int i = 0; i < numParameters; ++i)
    {
        ids.add ({});
        names.add ({});
        ranges.add (continuous());
        defaults.add (0.0f);
    }

    // The six band mute and solo rows are marked meta; ParameterState passes isMeta to each
    // parameter it creates.
    metaIndices.addArray ({ lowMuteRow, lowSoloRow, midMuteRow, midSoloRow, highMuteRow, highSoloRow });

    RowWriter w { *this };
    addBandBlock (w, 0, "Low");
    addBandBlock (w, 1, "Mid");
    addBandBlock (w, 2, "High");

    using Band = Ids::BandControl;
    const int master = Ids::masterBand;
    // The master has no solo or width row, so it writes six band-control rows rather than eight.
    w.add (Ids::bandControl (master, Band::limit), "Master Limit", steps (1), 0.0f);
    w.add (Ids::bandControl (master, Band::mute), "Master Mute", steps (1), 0.0f);
    w.add (Ids::bandControl (master, Band::bypass), "Master Bypass", steps (1), 0.0f);
    w.add (Ids::bandControl (master, Band::input), "Master In", continuous(), 0.5f);
    w.add (Ids::bandControl (master, Band::pan), "Master Pan", continuous(), 0.5f);
    w.add (Ids::bandControl (master, Band::output), "Master Out", continuous(), 0.5f);
    w.add (Ids::crossover (0), "Xover Low/Mid", continuous(), 0.5f);
    w.add (Ids::crossover (1), "Xover Mid/High", continuous(), 0.5f);
    w.add (Ids::modulationWindow(), "Mod Window", steps (6), 0.0f);

    // Only LFO 1 and envelope follower 1 have parameters.
    using Lfo = Ids::LfoControl;
    auto lfoId = [] (Lfo control) { return Ids::lfo (0, control); };
    const juce::String lfoName = "LFO Unit1";
    w.add (lfoId (Lfo::wave), lfoName + " Wave", steps (7), 0.0f);
    w.add (lfoId (Lfo::rate), lfoName + " Rate", continuous(), 0.5f);
    w.add (lfoId (Lfo::phase), lfoName + " Phase", continuous(), 0.0f);
    w.add (lfoId (Lfo::offset), lfoName + " Offset", continuous(), 0.5f);
    w.add (lfoId (Lfo::jitter), lfoName + " Jitter", continuous(), 0.0f);
    w.add (lfoId (Lfo::sync), lfoName + " Sync", steps (1), 0.0f);
    w.add (lfoId (Lfo::invert), lfoName + " Inv", steps (1), 0.0f);
    w.add (lfoId (Lfo::square), lfoName + " Square", steps (1), 0.0f);
    w.add (lfoId (Lfo::saturate), lfoName + " Saturate", steps (1), 0.0f);
    w.add (lfoId (Lfo::width), lfoName + " Width", continuous(), 1.0f);
    w.add (lfoId (Lfo::smooth), lfoName + " Smth", continuous(), 0.0f);

    using Env = Ids::EnvelopeControl;
    auto envId = [] (Env control) { return Ids::envelopeFollower (0, control); };
    w.add (envId (Env::highpass), "Env Unit1 HP", continuous(), 0.0f);
    w.add (envId (Env::lowpass), "Env Unit1 LP", continuous(), 1.0f);
    w.add (envId (Env::attack), "Env Unit1 LP", continuous(), 0.5f);
    w.add (envId (Env::release), "Env Unit1 Rel", continuous(), 0.5f);
    w.add (envId (Env::gain), "Env Unit1 Gain", continuous(), 0.0f);
    w.add (envId (Env::smooth), "Env Unit1 Smth", continuous(), 0.0f);
    w.add (envId (Env::amount), "Env Unit1 Amp", continuous(), 1.0f);
    w.add (envId (Env::delay), "Env Unit1 Delay", continuous(), 0.0f);
    w.add (envId (Env::invert), "Env Unit1 Inv", steps (1), 0.0f);
    w.add (envId (Env::sideChain), "Env Unit1 SC", steps (1), 0.0f);

    // Repeats the same four display names for each crossover point; only the IDs tell the points
    // apart.
    for (int point = 0; point < Ids::numCrossoverPoints; ++point)
    {
        w.add (Ids::crossoverModSource (point, 1), "XOver Mod Src1", steps (10), 0.0f);
        w.add (Ids::crossoverModSource (point, 2), "XOver Mod Src2", steps (10), 0.0f);
        w.add (Ids::crossoverModDepth (point, 1), "XOver Mod Dep1", continuous(), 0.5f);
        w.add (Ids::crossoverModDepth (point, 2), "XOver Mod Dep2", continuous(), 0.5f);
    }

    // In debug builds, checks that the adds filled exactly numParameters rows.
    jassert (w.row == numParameters);

    // Built after every ID is written, in row order, so attributeNames[i] matches ids[i].
    for (const auto& id : ids)
        attributeNames.add (juce::Identifier (id));
}

const ParameterTable& ParameterTable::shared()
{
    // A function-local static: built on the first call, with its initialization made thread-safe
    // by the language, and kept until the process ends.
    static const ParameterTable table;
    return table;
}

} // namespace mbfx::shell
