#include "ProcessorFixture.h"

using namespace mbfx::shell;

using namespace testing_support;

namespace
{
    struct Flags { float lowMute, midMute, highMute, lowSolo, midSolo, highSolo; };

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
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (p.getEngine().getBandEngine (b)->isMuted(), mutes[b] > 0) << "band " << b;
    }
}

using ParameterRouting = ProcessorTest;

TEST_F (ParameterRouting, SoloMutesTheOtherBands)
{
    setParam (*proc, "low_bandctrl_solo", 1);
    expectFlags (*proc, { 0, 1, 1, 1, 0, 0 });
}

TEST_F (ParameterRouting, ReleasingSoloUnmutesBothOtherBandsWhateverTheyWereBefore)
{
    setParam (*proc, "mid_bandctrl_mute", 1);
    setParam (*proc, "low_bandctrl_solo", 1);
    setParam (*proc, "low_bandctrl_solo", 0);
    expectFlags (*proc, { 0, 0, 0, 0, 0, 0 });
}

TEST_F (ParameterRouting, SoloMovesFromOneBandToAnother)
{
    setParam (*proc, "low_bandctrl_solo", 1);
    setParam (*proc, "mid_bandctrl_solo", 1);
    expectFlags (*proc, { 1, 0, 1, 0, 1, 0 });
}

TEST_F (ParameterRouting, MutingTheSoloedBandEndsItsSolo)
{
    setParam (*proc, "mid_bandctrl_solo", 1);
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
    auto run = [&] (float bypassValue)
    {
        proc->parameterChanged ("master_bandctrl_byp", bypassValue);
        for (int i = 0; i < 64; ++i)
            io.setSample (0, i, 0.25f), io.setSample (1, i, -0.25f);
        processStereo (*proc, io);
        return io.getSample (0, 63);
    };

    EXPECT_EQ (run (0.5f), 0.25f);  // on: the dry input
    EXPECT_NE (run (0.0f), 0.25f);  // off: the engine's output, scaled
}

TEST_F (ParameterRouting, ModulationIdsReachExactlyTheirRecord)
{
    setParam (*proc, "low_unit1_modsrc52", 5);
    setParam (*proc, "low_unit1_moddep52", 0.75f);
    const auto& low = proc->getModAssignBlock (0);
    EXPECT_EQ (low.source[9].load(), 5);
    EXPECT_NEAR (low.depth[9].load(), 0.20306f, 1.0e-5f);
    EXPECT_TRUE (low.enabled[9].load());

    setParam (*proc, "high_unit1_moddep11", 0.0f);
    EXPECT_FLOAT_EQ (proc->getModAssignBlock (10).depth[0].load(), -1.0f);
    for (int r = 0; r < 16; ++r)
        if (r != 0 && r != 10)
        {
            for (int s = 0; s < 10; ++s)
                EXPECT_EQ (proc->getModAssignBlock (r).depth[s].load(), 0.0f) << "record " << r;
        }

    proc->parameterChanged ("master_fx_modsrc11", 3.0f);
    EXPECT_EQ (proc->getModAssignBlock (15).source[0].load(), 3);
}

TEST_F (ParameterRouting, SetFxOrderWritesGuiStateAndTheBandEngine)
{
    const int order[5] = { 4, 3, 2, 1, 0 };
    proc->setFxOrder (1, order);
    EXPECT_EQ (proc->getFxOrder (1), "4_3_2_1_0");
    auto* band = proc->getEngine().getBandEngine (1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (band->effectOrder[i].load(), order[i]);
    EXPECT_TRUE (band->orderChanged.load());

    proc->setFxOrder (5, order); // no such band: only the GUI state
    EXPECT_EQ (proc->getUiState().getProperty ("fxOrder6").toString(), "4_3_2_1_0");
}

TEST (ParameterRoutingMark, ChangesMarkThePresetOnce300msAfterTheLast)
{
    // This thread is the message thread: the mark timer's callback runs only while it pumps
    // messages, so between the changes below nothing can fire, however busy the machine is.
    auto proc = makePrepared();
    auto& timers = static_cast<juce::MultiTimer&> (*proc);
    constexpr int markTimer = PluginProcessor::presetFadeTimerId;
    EXPECT_FALSE (timers.isTimerRunning (markTimer)) << "construction pushes defaults without marking";
    EXPECT_EQ (proc->presetName.toString(), "Preset");

    // Each change (re)starts the 300 ms timer, so a burst gives one mark after its last change.
    setParam (*proc, "low_unit1_knob1", 0.2f);
    ASSERT_TRUE (timers.isTimerRunning (markTimer));
    EXPECT_EQ (timers.getTimerInterval (markTimer), 300);
    setParam (*proc, "low_unit1_knob1", 0.3f);
    ASSERT_TRUE (timers.isTimerRunning (markTimer));
    EXPECT_EQ (timers.getTimerInterval (markTimer), 300);
    EXPECT_EQ (proc->presetName.toString(), "Preset") << "nothing is marked before the timer fires";

    ASSERT_TRUE (pumpUntil ([&] { return ! timers.isTimerRunning (markTimer); }));
    EXPECT_EQ (proc->presetName.toString(), "Preset*");

    setParam (*proc, "low_unit1_knob1", 0.4f);
    ASSERT_TRUE (pumpUntil ([&] { return ! timers.isTimerRunning (markTimer); }));
    EXPECT_EQ (proc->presetName.toString(), "Preset*");
}
