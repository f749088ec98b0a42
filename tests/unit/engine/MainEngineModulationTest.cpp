#include "MainEngineRig.h"
#include "core/ParameterIds.h"
#include <thread>

using namespace mbfx::engine::mod;

using namespace engine_test;

namespace
{
    struct TempoPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setPpqPosition (0.0);
            info.setIsPlaying (false);
            return info;
        }

        double bpm = 120.0;
    };

    // A main engine with the modulation parameters at the defaults the processor pushes.
    struct ModRig : public MainEngineRig<>
    {
        explicit ModRig (double rate = 44100.0, int block = 256)
            : MainEngineRig (rate, block, { { "lfo_unit1_rate", 0.5f }, { "lfo_unit1_offst", 0.5f }, { "lfo_unit1_wid", 1.0f }, { "env_unit1_lp", 1.0f }, { "env_unit1_atk", 0.5f }, { "env_unit1_rel", 0.5f }, { "env_unit1_amp", 1.0f } })
        {
        }

        // A 1 kHz sine, the same on both channels.
        juce::AudioBuffer<float> runSine (int blockIndex, float amplitude = 0.5f, double freq = 1000.0)
        {
            return MainEngineRig::runSine (blockIndex, amplitude, 1.0f, freq);
        }
    };
}

TEST (MainEngineModulation, ParametersReachLfoOneAndFollowerOneOnly)
{
    ModRig rig;
    auto& e = *rig.engine;
    e.getEnvParams (0).dirty = false;

    e.parameterChanged ("lfo_unit1_wave", 5.0f);
    e.parameterChanged ("lfo_unit1_offst", 0.25f);
    e.parameterChanged ("lfo_unit2_wave", 3.0f);
    e.parameterChanged ("env_unit1_delay", 0.3f);
    e.parameterChanged ("env_unit1_sc", 1.0f);
    e.parameterChanged ("env_unit2_atk", 0.9f);
    e.parameterChanged ("macro1", 1.0f);

    EXPECT_EQ (e.getLfoParams (0).wave.load(), 5);
    EXPECT_FLOAT_EQ (e.getLfoParams (0).offset.load(), -0.5f);
    EXPECT_EQ (e.getLfoParams (1).wave.load(), 0);
    EXPECT_FLOAT_EQ (e.getEnvParams (0).delay.load(), 0.3f);
    EXPECT_TRUE (e.getEnvParams (0).sideChain.load());
    EXPECT_TRUE (e.getEnvParams (0).dirty.load());
    EXPECT_FLOAT_EQ (e.getEnvParams (1).attack.load(), 0.0f);
    EXPECT_EQ (e.getLfoParams (3).ids[0], "lfo_unit4_wave");
    EXPECT_EQ (e.getEnvParams (1).ids[9], "env_unit2_sc");
}

TEST (MainEngineModulation, LfoAndFollowerRenderTheirChannels)
{
    ModRig rig;
    rig.view.setCaptureEnabled (true); // the view shows selection 0, LFO 1: it has a reader
    auto& buffer = rig.engine->getModSourceBuffer().buffer;
    for (int ch = 0; ch < ModSourceBuffer::numChannels; ++ch)
        EXPECT_EQ (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), 0.0f) << "channel " << ch << " before the first block";

    rig.engine->parameterChanged ("lfo_unit1_wave", 3.0f); // "Up": the phase itself
    rig.engine->parameterChanged ("lfo_unit1_rate", 1.0f); // 20 Hz
    for (int b = 0; b < 20; ++b)
        rig.runSine (b);

    // The rate set after prepare applies from the second block: one block at 0.44721 Hz, then
    // 19 blocks of 256 at 20 Hz.
    const float* lfo = buffer.getReadPointer (0);
    const double phase = 256.0 * 0.44721 / 44100.0 + std::fmod (19.0 * 256.0 * 20.0 / 44100.0, 1.0);
    EXPECT_NEAR (lfo[255] + 20.0 / 44100.0, phase, 1.0e-4);
    EXPECT_GT (buffer.getSample (4, 255), 0.3f);
    for (int ch : { 1, 2, 3, 5, 6, 7, 8, 9 })
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 256), 0.0f) << "channel " << ch;
}

// Without a reader LFO 1 renders nothing, but its clock runs on: once the signal view or an
// assignment reads it again, its channel is, to the bit, that of an LFO read all along. With
// smoothing (state of the output's own) it renders throughout.
TEST (MainEngineModulation, AnUnreadLfoKeepsItsClockAndIsTheSameOnceReadAgain)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> changesWhileUnread;
        bool readThroughAnAssignment;
        bool rendersUnread;
    };
    const Case cases[] = {
        { "rate, phase and wave change unread", { { "lfo_unit1_rate", 0.8f }, { "lfo_unit1_ph", 0.3f }, { "lfo_unit1_wave", 2.0f } }, false, false },
        { "read through an assignment", { { "lfo_unit1_rate", 0.35f } }, true, false },
        { "smoothing", { { "lfo_unit1_smth", 0.4f }, { "lfo_unit1_wave", 1.0f } }, false, true },
    };
    constexpr int changeBlock = 5, firstReadBlock = 12;

    for (const auto& c : cases)
    {
        ModRig readAllAlong, readLater;
        auto startReading = [&c] (ModRig& rig) {
            if (c.readThroughAnAssignment)
            {
                auto& record = rig.records[0]; // the low band's unit 1, lane 1, slot 1
                record.source[0] = 1;
                record.depth[0] = 0.5f;
                record.enabled[0] = true;
                record.changes.bump();
            }
            else
            {
                rig.view.setCaptureEnabled (true);
            }
        };
        startReading (readAllAlong);

        for (int b = 0; b < firstReadBlock + 6; ++b)
        {
            // The changes come from another thread between two blocks, as a host's may.
            if (b == changeBlock)
            {
                std::thread writer ([&] {
                    for (auto* rig : { &readAllAlong, &readLater })
                        for (const auto& [id, value] : c.changesWhileUnread)
                            rig->engine->parameterChanged (id, value);
                });
                writer.join();
            }
            if (b == firstReadBlock)
                startReading (readLater);

            readAllAlong.runSine (b);
            readLater.runSine (b);

            const float* expected = readAllAlong.engine->getModSourceBuffer().buffer.getReadPointer (0);
            const float* actual = readLater.engine->getModSourceBuffer().buffer.getReadPointer (0);
            if (b >= firstReadBlock || (c.rendersUnread && b >= changeBlock))
            {
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (actual[i], expected[i]) << c.name << ", block " << b << ", sample " << i;
            }
            else
            {
                EXPECT_EQ (readLater.engine->getModSourceBuffer().buffer.getMagnitude (0, 0, 256), 0.0f) << c.name << ", block " << b;
            }
        }
    }
}

TEST (MainEngineModulation, FollowerScalesTheInputUnlessItListensToTheSideChain)
{
    // The master and band sections are linear at their defaults, so the switch-off path is the
    // switch-on path times 0.9.
    ModRig off, on;
    on.engine->parameterChanged ("env_unit1_sc", 1.0f);
    for (int b = 0; b < 30; ++b)
    {
        const auto a = off.runSine (b);
        const auto c = on.runSine (b);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (a.getSample (0, i), 0.9f * c.getSample (0, i), 1.0e-6f) << "block " << b << " sample " << i;
    }
}

TEST (MainEngineModulation, TempoChangesReachLfoOne)
{
    ModRig rig;
    TempoPlayHead head;
    rig.engine->setPlayHead (&head);
    head.bpm = 90.0;
    rig.runSine (0);
    EXPECT_EQ (rig.engine->getLfoEngine (0)->getClock().bpm, 90.0f);
    EXPECT_EQ (rig.engine->getLfoEngine (1)->getClock().bpm, 120.0f);

    // A host tempo below 10 bpm reaches LFO 1 as 10.
    head.bpm = 4.0;
    rig.runSine (1);
    EXPECT_EQ (rig.engine->getLfoEngine (0)->getClock().bpm, 10.0f);
    rig.engine->setPlayHead (nullptr);
}

TEST (MainEngineModulation, LimiterDelaysWhileOnAndStartsClearAfterASwitchOff)
{
    // A quiet input stays below the threshold: the limiter is a delay of 44 samples.
    ModRig plain, limited;
    limited.engine->parameterChanged ("master_bandctrl_lim", 1.0f);
    std::vector<float> a, b;
    for (int blk = 0; blk < 40; ++blk)
    {
        const auto x = plain.runSine (blk, 0.2f);
        const auto y = limited.runSine (blk, 0.2f);
        a.insert (a.end(), x.getReadPointer (0), x.getReadPointer (0) + 256);
        b.insert (b.end(), y.getReadPointer (0), y.getReadPointer (0) + 256);
    }
    EXPECT_EQ (limited.engine->getLookAheadSamples(), 44);
    for (size_t i = 4410; i < a.size(); ++i)
        ASSERT_NEAR (b[i], a[i - 44], 1.0e-5f) << i;

    // Off: the next block passes untouched (no delay) and clears the ring once; on again, the
    // first 44 samples come out of the cleared ring.
    limited.engine->parameterChanged ("master_bandctrl_lim", 0.0f);
    const auto x = plain.runSine (40, 0.2f);
    const auto y = limited.runSine (40, 0.2f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (y.getSample (0, i), x.getSample (0, i)) << i;

    limited.engine->parameterChanged ("master_bandctrl_lim", 1.0f);
    const auto z = limited.runSine (41, 0.2f);
    for (int i = 0; i < 44; ++i)
        ASSERT_EQ (z.getSample (0, i), 0.0f) << i;
    EXPECT_NE (z.getSample (0, 100), 0.0f);
}

TEST (MainEngineModulation, ANewSampleRateMarksTheLatencyAgain)
{
    ModRig rig (44100.0, 256);
    rig.engine->latencyChanged = false;
    rig.engine->prepare (makeSpec (44100.0, 512));
    EXPECT_FALSE (rig.engine->latencyChanged.load());
    rig.engine->prepare (makeSpec (96000.0, 512));
    EXPECT_TRUE (rig.engine->latencyChanged.load());
    EXPECT_EQ (rig.engine->getLookAheadSamples(), 96);
}

// The engine's feed of the signal view: the view keeps every 128th sample of the selected
// modulation channel, counted across blocks (here 200 samples long), and hands 16 over at once.
TEST (MainEngineModulation, SignalViewKeepsEvery128thSampleOfTheSelectedChannel)
{
    struct Case
    {
        float window;
        int channel;
    };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 4.0f, 4 }, Case { 2.0f, 2 } })
    {
        ModRig rig (44100.0, 200);
        // The starting silence handed over and drawn, as the display's thread and timer do.
        rig.view.timerCallback();
        rig.view.useTimeSlice();
        rig.view.timerCallback();
        rig.view.setCaptureEnabled (true);
        rig.engine->parameterChanged ("mod_wndwsel", c.window);
        rig.engine->parameterChanged ("lfo_unit1_wave", 3.0f);
        rig.engine->parameterChanged ("lfo_unit1_rate", 1.0f);

        // Point 15 lies at sample 1920, in block 9; block 10 starts the next batch with 2048 and 2176.
        std::vector<float> channel;
        const auto& buffer = rig.engine->getModSourceBuffer().buffer;
        for (int b = 0; b < 11; ++b)
        {
            rig.runSine (b);
            channel.insert (channel.end(), buffer.getReadPointer (c.channel), buffer.getReadPointer (c.channel) + 200);
        }

        const auto points = rig.view.getHandOverBatch();
        ASSERT_EQ (points.size(), 16) << "window " << c.window;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (points[k], channel[(size_t) (128 * k)]) << "window " << c.window << ", point " << k;
        EXPECT_EQ (rig.view.getNumPendingPoints(), 2) << "window " << c.window;
        if (c.channel != 2)
        {
            EXPECT_GT (std::abs (points[15] - points[1]), 0.0f) << "a moving signal, window " << c.window;
        }
    }
}

// The engine and the units scan the assignment slots again only after a record has changed: a
// slot set on another thread between two blocks drives its lane in the very next block (LFO 1
// rendered for it), and a slot cleared there leaves the lane in the next block.
TEST (MainEngineModulation, AnAssignmentChangedOnAnyThreadBetweenBlocksActsInTheNextBlock)
{
    using Ids = mbfx::core::ParameterIds;
    ModRig rig;
    auto& record = rig.records[0]; // the low band's unit 1
    record.buildParameterIds (0, 0);
    const auto* unit = rig.engine->getBandEngine (0)->getUnit (0);
    rig.engine->parameterChanged ("lfo_unit1_rate", 1.0f);

    auto changeOnAnotherThread = [&record] (const juce::String& id, float value) {
        std::thread writer ([&] { record.parameterChanged (id, value); });
        writer.join();
    };

    // Long enough for the unit's mix ramp to come to rest.
    constexpr int restingBlocks = 20;
    for (int b = 0; b < restingBlocks; ++b)
        rig.runSine (b);
    EXPECT_FALSE (unit->getLaneActiveFlags()[1]);

    // Lane 2, slot 1: LFO 1 at depth (0.75 - 0.5) x 2 = 0.5, shaped to 0.5^2.3.
    changeOnAnotherThread (Ids::modSource (0, 0, 2, 1), 1.0f);
    changeOnAnotherThread (Ids::modDepth (0, 0, 2, 1), 0.75f);
    rig.runSine (restingBlocks);

    ASSERT_TRUE (unit->getLaneActiveFlags()[1]);
    const float depth = std::pow (0.5f, 2.3f);
    const float* lfo = rig.engine->getModSourceBuffer().buffer.getReadPointer (0);
    const float* lane = unit->getLanes().getReadPointer (1);
    EXPECT_GT (rig.engine->getModSourceBuffer().buffer.getMagnitude (0, 0, 256), 0.1f) << "LFO 1 not rendered";
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (lane[i], lfo[i] * depth, 1.0e-6f) << "sample " << i;

    // Depth back to the centre turns the slot off.
    changeOnAnotherThread (Ids::modDepth (0, 0, 2, 1), 0.5f);
    rig.runSine (restingBlocks + 1);
    EXPECT_FALSE (unit->getLaneActiveFlags()[1]);
}

// LFO 1 is rendered for every block in which a unit reads it, also when the slot that reads it
// is switched on after the engine began the block (on another thread, while an earlier band is
// being processed): the lane then carries this very block of LFO 1, sample for sample as in an
// engine where LFO 1 is read all the time (its signal view showing it).
TEST (MainEngineModulation, ASlotSwitchedOnActsInTheBlockItIsSwitchedOnIn)
{
    using Ids = mbfx::core::ParameterIds;

    // Calls `during` from the low band's unit 1 as its node runs, before the mid band's turn.
    struct HookNode : public ProbeNode
    {
        void process (juce::dsp::ProcessContextReplacing<float>& c, const juce::dsp::AudioBlock<float>& lanes,
                      const mbfx::nodes::FxNodeParams& p, const bool active[5], int numSamples) override
        {
            if (during)
                std::exchange (during, nullptr)();
            ProbeNode::process (c, lanes, p, active, numSamples);
        }
        std::function<void()> during;
    };

    enum class When
    {
        beforeTheBlock,
        afterTheBlockBegan
    };
    for (const auto when : { When::beforeTheBlock, When::afterTheBlockBegan })
    {
        const auto name = when == When::beforeTheBlock ? "before the block" : "after the block began";
        ModRig tested, reference;
        reference.view.setCaptureEnabled (true); // selection 0: LFO 1 read every block
        HookNode* hooks[2] {};
        int r = 0;
        for (auto* rig : { &tested, &reference })
        {
            rig->records[5].buildParameterIds (1, 0); // the mid band's unit 1
            rig->engine->parameterChanged ("lfo_unit1_rate", 0.8f);
            auto hook = std::make_unique<HookNode>();
            hooks[r++] = hook.get();
            rig->engine->getBandEngine (0)->getUnit (0)->installNode (std::move (hook), 1);
        }

        constexpr int restingBlocks = 12;
        for (int b = 0; b < restingBlocks; ++b)
        {
            tested.runSine (b);
            reference.runSine (b);
        }

        // Lane 2, slot 1 of the mid band's unit 1: LFO 1 at full depth.
        r = 0;
        for (auto* rig : { &tested, &reference })
        {
            auto& record = rig->records[5];
            auto switchOn = [&record] {
                record.parameterChanged (Ids::modSource (1, 0, 2, 1), 1.0f);
                record.parameterChanged (Ids::modDepth (1, 0, 2, 1), 1.0f);
            };
            if (when == When::beforeTheBlock)
                switchOn();
            else
                hooks[r]->during = switchOn;
            ++r;
        }

        for (int b = restingBlocks; b < restingBlocks + 3; ++b)
        {
            tested.runSine (b);
            reference.runSine (b);
            const auto* unit = tested.engine->getBandEngine (1)->getUnit (0);
            const auto* expectedUnit = reference.engine->getBandEngine (1)->getUnit (0);
            ASSERT_TRUE (unit->getLaneActiveFlags()[1]) << name << ", block " << b;
            ASSERT_TRUE (expectedUnit->getLaneActiveFlags()[1]) << name << ", block " << b;

            const float* lane = unit->getLanes().getReadPointer (1);
            const float* expected = expectedUnit->getLanes().getReadPointer (1);
            EXPECT_GT (unit->getLanes().getMagnitude (1, 0, tested.blockSize), 0.1f) << name << ", block " << b;
            for (int i = 0; i < tested.blockSize; ++i)
                ASSERT_EQ (lane[i], expected[i]) << name << ", block " << b << ", sample " << i;
        }
    }
}
