#include "EngineTestSupport.h"
#include "fxnodes/PassThroughNode.h"
#include "engine/modulation/ModSourceBuffer.h"
#include <thread>

using namespace mbfx::engine;
using namespace mbfx::engine::mod;
using namespace mbfx::nodes;

using namespace engine_test;

namespace
{
    // Type indices outside 0..22 build the pass-through node, without the type-0 factor: they
    // let these tests watch the type-change mechanics whatever nodes the factory offers.
    constexpr int passA = 23, passB = 24;

    const float halfMix = 2.0f * std::pow (0.5f, 0.7f); // dry + wet gain at mix 0.5
    const float typeZeroGain = halfMix * 0.82f;         // about 1.0095

    int fadeSteps (double rate) { return (int) std::floor (rate * (double) 0.13f); }

    // What the main engine's 1 ms timer does for each unit on the message thread.
    struct RebuildService : public juce::Timer
    {
        explicit RebuildService (EffectUnit& u) : unit (u) { startTimer (1); }
        ~RebuildService() override { stopTimer(); }
        void timerCallback() override { unit.startRequestedRebuild(); }
        EffectUnit& unit;
    };

    struct UnitRig
    {
        UnitRig (int block, std::initializer_list<std::pair<const char*, float>> settings = {}, double rate = 44100.0)
            : sampleRate (rate), blockSize (block)
        {
            record.buildParameterIds (0, 0);
            unit = std::make_unique<EffectUnit> (0, 0, &record, nullptr);
            service = std::make_unique<RebuildService> (*unit);
            set ("low_unit1_slider", 0.5f);
            set ("low_unit1_onoff", 1.0f);
            for (auto& [id, v] : settings)
                set (id, v);
            unit->prepare (makeSpec (rate, block));
        }

        void set (const juce::String& id, float v)
        {
            if (! record.parameterChanged (id, v))
                unit->parameterChanged (id, v);
        }

        // One block of constant input (1 left, -0.5 right); returns the left output.
        std::vector<float> block (int n = -1)
        {
            auto io = constant (n < 0 ? blockSize : n);
            processUnit (*unit, io);
            return std::vector<float> (io.getReadPointer (0), io.getReadPointer (0) + io.getNumSamples());
        }

        float settle (int samples = 8192)
        {
            float last = 0.0f;
            for (int done = 0; done < samples; done += blockSize)
                last = block().back();
            return last;
        }

        // Asks for effect type `type` and processes blocks until the unit has faded out and
        // handed its node over for the rebuild.
        void requestTypeUntilHandedOver (int type)
        {
            set ("low_unit1_fxtype", (float) type);
            while (unit->isReady())
                block();
        }

        // Processes blocks, running the message loop while the unit waits for its new node,
        // until the change to `type` is complete (built, ready, faded in); false if it never is.
        bool completeTypeChange (int type)
        {
            return testing_support::waitUntil (
                [&] { return unit->isReady() && unit->getBuiltType() == type && unit->getFadeGain() == 1.0f; },
                [&] {
                    block();
                    if (! unit->isReady())
                        testing_support::pumpMessages (1);
                });
        }

        double sampleRate;
        int blockSize;
        ModAssignments record;
        std::unique_ptr<EffectUnit> unit;
        std::unique_ptr<RebuildService> service;
    };
}

TEST (FxUnitEngine, MixLawWithTheTypeZeroFactor)
{
    for (int type : { 0, passA })
    {
        for (float mix : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
        {
            UnitRig rig (256, { { "low_unit1_fxtype", (float) type }, { "low_unit1_slider", mix } });
            const float out = rig.settle();
            // The pass-through node's wet signal equals the dry one.
            const float expected = (std::pow (1.0f - mix, 0.7f) + std::pow (mix, 0.7f)) * (type == 0 ? 0.82f : 1.0f);
            EXPECT_NEAR (out, expected, 1.0e-5f) << "type " << type << " mix " << mix;
        }
    }
    EXPECT_NEAR (typeZeroGain, 1.0095f, 1.0e-4f);
}

TEST (FxUnitEngine, MixRampsFromPrepareOverEightyMilliseconds)
{
    UnitRig rig (1, { { "low_unit1_fxtype", (float) passA } });
    // Prepare leaves both gains at 0.5; they glide to 0.5^0.7 over floor(44100 x 0.08) = 3528 samples.
    std::vector<float> out;
    for (int i = 0; i < 3600; ++i)
        out.push_back (rig.block()[0]);
    EXPECT_NEAR (out[0], 1.0f + (halfMix - 1.0f) / 3528.0f, 1.0e-5f);
    EXPECT_NEAR (out[1763], 1.0f + (halfMix - 1.0f) * 0.5f, 1.0e-4f);
    EXPECT_NE (out[3526], out[3527]);
    EXPECT_NEAR (out[3527], halfMix, 1.0e-6f);
    EXPECT_EQ (out[3599], out[3527]);
}

TEST (FxUnitEngine, OnOffCrossfadeOverOneMillisecond)
{
    UnitRig rig (32);
    EXPECT_NEAR (rig.settle(), typeZeroGain, 1.0e-5f);

    // Off: 44 samples of crossfade; the block in which it ends still carries the 0.82 factor,
    // the next one passes the input exactly.
    rig.set ("low_unit1_onoff", 0.0f);
    auto first = rig.block();
    auto second = rig.block();
    auto third = rig.block();
    EXPECT_LT (first[0], typeZeroGain);
    EXPECT_GT (first[0], 0.82f);
    EXPECT_NEAR (second[11], 0.82f, 1.0e-6f); // the 44th sample ends the crossfade
    EXPECT_NEAR (second[31], 0.82f, 1.0e-6f);
    for (float v : third)
        ASSERT_EQ (v, 1.0f);

    // On again: back to the mixed signal after 44 samples.
    rig.set ("low_unit1_onoff", 1.0f);
    rig.block();
    auto on = rig.block();
    EXPECT_NEAR (on[12], typeZeroGain, 1.0e-5f);
}

TEST (FxUnitEngine, UnitPreparedOffPassesItsInputAtOnce)
{
    UnitRig rig (64, { { "low_unit1_onoff", 0.0f } });
    for (float v : rig.block())
        ASSERT_EQ (v, 1.0f);
}

TEST (FxUnitEngine, TypeChangeFadesOutWaitsForTheNewNodeAndFadesIn)
{
    for (int blockSize : { 512, 32 })
    {
        UnitRig rig (blockSize);
        EXPECT_NEAR (rig.settle(), typeZeroGain, 1.0e-5f);
        const int steps = fadeSteps (44100.0);
        EXPECT_EQ (steps, 5732);

        // The first block sets the fade target (its gain is still 1); from then on every
        // sample takes one step and every block one further step, so silence begins at
        // step `steps`.
        rig.set ("low_unit1_fxtype", (float) passA);
        std::vector<float> out;
        while ((int) out.size() < 3 * steps && rig.unit->isReady())
            for (float v : rig.block())
                out.push_back (v);

        const int stepsAfterFirstBlock = steps - 2;
        const int fullBlocks = stepsAfterFirstBlock / (blockSize + 1);
        const int offset = stepsAfterFirstBlock % (blockSize + 1);
        const int firstZero = offset < blockSize ? (1 + fullBlocks) * blockSize + offset : (2 + fullBlocks) * blockSize;
        ASSERT_GT ((int) out.size(), firstZero);
        EXPECT_EQ (out[(size_t) firstZero], 0.0f) << blockSize;
        EXPECT_GT (out[(size_t) firstZero - 1], 0.0f) << blockSize;
        EXPECT_NEAR (out[(size_t) blockSize], halfMix * (1.0f - 2.0f / (float) steps), 1.0e-5f);
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_LE (out[i], out[i - 1] + 1.0e-7f) << "fade-out must not rise, sample " << i;

        // Silence while the node is rebuilt (5 ms) and until it is ready (130 ms later). This
        // thread is the message thread and runs the timers' callbacks itself, so that no
        // machine load can let the second fire before the silence between them is checked.
        // The block that handed the node over only asked for the rebuild timer; the engine's
        // service starts it on the message thread.
        EXPECT_FALSE (rig.unit->isReady());
        EXPECT_EQ (rig.unit->getBuiltType(), 0);
        EXPECT_FALSE (rig.unit->isTimerRunning (EffectUnit::rebuildTimerId));
        rig.unit->startRequestedRebuild();
        ASSERT_TRUE (rig.unit->isTimerRunning (EffectUnit::rebuildTimerId));
        EXPECT_EQ (rig.unit->getTimerInterval (EffectUnit::rebuildTimerId), 5);
        for (float v : rig.block())
            ASSERT_EQ (v, 0.0f);

        rig.unit->timerCallback (EffectUnit::rebuildTimerId);
        EXPECT_EQ (rig.unit->getBuiltType(), passA);
        EXPECT_FALSE (rig.unit->isReady());
        ASSERT_TRUE (rig.unit->isTimerRunning (EffectUnit::readyTimerId));
        EXPECT_EQ (rig.unit->getTimerInterval (EffectUnit::readyTimerId), 130);
        for (float v : rig.block())
            ASSERT_EQ (v, 0.0f);

        rig.unit->timerCallback (EffectUnit::readyTimerId);
        ASSERT_TRUE (rig.unit->isReady());

        // Fade-in over the same number of samples, without extra steps.
        out.clear();
        while ((int) out.size() < steps + blockSize)
            for (float v : rig.block())
                out.push_back (v);
        EXPECT_NEAR (out[0], halfMix / (float) steps, 1.0e-6f);
        EXPECT_LT (out[(size_t) steps - 2], halfMix);
        EXPECT_NEAR (out[(size_t) steps - 1], halfMix, 1.0e-6f);
        EXPECT_EQ (out.back(), out[(size_t) steps - 1]);
    }
}

TEST (FxUnitEngine, TypeChangeCompletesWithAnyBlockSize)
{
    // Blocks far shorter than the 5 ms rebuild timer keep arriving while the unit waits; the
    // rebuild must still happen.
    for (int blockSize : { 512, 32, 7, 1 })
    {
        UnitRig rig (blockSize);
        rig.settle();
        rig.set ("low_unit1_fxtype", (float) passA);
        ASSERT_TRUE (rig.completeTypeChange (passA)) << blockSize;
        EXPECT_NEAR (rig.block().back(), halfMix, 1.0e-5f) << blockSize;
        EXPECT_NE (dynamic_cast<PassThroughNode*> (rig.unit->getNode()), nullptr);
    }
}

TEST (FxUnitEngine, SwitchingBackDuringTheFadeOutRestoresTheSound)
{
    UnitRig rig (256);
    rig.settle();
    auto* node = rig.unit->getNode();

    rig.set ("low_unit1_fxtype", (float) passA);
    for (int i = 0; i < 8; ++i)
        rig.block();
    ASSERT_LT (rig.unit->getFadeGain(), 0.8f);
    rig.set ("low_unit1_fxtype", 0.0f);

    for (int i = 0; i < 40; ++i)
        rig.block();
    EXPECT_TRUE (rig.unit->isReady());
    EXPECT_EQ (rig.unit->getNode(), node) << "no rebuild for the type already built";
    EXPECT_NEAR (rig.block().back(), typeZeroGain, 1.0e-5f);
}

TEST (FxUnitEngine, ChangesWhileWaitingOrFadingInEndWithTheLatestType)
{
    // Back to the old type while the node is being replaced.
    {
        UnitRig rig (128);
        rig.settle();
        rig.requestTypeUntilHandedOver (passA);
        rig.set ("low_unit1_fxtype", 0.0f);
        ASSERT_TRUE (rig.completeTypeChange (0));
        EXPECT_NEAR (rig.block().back(), typeZeroGain, 1.0e-5f);
    }

    // A new type after the rebuild, before the unit is ready again.
    {
        UnitRig rig (128);
        rig.settle();
        rig.requestTypeUntilHandedOver (passA);
        rig.unit->timerCallback (EffectUnit::rebuildTimerId); // the rebuild, without the ready timer
        ASSERT_EQ (rig.unit->getBuiltType(), passA);
        ASSERT_FALSE (rig.unit->isReady());
        rig.set ("low_unit1_fxtype", (float) passB);
        ASSERT_TRUE (rig.completeTypeChange (passB));
        EXPECT_NEAR (rig.block().back(), halfMix, 1.0e-5f);
    }

    // A new type during the fade-in fades out again from where the fade stands.
    {
        UnitRig rig (128);
        rig.settle();
        rig.requestTypeUntilHandedOver (passA);
        ASSERT_TRUE (pumpUntil ([&] { return rig.unit->isReady(); }));
        for (int i = 0; i < 10; ++i)
            rig.block();
        const float partial = rig.unit->getFadeGain();
        ASSERT_GT (partial, 0.0f);
        ASSERT_LT (partial, 1.0f);
        rig.set ("low_unit1_fxtype", (float) passB);
        rig.block();
        const float turned = rig.unit->getFadeGain();
        EXPECT_LT (turned, 0.5f) << "the fade-out starts where the fade-in stood";
        rig.block();
        EXPECT_LT (rig.unit->getFadeGain(), turned);
        ASSERT_TRUE (rig.completeTypeChange (passB));
        EXPECT_NEAR (rig.block().back(), halfMix, 1.0e-5f);
    }
}

TEST (FxUnitEngine, PrepareDuringAPendingChangeBuildsOnceAndEndsWithSound)
{
    UnitRig rig (256);
    rig.settle();
    rig.requestTypeUntilHandedOver (passA);

    // The rebuild timer is pending; prepare takes over and builds the requested node itself.
    rig.unit->prepare (makeSpec (48000.0, 256));
    auto* node = rig.unit->getNode();
    EXPECT_EQ (rig.unit->getBuiltType(), passA);
    EXPECT_FALSE (rig.unit->isTimerRunning (EffectUnit::rebuildTimerId)) << "the pending rebuild is cancelled";

    ASSERT_TRUE (pumpUntil ([&] { return rig.unit->isReady(); }));
    testing_support::pumpMessages (30);
    EXPECT_EQ (rig.unit->getNode(), node) << "the cancelled rebuild must not build a second node";
    EXPECT_NEAR (rig.settle(), halfMix, 1.0e-5f);
}

TEST (FxUnitEngine, PrepareInSteadyStateKeepsTheUnitSounding)
{
    UnitRig rig (256);
    rig.settle();
    rig.unit->prepare (makeSpec (96000.0, 256));
    EXPECT_TRUE (rig.unit->isReady());
    EXPECT_NEAR (rig.settle (16384), typeZeroGain, 1.0e-5f);
    // The ready timer that prepare starts finds the unit ready and changes nothing.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.unit->isTimerRunning (EffectUnit::readyTimerId); }));
    EXPECT_NEAR (rig.settle(), typeZeroGain, 1.0e-5f);
}

TEST (FxUnitEngine, TypesOutsideTheTableBuildThePassThroughNode)
{
    for (float type : { 23.0f, 99.0f, -3.0f })
    {
        UnitRig rig (64, { { "low_unit1_fxtype", type } });
        EXPECT_EQ (rig.unit->getRequestedType(), (int) type);
        EXPECT_NE (dynamic_cast<PassThroughNode*> (rig.unit->getNode()), nullptr) << type;
    }
}

TEST (FxUnitEngine, NodeIsPreparedResetAndDrivenWithTheUnitControls)
{
    UnitRig rig (64, { { "low_unit1_knob1", 0.3f } });
    auto probe = std::make_unique<ProbeNode>();
    auto* p = probe.get();
    rig.unit->installNode (std::move (probe), 0);
    EXPECT_EQ (p->prepares, 1);
    EXPECT_EQ (p->spec.sampleRate, 44100.0);

    rig.block (40);
    EXPECT_EQ (p->resets, 1) << "the first block after prepare resets the node";
    EXPECT_EQ (p->processes, 1);
    EXPECT_EQ (p->lastNumSamples, 40);
    EXPECT_FLOAT_EQ (p->lastKnob1, 0.3f);
    rig.block();
    EXPECT_EQ (p->resets, 1);

    // The unit's reset resets the node; while off and settled the node does not run.
    rig.unit->reset();
    EXPECT_EQ (p->resets, 2);
    rig.set ("low_unit1_onoff", 0.0f);
    rig.block();
    rig.block();
    const int processes = p->processes;
    rig.block();
    EXPECT_EQ (p->processes, processes);
}

TEST (FxUnitEngine, TempoReachesTheNodeOnlyWhileTheUnitIsOn)
{
    UnitRig rig (64);
    rig.block();
    auto* node = rig.unit->getNode();

    rig.unit->pendingTempo = 90.0f;
    rig.unit->tempoPending = true;
    rig.block();
    EXPECT_EQ (node->bpm, 90.0f);
    EXPECT_FALSE (rig.unit->tempoPending.load());

    rig.set ("low_unit1_onoff", 0.0f);
    rig.block();
    rig.block();
    rig.unit->pendingTempo = 140.0f;
    rig.unit->tempoPending = true;
    rig.block();
    EXPECT_EQ (node->bpm, 90.0f);
    rig.set ("low_unit1_onoff", 1.0f);
    rig.block();
    EXPECT_EQ (node->bpm, 140.0f);

    // A node built later receives the last tempo at creation.
    rig.unit->createNode (passA);
    EXPECT_EQ (rig.unit->getNode()->bpm, 140.0f);
}

TEST (FxUnitEngine, ModulationLanesSumTheRenderedSourcesAndClip)
{
    UnitRig rig (64);
    juce::AudioBuffer<float> sources (10, 64);
    sources.clear();
    for (int i = 0; i < 64; ++i)
    {
        sources.setSample (0, i, 0.7f * (float) i / 63.0f); // LFO 1
        sources.setSample (1, i, 0.9f);                     // LFO 2: not rendered, never read
        sources.setSample (4, i, 0.8f);                     // envelope follower 1
    }
    rig.unit->modulationSource = juce::dsp::AudioBlock<float> (sources);

    auto probe = std::make_unique<ProbeNode>();
    auto* p = probe.get();
    rig.unit->installNode (std::move (probe), 0);

    // Lane 1: LFO 1 and LFO 2 at depth 1 -> LFO 1 alone. Lane 2: LFO 1 at -1 plus the follower
    // at 1. Lane 3: LFO 1 and the follower at depth 1 -> clipped to 1. Lane 4: slot 2 only.
    rig.set ("low_unit1_moddep11", 1.0f);
    rig.set ("low_unit1_modsrc11", 1.0f);
    rig.set ("low_unit1_moddep12", 1.0f);
    rig.set ("low_unit1_modsrc12", 2.0f);
    rig.set ("low_unit1_moddep21", 0.0f);
    rig.set ("low_unit1_modsrc21", 1.0f);
    rig.set ("low_unit1_moddep22", 1.0f);
    rig.set ("low_unit1_modsrc22", 5.0f);
    rig.set ("low_unit1_moddep31", 1.0f);
    rig.set ("low_unit1_modsrc31", 1.0f);
    rig.set ("low_unit1_moddep32", 1.0f);
    rig.set ("low_unit1_modsrc32", 5.0f);
    rig.set ("low_unit1_moddep42", 0.75f);
    rig.set ("low_unit1_modsrc42", 5.0f);
    rig.block();

    const auto& lanes = rig.unit->getLanes();
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE (p->laneActive[k]) << k;
    EXPECT_FALSE (p->laneActive[4]);
    EXPECT_FLOAT_EQ (p->laneMax[0], 0.7f);
    EXPECT_FLOAT_EQ (lanes.getSample (1, 0), 0.8f);
    EXPECT_NEAR (lanes.getSample (1, 63), 0.1f, 1.0e-6f);
    EXPECT_EQ (lanes.getSample (2, 63), 1.0f);
    EXPECT_NEAR (p->laneMax[3], 0.8f * ModAssignments::shapeDepth (0.75f), 1.0e-6f);

    // A block for which the engine left LFO 1 unrendered (nobody read it when the block began)
    // and nothing can render it: the slots on LFO 1 count as off for that block, the
    // follower's stay.
    ModSourceBuffer buffer;
    buffer.unrendered[ModSourceBuffer::lfo1Channel] = true;
    rig.unit->sourceBuffer = &buffer;
    rig.block();
    EXPECT_EQ (lanes.getSample (1, 0), 0.8f);
    EXPECT_EQ (lanes.getSample (1, 63), 0.8f);
    EXPECT_EQ (lanes.getSample (2, 63), 0.8f);

    // With a renderer the unit has the source rendered as it reads the lane, and uses it.
    struct Renderer : ModSourceBuffer::LateRenderer
    {
        void renderLate (int channel) noexcept override
        {
            channels.add (channel);
            if (target != nullptr)
                target->unrendered[channel] = false;
        }
        ModSourceBuffer* target = nullptr;
        juce::Array<int> channels;
    } renderer;
    renderer.target = &buffer;
    buffer.lateRenderer = &renderer;
    rig.block();
    EXPECT_EQ (renderer.channels, juce::Array<int> ({ ModSourceBuffer::lfo1Channel }));
    EXPECT_FLOAT_EQ (p->laneMax[0], 0.7f);
    EXPECT_NEAR (lanes.getSample (1, 63), 0.1f, 1.0e-6f);
}

TEST (FxUnitEngine, MixLaneModulationClampsTheMix)
{
    // Mix 0.9 plus a lane reaching 0.5: d = 0.999999, dry gain (1e-6)^0.7, wet about 1.
    UnitRig rig (64, { { "low_unit1_fxtype", (float) passA }, { "low_unit1_slider", 0.9f } });
    juce::AudioBuffer<float> sources (10, 64);
    sources.clear();
    for (int i = 0; i < 64; ++i)
        sources.setSample (0, i, i == 20 ? 0.5f : 0.1f);
    rig.unit->modulationSource = juce::dsp::AudioBlock<float> (sources);
    rig.set ("low_unit1_moddep51", 1.0f);
    rig.set ("low_unit1_modsrc51", 1.0f);

    rig.block();
    EXPECT_FLOAT_EQ (rig.unit->getDryGainTarget(), std::pow (1.0f - 0.999999f, 0.7f));
    EXPECT_FLOAT_EQ (rig.unit->getWetGainTarget(), std::pow (0.999999f, 0.7f));

    // Without the lane the mix is taken as it is.
    rig.set ("low_unit1_moddep51", 0.5f);
    rig.block();
    EXPECT_EQ (rig.unit->getDryGainTarget(), std::pow (1.0f - 0.9f, 0.7f));
}

TEST (FxUnitEngine, ParametersOfOtherUnitsAreIgnored)
{
    UnitRig rig (64);
    rig.set ("low_unit2_knob1", 0.9f);
    rig.set ("mid_unit1_knob1", 0.9f);
    rig.set ("low_unit1_button3", 1.0f);
    rig.set ("low_unit1_fxtype", 7.9f);
    EXPECT_EQ (rig.unit->getParams().knob (0).load(), 0.0f);
    EXPECT_EQ (rig.unit->getParams().button (2).load(), 1.0f);
    EXPECT_EQ (rig.unit->getRequestedType(), 7);
    EXPECT_EQ (rig.unit->getIdPrefix(), "low_unit1_");
}

TEST (FxUnitEngine, ConcurrentTypeChangesNeverStallTheUnit)
{
    // The audio side runs on its own thread while this (message) thread changes the type and
    // runs the timers, as in a host.
    UnitRig rig (64);
    rig.settle();

    std::atomic<bool> stop { false };
    std::atomic<bool> bad { false };
    std::thread audio ([&] {
        auto io = constant (64);
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (io.getWritePointer (ch), ch == 0 ? 1.0f : -0.5f, 64);
            processUnit (*rig.unit, io);
            if (! std::isfinite (io.getSample (0, 63)))
                bad = true;
        }
    });

    const int types[] = { passA, 0, passB, passA, 0, 0, passB };
    for (int round = 0; round < 40; ++round)
    {
        rig.unit->parameterChanged ("low_unit1_fxtype", (float) types[round % 7]);
        testing_support::pumpMessages (round % 5);
    }
    rig.unit->parameterChanged ("low_unit1_fxtype", 0.0f);
    const bool rebuilt = pumpUntil ([&] { return rig.unit->isReady() && rig.unit->getBuiltType() == 0; });
    stop = true;
    audio.join();

    EXPECT_TRUE (rebuilt);
    EXPECT_FALSE (bad.load());
    ASSERT_TRUE (rig.completeTypeChange (0));
    EXPECT_NEAR (rig.settle(), typeZeroGain, 1.0e-5f);
}

TEST (FxUnitEngine, ResetWhileTheNodeIsHandedOverLeavesItAlone)
{
    // A transport restart resets the unit on the audio thread; while the message thread owns
    // the node for a rebuild, that reset must not reach it.
    UnitRig rig (256);
    auto probe = std::make_unique<ProbeNode>();
    auto* p = probe.get();
    rig.unit->installNode (std::move (probe), 0);
    rig.settle();
    const int resets = p->resets;

    rig.requestTypeUntilHandedOver (passA);
    const int processes = p->processes;
    rig.unit->reset();
    rig.block();
    EXPECT_EQ (p->resets, resets);
    EXPECT_EQ (p->processes, processes);
}
