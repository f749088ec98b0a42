#include "MainEngineRig.h"
#include <thread>

using namespace mbfx::gui;
using namespace mbfx::engine;

using namespace engine_test;

namespace
{
    // A signal view that records every feed it receives.
    struct RecordingView : public SignalView
    {
        void pushSamples (const float* samples, int count) override
        {
            pushes.push_back ({ samples != nullptr, count, samples != nullptr && count > 0 ? samples[0] : 0.0f });
            SignalView::pushSamples (samples, count);
        }

        struct Push
        {
            bool hasData;
            int count;
            float first;
        };
        std::vector<Push> pushes;
    };

    struct FakePlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! answers)
                return {};
            PositionInfo info;
            if (hasBpm)
                info.setBpm (bpm);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            return info;
        }

        bool answers = true, hasBpm = true;
        double bpm = 120.0, ppq = 0.0;
        bool playing = false;
    };

    struct EngineRig : public MainEngineRig<RecordingView>
    {
        explicit EngineRig (double rate = 44100.0, int block = 256) : MainEngineRig (rate, block) {}

        // A 1 kHz sine at 0.5 by default, half that on the right.
        juce::AudioBuffer<float> runSine (int blockIndex, double freq = 1000.0)
        {
            return MainEngineRig::runSine (blockIndex, 0.5f, 0.5f, freq);
        }
    };
}

TEST (MainEngine, CrossoverParametersMapLogarithmically)
{
    struct Case
    {
        float plain, lowMid, midHigh;
    };
    const Case cases[] = { { 0.0f, 50.0f, 1400.0f }, { 0.5f, 254.95f, 4427.19f }, { 1.0f, 1300.0f, 14000.0f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (MainEngine::lowMidCutoffFromPlain (c.plain), c.lowMid, 0.01f) << c.plain;
        EXPECT_NEAR (MainEngine::midHighCutoffFromPlain (c.plain), c.midHigh, 0.02f) << c.plain;

        // The crossover glides there within floor(44100 x 0.0008) = 35 blocks.
        EngineRig rig;
        rig.engine->parameterChanged ("xover_lowmid", c.plain);
        rig.engine->parameterChanged ("xover_midhigh", c.plain);
        for (int b = 0; b < 36; ++b)
            rig.runSine (b);
        EXPECT_NEAR (rig.engine->getCrossover().getSection (0).getCutoff(), c.lowMid, 0.01f);
        EXPECT_NEAR (rig.engine->getCrossover().getSection (1).getCutoff(), c.midHigh, 0.02f);
        EXPECT_NEAR (rig.engine->getCrossover().getSection (2).getCutoff(), c.midHigh, 0.02f);
    }
}

TEST (MainEngine, MasterGainAndPanLaws)
{
    struct Case
    {
        const char* id;
        float plain, left, right;
    };
    const float plus8dB = std::pow (10.0f, 8.0f / 20.0f);
    const Case cases[] = {
        { "master_bandctrl_out", 0.75f, plus8dB, plus8dB },
        { "master_bandctrl_out", 0.25f, 1.0f / plus8dB, 1.0f / plus8dB },
        { "master_bandctrl_in", 0.75f, plus8dB, plus8dB },
        { "master_bandctrl_pan", 0.25f, 1.0f, 0.5f },
        { "master_bandctrl_pan", 0.9f, 0.2f, 1.0f },
        { "master_bandctrl_pan", 0.5f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // The same engine with default master settings gives the band sum for the same input.
        EngineRig rig, reference;
        rig.engine->parameterChanged (c.id, c.plain);
        for (int b = 0; b < 300; ++b)
        {
            auto out = rig.runSine (b);
            auto ref = reference.runSine (b);
            if (b < 299)
                continue;
            for (int i = 0; i < 256; i += 17)
            {
                EXPECT_NEAR (out.getSample (0, i), ref.getSample (0, i) * c.left, 1.0e-5f) << c.id << " " << c.plain;
                EXPECT_NEAR (out.getSample (1, i), ref.getSample (1, i) * c.right, 1.0e-5f) << c.id << " " << c.plain;
            }
        }
    }
}

TEST (MainEngine, MasterGainGlidesOverOnePointFiveMilliseconds)
{
    // At 44.1 kHz the master ramps take floor(44100 x 0.0015) = 66 samples.
    EngineRig rig, reference;
    for (int b = 0; b < 300; ++b)
    {
        rig.runSine (b);
        reference.runSine (b);
    }
    rig.engine->parameterChanged ("master_bandctrl_pan", 0.25f);
    auto out = rig.runSine (300);
    auto ref = reference.runSine (300);
    auto ratio = [&] (int i) { return out.getSample (1, i) / ref.getSample (1, i); };
    EXPECT_NEAR (ratio (32), 1.0f - 0.5f * 33.0f / 66.0f, 1.0e-4f);
    EXPECT_NEAR (ratio (65), 0.5f, 1.0e-5f);
    EXPECT_NEAR (ratio (200), 0.5f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, 32), ref.getSample (0, 32), 1.0e-7f);
}

TEST (MainEngine, TempoIsHandedToEveryUnitOncePerChange)
{
    EngineRig rig;
    FakePlayHead playHead;
    rig.engine->setPlayHead (&playHead);

    auto forEachUnit = [&] (const std::function<void (EffectUnit&)>& f) {
        for (int b = 0; b < 3; ++b)
            for (int u = 0; u < 5; ++u)
                f (*rig.engine->getBandEngine (b)->getUnit (u));
    };

    rig.runSine (0);
    EXPECT_EQ (rig.engine->getTempo(), 120.0);
    forEachUnit ([] (EffectUnit& u) { EXPECT_EQ (u.pendingTempo.load(), 120.0f); });

    playHead.bpm = 90.0;
    rig.runSine (1);
    forEachUnit ([] (EffectUnit& u) { EXPECT_EQ (u.pendingTempo.load(), 90.0f); });
    EXPECT_FALSE (rig.engine->getBandEngine (0)->getUnit (0)->tempoPending.load()) << "unit 1 took it";
    EXPECT_TRUE (rig.engine->getBandEngine (0)->getUnit (1)->tempoPending.load()) << "units 2-5 do not run";
    EXPECT_EQ (rig.engine->getBandEngine (1)->getUnit (0)->getNode()->bpm, 90.0f);

    // A further block at the same tempo hands nothing on.
    forEachUnit ([] (EffectUnit& u) { u.pendingTempo = 0.0f; u.tempoPending = false; });
    rig.runSine (2);
    forEachUnit ([] (EffectUnit& u) { EXPECT_EQ (u.pendingTempo.load(), 0.0f); EXPECT_FALSE (u.tempoPending.load()); });

    // A tempo of 0 or less is ignored; an unset tempo, or no answer at all, counts as 120 bpm.
    playHead.bpm = -5.0;
    rig.runSine (3);
    EXPECT_EQ (rig.engine->getTempo(), 90.0);
    playHead.hasBpm = false;
    rig.runSine (4);
    EXPECT_EQ (rig.engine->getTempo(), 120.0);
    playHead.hasBpm = true;
    playHead.bpm = 90.0;
    rig.runSine (5);
    EXPECT_EQ (rig.engine->getTempo(), 90.0);
    playHead.answers = false;
    rig.runSine (6);
    EXPECT_EQ (rig.engine->getTempo(), 120.0);
    EXPECT_EQ (rig.engine->getBandEngine (2)->getUnit (3)->pendingTempo.load(), 120.0f);
}

TEST (MainEngine, PlayPositionFollowsTheTransport)
{
    EngineRig rig;
    rig.runSine (0);
    EXPECT_EQ (rig.engine->transport.playPosition.load(), 0.0f) << "no play head: untouched";

    FakePlayHead playHead;
    rig.engine->setPlayHead (&playHead);
    playHead.playing = true;
    playHead.ppq = 12.5;
    rig.runSine (1);
    EXPECT_EQ (rig.engine->transport.playPosition.load(), 12.5f);

    playHead.playing = false;
    rig.runSine (2);
    EXPECT_EQ (rig.engine->transport.playPosition.load(), -1.0f);
}

TEST (MainEngine, RestartingPlaybackResetsEveryBandAndUnit)
{
    EngineRig rig;
    FakePlayHead playHead;
    playHead.playing = true;
    rig.engine->setPlayHead (&playHead);

    ProbeNode* probes[3][5];
    for (int b = 0; b < 3; ++b)
        for (int u = 0; u < 5; ++u)
        {
            auto probe = std::make_unique<ProbeNode>();
            probes[b][u] = probe.get();
            rig.engine->getBandEngine (b)->getUnit (u)->installNode (std::move (probe), 0);
        }

    auto resets = [&] (int b, int u) { return probes[b][u]->resets; };

    // Already playing at the first block: only unit 1's reset after its prepare happens.
    rig.runSine (0);
    rig.runSine (1);
    EXPECT_EQ (resets (0, 0), 1);
    EXPECT_EQ (resets (1, 3), 0);

    playHead.playing = false;
    rig.runSine (2);
    rig.runSine (3);
    EXPECT_EQ (resets (2, 0), 1);

    playHead.playing = true;
    rig.runSine (4);
    rig.runSine (5);
    for (int b = 0; b < 3; ++b)
        for (int u = 0; u < 5; ++u)
            EXPECT_EQ (resets (b, u), u == 0 ? 2 : 1) << "band " << b << " unit " << u;

    // A block without a play head counts as stopped as well.
    rig.engine->setPlayHead (nullptr);
    rig.runSine (6);
    rig.engine->setPlayHead (&playHead);
    rig.runSine (7);
    EXPECT_EQ (resets (1, 0), 3);
}

TEST (MainEngine, DisplaySelectionFeedsAndClearsTheSignalView)
{
    EngineRig rig;
    rig.view.setCaptureEnabled (true);
    rig.engine->getModSourceBuffer().buffer.setSample (2, 0, 0.25f);

    rig.engine->parameterChanged ("mod_wndwsel", 2.0f);
    rig.runSine (0);
    rig.runSine (1);
    ASSERT_EQ (rig.view.pushes.size(), 2u);
    EXPECT_TRUE (rig.view.pushes[0].hasData);
    EXPECT_EQ (rig.view.pushes[0].count, 256);
    EXPECT_EQ (rig.view.pushes[0].first, 0.25f);

    // Selection 6 (the macros): one clearing push, then nothing.
    rig.engine->parameterChanged ("mod_wndwsel", 6.0f);
    rig.runSine (2);
    rig.runSine (3);
    rig.runSine (4);
    ASSERT_EQ (rig.view.pushes.size(), 3u);
    EXPECT_FALSE (rig.view.pushes[2].hasData);

    rig.engine->parameterChanged ("mod_wndwsel", 4.0f);
    rig.runSine (5);
    ASSERT_EQ (rig.view.pushes.size(), 4u);
    EXPECT_TRUE (rig.view.pushes[3].hasData);

    // Without capture the view is left alone.
    rig.view.setCaptureEnabled (false);
    rig.runSine (6);
    EXPECT_EQ (rig.view.pushes.size(), 4u);
}

TEST (MainEngine, BandMetersReceiveTheBandSignals)
{
    EngineRig rig;
    for (int b = 0; b < 40; ++b)
        rig.runSine (b);
    ASSERT_TRUE (pumpUntil ([&] {
        for (int k = 0; k < 6; ++k)
            if (rig.meters[k].getValidCount() != 256)
                return false;
        return true;
    })) << "the meter push runs on a 1 ms timer";
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (rig.meters[k].getValidCount(), 256) << "meter " << k;
}

TEST (MainEngine, LimiterSwitchMarksTheLatency)
{
    EngineRig rig (48000.0, 128);
    EXPECT_TRUE (rig.engine->latencyChanged.exchange (false));
    EXPECT_EQ (rig.engine->getLookAheadSamples(), 48);
    rig.engine->parameterChanged ("master_bandctrl_lim", 1.0f);
    EXPECT_TRUE (rig.engine->isLimiterOn());
    EXPECT_TRUE (rig.engine->latencyChanged.exchange (false));
    rig.engine->parameterChanged ("master_bandctrl_lim", 0.0f);
    EXPECT_FALSE (rig.engine->isLimiterOn());
    EXPECT_TRUE (rig.engine->latencyChanged.load());
}

TEST (MainEngine, ParameterRoutingReachesTheRightBand)
{
    EngineRig rig;
    rig.engine->parameterChanged ("mid_unit1_knob2", 0.6f);
    rig.engine->parameterChanged ("high_unit5_button1", 1.0f);
    rig.engine->parameterChanged ("low_unit1_slider", 0.1f);
    rig.engine->parameterChanged ("master_fx_knob1", 0.9f);
    EXPECT_FLOAT_EQ (rig.engine->getBandEngine (1)->getUnit (0)->getParams().knob (1).load(), 0.6f);
    EXPECT_FLOAT_EQ (rig.engine->getBandEngine (0)->getUnit (0)->getParams().knob (1).load(), 0.0f);
    EXPECT_FLOAT_EQ (rig.engine->getBandEngine (2)->getUnit (4)->getParams().button (0).load(), 1.0f);
    EXPECT_FLOAT_EQ (rig.engine->getBandEngine (0)->getUnit (0)->getMix(), 0.1f);
    for (int b = 0; b < 3; ++b)
        EXPECT_FLOAT_EQ (rig.engine->getBandEngine (b)->getUnit (0)->getParams().knob (0).load(), 0.0f);
}

// At rest, the three bands and their pass-through units take one pass with the band sum; any
// change made between two blocks, from another thread, must still shape the very next block.
TEST (MainEngine, AChangeOnAnyThreadBetweenBlocksAtRestShapesTheNextBlock)
{
    using Ids = mbfx::core::ParameterIds;
    struct Case
    {
        const char* what;
        std::function<void (EngineRig&)> change;
    };
    const auto setParameter = [] (juce::String id, float value) {
        return [id, value] (EngineRig& rig) { rig.engine->parameterChanged (id, value); };
    };
    const Case cases[] = {
        { "band output", setParameter ("low_bandctrl_out", 0.3f) },
        { "band width", setParameter ("mid_bandctrl_wid", 0.9f) },
        { "band bypass", setParameter ("high_bandctrl_byp", 1.0f) },
        { "band mute", [] (EngineRig& rig) { rig.engine->getBandEngine (1)->muteFlag.store (true); } },
        { "master input", setParameter ("master_bandctrl_in", 0.7f) },
        { "master output", setParameter ("master_bandctrl_out", 0.3f) },
        { "master pan", setParameter ("master_bandctrl_pan", 0.1f) },
        { "unit mix", setParameter ("high_unit1_slider", 0.9f) },
        { "unit switched off", setParameter ("mid_unit1_onoff", 0.0f) },
        { "unit type", setParameter ("low_unit1_fxtype", 5.0f) },
        { "assignment on the mix lane", [] (EngineRig& rig) {
             auto& record = rig.records[10]; // the high band's unit 1
             record.buildParameterIds (2, 0);
             record.parameterChanged (Ids::modSource (2, 0, 5, 1), 5.0f); // envelope follower 1
             record.parameterChanged (Ids::modDepth (2, 0, 5, 1), 1.0f);
         } },
    };

    for (const auto& c : cases)
    {
        EngineRig changed, untouched;
        // Envelope follower 1 at full amount, so that an assignment of it moves the mix.
        for (auto* rig : { &changed, &untouched })
            rig->engine->parameterChanged (Ids::envelopeFollower (0, Ids::EnvelopeControl::amount), 1.0f);
        // Long enough for every ramp, the units' 80 ms mix glide included, to come to rest.
        constexpr int restingBlocks = 40;
        for (int b = 0; b < restingBlocks; ++b)
        {
            changed.runSine (b);
            untouched.runSine (b);
        }

        std::thread writer ([&] { c.change (changed); });
        writer.join();

        const auto next = changed.runSine (restingBlocks);
        const auto reference = untouched.runSine (restingBlocks);
        // The twins run the same until the change: any difference is its doing.
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < next.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (next.getSample (ch, i) - reference.getSample (ch, i)));
        EXPECT_GT (largest, 0.0f) << c.what << ": the change missed the next block";
    }
}

// Resting bands reach their meters without a copy of their own: what the meters show must still
// be the bands as they were summed, left and right of each band, for every block captured.
TEST (MainEngine, BandMetersAtRestShowTheBandsThatMakeTheSum)
{
    struct RecordingSink : public mbfx::core::SampleSink
    {
        void pushSamples (const float* samples, int numSamples) override
        {
            last.assign (samples, samples + numSamples);
        }
        std::vector<float> last;
    };

    RecordingSink sinks[6];
    mbfx::gui::SignalView view;
    mbfx::engine::mod::ModAssignments records[15];
    mbfx::engine::mod::ModAssignments* recordPointers[15];
    for (int i = 0; i < 15; ++i)
        recordPointers[i] = &records[i];
    MainEngine engine (&sinks[0], &sinks[1], &sinks[2], &sinks[3], &sinks[4], &sinks[5], &view, recordPointers);
    constexpr int blockSize = 64;
    engine.prepare (makeSpec (44100.0, blockSize));
    juce::AudioBuffer<float> sideChain (1, blockSize);
    sideChain.clear();

    // Long enough for every ramp to come to rest; the last block is checked.
    juce::AudioBuffer<float> io (2, blockSize);
    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (b * blockSize + i) / 44100.0;
            io.setSample (0, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 97.0 * t));
            io.setSample (1, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 6100.0 * t));
        }
        juce::dsp::AudioBlock<float> main (io), sc (sideChain);
        engine.process (main, sc);
    }
    engine.timerCallback (MainEngine::meterTimerId);

    for (auto& sink : sinks)
        ASSERT_EQ ((int) sink.last.size(), blockSize);
    // Master pan centred and gains at 1: the output is the band sum itself.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            const float sum = ((0.0f + sinks[ch].last[(size_t) i]) + sinks[2 + ch].last[(size_t) i]) + sinks[4 + ch].last[(size_t) i];
            ASSERT_EQ (io.getSample (ch, i), sum) << "channel " << ch << ", sample " << i;
        }
    // Each band carries its own part: the low band the 97 Hz left, the high band the 6.1 kHz right.
    const auto peak = [] (const std::vector<float>& v) {
        float m = 0.0f;
        for (float x : v)
            m = juce::jmax (m, std::abs (x));
        return m;
    };
    EXPECT_GT (peak (sinks[0].last), 0.2f);
    EXPECT_LT (peak (sinks[1].last), 0.05f);
    EXPECT_GT (peak (sinks[5].last), 0.15f);
    EXPECT_LT (peak (sinks[4].last), 0.05f);
}

// Three resting bands take one pass that mixes, keeps and sums them; a block in which a band
// control was touched (set again to the value it has) goes through the band engines and units
// instead. Both must give the same bits, tails of the lanes included.
TEST (MainEngine, RestingPassMatchesTheBandsOwnPath)
{
    const MainEngineRig<SignalView>::Settings mixes = { { "low_unit1_slider", 0.2f }, { "high_unit1_slider", 0.9f } };
    for (const double rate : { 44100.0, 96000.0 })
        for (const int blockSize : { 1, 7, 37, 64, 512 })
        {
            MainEngineRig<SignalView> resting (rate, blockSize, mixes), touched (rate, blockSize, mixes);
            // Past the units' 80 ms mix glide.
            const int settleBlocks = (int) std::ceil (0.2 * rate / blockSize);
            int b = 0;
            for (; b < settleBlocks; ++b)
            {
                resting.runSine (b, 0.5f, 0.7f, 1000.0);
                touched.runSine (b, 0.5f, 0.7f, 1000.0);
            }

            bool same = true;
            const int checkedSamples = 2048;
            for (const int end = b + (checkedSamples + blockSize - 1) / blockSize; same && b < end; ++b)
            {
                touched.engine->parameterChanged ("low_unit1_slider", 0.2f);
                const auto expected = touched.runSine (b, 0.5f, 0.7f, 1000.0);
                const auto got = resting.runSine (b, 0.5f, 0.7f, 1000.0);
                for (int ch = 0; ch < 2; ++ch)
                    same = same && std::memcmp (got.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) blockSize) == 0;
            }
            EXPECT_TRUE (same) << rate << " Hz, blocks of " << blockSize << ", differs from block " << b - 1;
        }
}
