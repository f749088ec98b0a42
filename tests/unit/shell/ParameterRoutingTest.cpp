/*
 * Drives a prepared processor through its parameters and checks where each value lands: the band
 * mute and solo flags and the band engines' mute state, master bypass, the per-unit modulation
 * records, the effect units, the fields of LFO 1 and envelope follower 1, the effect order kept in
 * GUI state and in the band engine, and the delayed mark that appends '*' to the preset name.
 * setParam and direct parameterChanged calls are the two entry points. The mark tests also pump
 * the message thread so the processor's timer can fire.
 */
#include "ProcessorFixture.h"
#include "core/ParameterIds.h"

#include <array>

using namespace mbfx::shell;

using namespace testing_support;

namespace
{
    // The six band mute and solo parameter values, read back as floats.
    struct Flags
    {
        float lowMute, midMute, highMute, lowSolo, midSolo, highSolo;
    };

    Flags readFlags (PluginProcessor& p)
    {
        return { getParam (p, "low_bandctrl_mute"), getParam (p, "mid_bandctrl_mute"), getParam (p, "high_bandctrl_mute"),
                 getParam (p, "low_bandctrl_solo"), getParam (p, "mid_bandctrl_solo"), getParam (p, "high_bandctrl_solo") };
    }

    void expectFlags (PluginProcessor& p, Flags want)
    {
        const auto got = readFlags (p);
        EXPECT_EQ (got.lowMute, want.lowMute);
        EXPECT_EQ (got.midMute, want.midMute);
        EXPECT_EQ (got.highMute, want.highMute);
        EXPECT_EQ (got.lowSolo, want.lowSolo);
        EXPECT_EQ (got.midSolo, want.midSolo);
        EXPECT_EQ (got.highSolo, want.highSolo);

        // The band engines follow the mute parameters.
        const float mutes[] = { want.lowMute, want.midMute, want.highMute };
        // A band engine counts as muted exactly when its mute value is above 0.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (p.getEngine().getBandEngine (b)->isMuted(), mutes[b] > 0) << "band " << b;
    }
}

using ParameterRouting = ProcessorTest;

TEST_F (ParameterRouting, SoloMutesTheOtherBands)
{
    // Soloing low sets the mid and high mutes and leaves low unmuted.
    setParam (*proc, "low_bandctrl_solo", 1);
    expectFlags (*proc, { 0, 1, 1, 1, 0, 0 });
}

TEST_F (ParameterRouting, ReleasingSoloUnmutesBothOtherBandsWhateverTheyWereBefore)
{
    setParam (*proc, "mid_bandctrl_mute", 1);
    setParam (*proc, "low_bandctrl_solo", 1);
    // Mid was muted by hand before the solo, yet releasing the solo clears that mute along with
    // high's: the release does not restore earlier mutes.
    setParam (*proc, "low_bandctrl_solo", 0);
    expectFlags (*proc, { 0, 0, 0, 0, 0, 0 });
}

TEST_F (ParameterRouting, SoloMovesFromOneBandToAnother)
{
    setParam (*proc, "low_bandctrl_solo", 1);
    // Soloing mid clears low's solo, leaves low and high muted and unmutes mid.
    setParam (*proc, "mid_bandctrl_solo", 1);
    expectFlags (*proc, { 1, 0, 1, 0, 1, 0 });
}

TEST_F (ParameterRouting, MutingTheSoloedBandEndsItsSolo)
{
    setParam (*proc, "mid_bandctrl_solo", 1);
    // Muting the soloed band clears its solo without unmuting the others, so all three end muted.
    setParam (*proc, "mid_bandctrl_mute", 1);
    expectFlags (*proc, { 1, 1, 1, 0, 0, 0 });
}

TEST_F (ParameterRouting, RepeatingAFlagsStateChangesNothingElse)
{
    setParam (*proc, "high_bandctrl_solo", 1);
    const auto before = readFlags (*proc);
    // A listener call with the value the flag already has (as the nested calls make).
    proc->parameterChanged ("high_bandctrl_solo", 1.0f);
    proc->parameterChanged ("low_bandctrl_mute", 1.0f);
    expectFlags (*proc, before);
}

TEST_F (ParameterRouting, MasterBypassFollowsItsParameter)
{
    juce::AudioBuffer<float> io (2, 64);
    auto run = [&] (float bypassValue) {
        proc->parameterChanged ("master_bandctrl_byp", bypassValue);
        // Processing overwrites io in place, so the input is written again before each run.
        for (int i = 0; i < 64; ++i)
            io.setSample (0, i, 0.25f), io.setSample (1, i, -0.25f);
        processStereo (*proc, io);
        return io.getSample (0, 63);
    };

    // A value of 0.5 already counts as bypassed: the last left sample is the input unchanged.
    EXPECT_EQ (run (0.5f), 0.25f); // on: the dry input
    EXPECT_NE (run (0.0f), 0.25f); // off: the engine's output, scaled
}

TEST_F (ParameterRouting, ModulationIdsReachExactlyTheirRecord)
{
    // low_unit1 is record 0, and the suffix 52 is its tenth slot, index 9.
    setParam (*proc, "low_unit1_modsrc52", 5);
    setParam (*proc, "low_unit1_moddep52", 0.75f);
    const auto& low = proc->getModAssignments (0);
    EXPECT_EQ (low.source[9].load(), 5);
    // Depth is not stored as the raw value: 0.75 arrives as about 0.20306, and below a raw 0
    // arrives as -1.
    EXPECT_NEAR (low.depth[9].load(), 0.20306f, 1.0e-5f);
    // After both the source and the depth are set, the slot is enabled.
    EXPECT_TRUE (low.enabled[9].load());

    setParam (*proc, "high_unit1_moddep11", 0.0f);
    // high_unit1 is record 10; with low unit 1 at 0 the records step by five per band, and
    // master_fx below is record 15.
    EXPECT_FLOAT_EQ (proc->getModAssignments (10).depth[0].load(), -1.0f);
    // Of the 16 records, only 0 and 10 were written, so every depth in the others must still be 0.
    for (int r = 0; r < 16; ++r)
        if (r != 0 && r != 10)
        {
            for (int s = 0; s < 10; ++s)
                EXPECT_EQ (proc->getModAssignments (r).depth[s].load(), 0.0f) << "record " << r;
        }

    // Master IDs reach their record through the listener just as band IDs do.
    proc->parameterChanged ("master_fx_modsrc11", 3.0f);
    EXPECT_EQ (proc->getModAssignments (15).source[0].load(), 3);
}

// Each effect-unit control of every band, set through its parameter, reaches that band's first
// unit and no other unit; each LFO 1 and envelope follower 1 control reaches its field.
TEST_F (ParameterRouting, EveryUnitAndModulationControlReachesItsOwnField)
{
    using Names = mbfx::core::ParameterIds;
    using Unit = Names::UnitControl;
    auto& engine = proc->getEngine();

    struct UnitCase
    {
        Unit control;
        float value;
    };
    const UnitCase unitCases[] = {
        { Unit::knob1, 0.11f },
        { Unit::knob2, 0.22f },
        { Unit::knob3, 0.33f },
        { Unit::knob4, 0.44f },
        { Unit::button1, 1.0f },
        { Unit::button2, 1.0f },
        { Unit::button3, 1.0f },
        { Unit::button4, 1.0f },
        { Unit::slider, 0.66f },
        { Unit::onOff, 0.0f },
        { Unit::effectType, 7.0f },
    };
    // Reads the engine side of a unit control. Knob indices are the enum values themselves,
    // buttons are offset from button1, the slider reads back as the unit's mix, on/off as 1 or 0,
    // and any control after onOff as the requested effect type.
    auto read = [] (const mbfx::engine::EffectUnit& unit, Unit control) -> float {
        const auto& params = unit.getParams();
        const int c = (int) control;
        if (c <= (int) Unit::knob4)
            return params.knob (c).load();
        if (c <= (int) Unit::button4)
            return params.button (c - (int) Unit::button1).load();
        if (control == Unit::slider)
            return unit.getMix();
        if (control == Unit::onOff)
            return unit.isOn() ? 1.0f : 0.0f;
        return (float) unit.getRequestedType();
    };

    for (int b = 0; b < Names::numBands; ++b)
        for (const auto& c : unitCases)
        {
            const auto id = Names::unitControl (b, 0, c.control);
            // Every band's current value is recorded first, so the check can tell that only band
            // b's unit moved.
            float before[Names::numBands];
            for (int o = 0; o < Names::numBands; ++o)
                before[o] = read (*engine.getBandEngine (o)->getUnit (0), c.control);

            setParam (*proc, id, c.value);

            for (int o = 0; o < Names::numBands; ++o)
                EXPECT_EQ (read (*engine.getBandEngine (o)->getUnit (0), c.control), o == b ? c.value : before[o])
                    << id << ", band " << o;
        }

    using Lfo = Names::LfoControl;
    auto& lfo = engine.getLfoParams (0);
    // Booleans are set with 1 and the wave with a whole number, matching the field types read back
    // below.
    setParam (*proc, Names::lfo (0, Lfo::wave), 5.0f);
    setParam (*proc, Names::lfo (0, Lfo::rate), 0.7f);
    setParam (*proc, Names::lfo (0, Lfo::sync), 1.0f);
    setParam (*proc, Names::lfo (0, Lfo::phase), 0.3f);
    setParam (*proc, Names::lfo (0, Lfo::invert), 1.0f);
    setParam (*proc, Names::lfo (0, Lfo::offset), 0.25f);
    setParam (*proc, Names::lfo (0, Lfo::jitter), 0.4f);
    setParam (*proc, Names::lfo (0, Lfo::square), 1.0f);
    setParam (*proc, Names::lfo (0, Lfo::saturate), 1.0f);
    setParam (*proc, Names::lfo (0, Lfo::width), 0.6f);
    setParam (*proc, Names::lfo (0, Lfo::smooth), 0.8f);
    EXPECT_EQ (lfo.wave.load(), 5);
    EXPECT_FLOAT_EQ (lfo.rate.load(), 0.7f);
    EXPECT_TRUE (lfo.sync.load());
    EXPECT_FLOAT_EQ (lfo.phase.load(), 0.3f);
    EXPECT_TRUE (lfo.invert.load());
    // Offset is the one LFO field not stored raw: 0.25 arrives as -0.5.
    EXPECT_FLOAT_EQ (lfo.offset.load(), -0.5f);
    EXPECT_FLOAT_EQ (lfo.jitter.load(), 0.4f);
    EXPECT_TRUE (lfo.square.load());
    EXPECT_TRUE (lfo.saturate.load());
    EXPECT_FLOAT_EQ (lfo.width.load(), 0.6f);
    EXPECT_FLOAT_EQ (lfo.smooth.load(), 0.8f);

    using Env = Names::EnvelopeControl;
    auto& env = engine.getEnvParams (0);
    setParam (*proc, Names::envelopeFollower (0, Env::highpass), 0.1f);
    setParam (*proc, Names::envelopeFollower (0, Env::lowpass), 0.2f);
    setParam (*proc, Names::envelopeFollower (0, Env::attack), 0.3f);
    setParam (*proc, Names::envelopeFollower (0, Env::release), 0.4f);
    setParam (*proc, Names::envelopeFollower (0, Env::gain), 0.5f);
    setParam (*proc, Names::envelopeFollower (0, Env::smooth), 0.6f);
    setParam (*proc, Names::envelopeFollower (0, Env::amount), 0.7f);
    setParam (*proc, Names::envelopeFollower (0, Env::delay), 0.8f);
    setParam (*proc, Names::envelopeFollower (0, Env::invert), 1.0f);
    setParam (*proc, Names::envelopeFollower (0, Env::sideChain), 1.0f);
    EXPECT_FLOAT_EQ (env.highpass.load(), 0.1f);
    EXPECT_FLOAT_EQ (env.lowpass.load(), 0.2f);
    EXPECT_FLOAT_EQ (env.attack.load(), 0.3f);
    EXPECT_FLOAT_EQ (env.release.load(), 0.4f);
    EXPECT_FLOAT_EQ (env.gain.load(), 0.5f);
    // The smooth control lands in the field named smoothing.
    EXPECT_FLOAT_EQ (env.smoothing.load(), 0.6f);
    EXPECT_FLOAT_EQ (env.amount.load(), 0.7f);
    EXPECT_FLOAT_EQ (env.delay.load(), 0.8f);
    EXPECT_TRUE (env.invert.load());
    EXPECT_TRUE (env.sideChain.load());
    // Follower 2 has no parameters and keeps its defaults.
    EXPECT_FLOAT_EQ (engine.getEnvParams (1).attack.load(), 0.0f);
}

TEST_F (ParameterRouting, SetFxOrderWritesGuiStateAndTheBandEngine)
{
    const int order[5] = { 4, 3, 2, 1, 0 };
    // Band 1 is the mid band. Its order is kept as text in GUI state and copied into the band
    // engine, which is flagged through orderChanged.
    proc->setFxOrder (1, order);
    EXPECT_EQ (proc->getFxOrder (1), "4_3_2_1_0");
    auto* band = proc->getEngine().getBandEngine (1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (band->effectOrder[i].load(), order[i]);
    EXPECT_TRUE (band->orderChanged.load());

    // The GUI key is one-based, so band index 5 is stored under fxOrder6.
    proc->setFxOrder (5, order); // no such band: only the GUI state
    EXPECT_EQ (proc->getUiState().getProperty ("fxOrder6").toString(), "4_3_2_1_0");
}

TEST_F (ParameterRouting, SetFxOrderHandsTheBandEngineOnlyPermutationsOfTheFiveUnits)
{
    struct Case
    {
        std::array<int, 5> order;
        const char* text;
    };
    // Any order that is not a permutation of 0 to 4, whether through repeats, large values, 5 or
    // negatives, becomes 0_1_2_3_4 in both the GUI text and the engine.
    const Case cases[] = {
        { { 0, 3, 1, 2, 4 }, "0_3_1_2_4" },
        { { 4, 0, 3, 1, 2 }, "4_0_3_1_2" },
        { { 0, 0, 0, 0, 0 }, "0_1_2_3_4" },          // repeats
        { { 1000000000, 0, 0, 0, 0 }, "0_1_2_3_4" }, // far outside the units
        { { 0, 1, 2, 3, 5 }, "0_1_2_3_4" },
        { { -1, 0, 1, 2, 3 }, "0_1_2_3_4" },
    };

    for (const auto& c : cases)
    {
        // Each case first sets a valid non-identity order, so a rejected order shows as a fall
        // back to identity rather than as the previous order kept.
        const int previous[5] = { 4, 3, 2, 1, 0 };
        proc->setFxOrder (2, previous);
        proc->setFxOrder (2, c.order.data());

        EXPECT_EQ (proc->getFxOrder (2), juce::String (c.text)) << c.text;
        // The expected engine order is parsed from the expected text, so the GUI and the engine
        // are held to the same order.
        const auto engineOrder = juce::StringArray::fromTokens (c.text, "_", "");
        auto* band = proc->getEngine().getBandEngine (2);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (band->effectOrder[i].load(), engineOrder[i].getIntValue()) << c.text << " slot " << i;
    }
}

TEST (ParameterRoutingMark, ChangesMarkThePresetOnce300msAfterTheLast)
{
    // This thread is the message thread: the mark timer's callback runs only while it pumps
    // messages, so between the changes below nothing can fire, however busy the machine is.
    auto proc = makePrepared();
    // The processor is a MultiTimer; the cast reaches the timer API for presetFadeTimerId, the
    // timer that marks the preset here.
    auto& timers = static_cast<juce::MultiTimer&> (*proc);
    constexpr int markTimer = PluginProcessor::presetFadeTimerId;
    EXPECT_FALSE (timers.isTimerRunning (markTimer)) << "construction pushes defaults without marking";
    EXPECT_EQ (proc->presetName.toString(), "Preset");

    // Each change (re)starts the 300 ms timer, so a burst gives one mark after its last change.
    setParam (*proc, "low_unit1_knob1", 0.2f);
    ASSERT_TRUE (timers.isTimerRunning (markTimer));
    // The restart keeps the 300 ms interval, counted from the latest change.
    EXPECT_EQ (timers.getTimerInterval (markTimer), 300);
    setParam (*proc, "low_unit1_knob1", 0.3f);
    ASSERT_TRUE (timers.isTimerRunning (markTimer));
    EXPECT_EQ (timers.getTimerInterval (markTimer), 300);
    EXPECT_EQ (proc->presetName.toString(), "Preset") << "nothing is marked before the timer fires";

    // pumpUntil runs the message loop until the timer stops itself after marking once.
    ASSERT_TRUE (pumpUntil ([&] { return ! timers.isTimerRunning (markTimer); }));
    EXPECT_EQ (proc->presetName.toString(), "Preset*");

    setParam (*proc, "low_unit1_knob1", 0.4f);
    ASSERT_TRUE (pumpUntil ([&] { return ! timers.isTimerRunning (markTimer); }));
    // A second mark does not add another '*'.
    EXPECT_EQ (proc->presetName.toString(), "Preset*");
}

// A name at the bound a load keeps is marked within that bound, so the marked state loads back
// to the same name.
TEST (ParameterRoutingMark, ANameAtTheBoundIsMarkedWithinIt)
{
    auto proc = makePrepared();
    // A three-byte UTF-8 character repeated 400 times makes 1200 bytes, above the 1024-byte bound
    // the marked name is held to.
    proc->presetName = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe4\xb8\xad"), 400);
    proc->markPresetModified();
    const auto marked = proc->presetName.toString();
    EXPECT_TRUE (marked.endsWithChar ('*'));
    // The name is shortened so that, with its '*', it fits within 1024 bytes.
    EXPECT_LE (marked.getNumBytesAsUTF8(), 1024u);

    juce::MemoryBlock state;
    proc->getStateInformation (state);
    auto fresh = makePrepared();
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    // Saving and loading into a fresh processor must give back the marked name exactly.
    EXPECT_EQ (fresh->presetName.toString(), marked);
}

// The mark timer's callback may already be under way when a host loads a state on another
// thread (it then waits for the load's lock): the change it marks was made to the old preset.
TEST (ParameterRoutingMark, AMarkThatWaitedForALoadLeavesTheLoadedPresetUnmarked)
{
    auto proc = makePrepared();
    auto& timers = static_cast<juce::MultiTimer&> (*proc);
    constexpr int markTimer = PluginProcessor::presetFadeTimerId;
    proc->presetName = "Loaded";
    juce::MemoryBlock state;
    // The saved state holds "Loaded"; the live name is then reset so that the load is visible.
    proc->getStateInformation (state);
    proc->presetName = "Preset";

    setParam (*proc, "low_unit1_knob1", 0.2f);
    ASSERT_TRUE (timers.isTimerRunning (markTimer));
    // The load happens while the mark timer is still pending from the change made before it.
    proc->setStateInformation (state.getData(), (int) state.getSize());
    // Running the callback by hand after the load plays the case of a callback that was already
    // under way when the load started.
    timers.timerCallback (markTimer);
    // The change belonged to the old preset, so the loaded name stays unmarked.
    EXPECT_EQ (proc->presetName.toString(), "Loaded");

    // A change after the load marks the loaded preset as before.
    setParam (*proc, "low_unit1_knob1", 0.3f);
    ASSERT_TRUE (pumpUntil ([&] { return ! timers.isTimerRunning (markTimer); }));
    EXPECT_EQ (proc->presetName.toString(), "Loaded*");
}
