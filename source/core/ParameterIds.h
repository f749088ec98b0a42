#pragma once

#include <juce_core/juce_core.h>

namespace mbfx::core
{

// Every parameter ID and every piece the IDs are joined from, held once. The parameter table
// builds its rows from these functions, the engine and the processor match incoming changes
// against them, and the editor attaches its controls through them. They live in this lowest
// room because the engine and the editor both need them and neither may include the shell.
//
// An ID is a band prefix ("low_"), for an effect-unit control a unit prefix ("unit1_") and a
// control name; the master unit has "master_fx_" in place of both prefixes. Only unit 1 of each
// band, the master controls, LFO 1, envelope follower 1, the crossover and the modulation window
// have parameters; the other IDs name objects that are built but never receive a change.
//
// Bands are 0 low, 1 mid, 2 high; any other band index means the master. Units, LFOs and
// followers count from 0, lanes and slots (as in their IDs) from 1. Every function allocates:
// call them while building ID lists, never on the audio thread.
struct ParameterIds
{
    static constexpr int numBands = 3;
    static constexpr int masterBand = 3;
    static constexpr int numLanes = 5; // knobs 1 to 4, then the mix
    static constexpr int numSlotsPerLane = 2;
    static constexpr int numModAssignments = 2 * numLanes * numSlotsPerLane;

    // In the order of the band-control rows.
    enum class BandControl
    {
        limit,
        mute,
        solo,
        bypass,
        input,
        width,
        pan,
        output
    };
    static constexpr int numBandControls = 8;

    // The master section has no solo and no width.
    static constexpr BandControl masterControls[] { BandControl::limit, BandControl::mute, BandControl::bypass,
                                                    BandControl::input, BandControl::pan, BandControl::output };

    // In the order of the effect unit's ID map.
    enum class UnitControl
    {
        knob1,
        knob2,
        knob3,
        knob4,
        button1,
        button2,
        button3,
        button4,
        slider,
        onOff,
        effectType
    };
    static constexpr int numUnitControls = 11;
    static constexpr UnitControl knob (int k) { return (UnitControl) ((int) UnitControl::knob1 + k); }     // k = 0..3
    static constexpr UnitControl button (int k) { return (UnitControl) ((int) UnitControl::button1 + k); } // k = 0..3

    // In the order of the LFO's parameter fields.
    enum class LfoControl
    {
        wave,
        rate,
        sync,
        phase,
        invert,
        offset,
        jitter,
        square,
        saturate,
        width,
        smooth
    };
    static constexpr int numLfoControls = 11;

    // In the order of the envelope follower's parameter fields.
    enum class EnvelopeControl
    {
        highpass,
        lowpass,
        attack,
        release,
        gain,
        smooth,
        amount,
        delay,
        invert,
        sideChain
    };
    static constexpr int numEnvelopeControls = 10;

    // "low", "mid", "high"; "master" for any other index.
    static juce::String bandName (int band);

    // "low_unit1_" for band 0, unit 0; "master_fx_" for the master.
    static juce::String unitPrefix (int band, int unit);

    // "mid_bandctrl_pan"; "master_bandctrl_pan" for the master.
    static juce::String bandControl (int band, BandControl control);

    // "high_unit1_knob3", "master_fx_fxtype".
    static juce::String unitControl (int band, int unit, UnitControl control);

    // Modulation depth and source of a lane's slot: "low_unit1_moddep21", "low_unit1_modsrc52".
    static juce::String modDepth (int band, int unit, int lane, int slot);
    static juce::String modSource (int band, int unit, int lane, int slot);

    // The unit's 20 assignment IDs by index: the ten depths (lane 1 slot 1, lane 1 slot 2, ...),
    // then the ten sources in the same order.
    static juce::String modAssignment (int band, int unit, int index);

    // "lfo_unit1_wave", and the LFO engine's own "mod1_lfo_wave".
    static juce::String lfo (int lfoIndex, LfoControl control);
    static juce::String lfoEngineOwn (int lfoIndex, LfoControl control);

    // "env_unit1_hp".
    static juce::String envelopeFollower (int followerIndex, EnvelopeControl control);

    // "macro1".
    static juce::String macro (int macroIndex);

    // Crossover point 0 "xover_lowmid", 1 "xover_midhigh"; its modulation slots 1 and 2
    // "xover_lowmid_modsrc1", "xover_lowmid_moddep1".
    static constexpr int numCrossoverPoints = 2;
    static juce::String crossover (int point);
    static juce::String crossoverModSource (int point, int slot);
    static juce::String crossoverModDepth (int point, int slot);

    // The modulation display's channel selection.
    static juce::String modulationWindow();

    ParameterIds() = delete;
};

} // namespace mbfx::core
