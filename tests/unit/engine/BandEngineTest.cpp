#include "EngineTestSupport.h"
#include "engine/BandEngine.h"
#include <limits>
#include <thread>

using namespace mbfx::engine;
using namespace mbfx::engine::mod;

using namespace engine_test;

namespace
{
    float dBGain (float plain) { return std::pow (10.0f, (32.0f * plain - 16.0f) / 20.0f); }

    // A low band engine whose effect unit is switched off, so the unit passes its input exactly
    // and every change of the signal comes from the band controls.
    struct BandRig
    {
        explicit BandRig (std::initializer_list<std::pair<const char*, float>> settings = {}, bool unitOn = false,
                          double rate = 44100.0, int block = 64)
            : blockSize (block)
        {
            ModAssignments* recs[5];
            for (int u = 0; u < 5; ++u)
                recs[u] = &records[u];
            band = std::make_unique<BandEngine> (0, recs, nullptr);
            band->parameterChanged ("low_unit1_onoff", unitOn ? 1.0f : 0.0f);
            for (auto& [id, v] : settings)
                band->parameterChanged (id, v);
            band->prepare (makeSpec (rate, block));
        }

        juce::AudioBuffer<float> run (float left = 0.8f, float right = 0.3f)
        {
            auto io = constant (blockSize, left, right);
            juce::dsp::AudioBlock<float> block (io);
            band->process (juce::dsp::ProcessContextReplacing<float> (block));
            return io;
        }

        // Lets every ramp of the band (at most 88 samples) and of the unit come to rest.
        void settle (int blocks = 80)
        {
            for (int i = 0; i < blocks; ++i)
                run();
        }

        ModAssignments records[5];
        std::unique_ptr<BandEngine> band;
        int blockSize;
    };
}

TEST (BandEngine, DefaultsPassTheUnitOutputUnchanged)
{
    BandRig rig;
    rig.settle();
    auto out = rig.run (0.8f, 0.3f);
    EXPECT_EQ (out.getSample (0, 10), 0.8f);
    EXPECT_EQ (out.getSample (1, 10), 0.3f);
}

TEST (BandEngine, InputAndOutputGainsFollowTheDecibelLaw)
{
    for (float plain : { 0.0f, 0.25f, 0.75f, 1.0f })
    {
        for (const char* id : { "low_bandctrl_in", "low_bandctrl_out" })
        {
            BandRig rig ({ { id, plain } });
            rig.settle();
            auto out = rig.run (0.8f, 0.3f);
            EXPECT_NEAR (out.getSample (0, 5), 0.8f * dBGain (plain), 1.0e-5f) << id << " " << plain;
            EXPECT_NEAR (out.getSample (1, 5), 0.3f * dBGain (plain), 1.0e-5f) << id << " " << plain;
        }
    }
}

TEST (BandEngine, WidthMatrix)
{
    struct Case
    {
        float width, left, right;
    };
    const float l = 0.8f, r = 0.3f;
    const Case cases[] = {
        { 0.0f, (l + r) / 2, (l + r) / 2 }, // mono
        { 1.0f, l - r / 3, r - l / 3 },     // widest
        { 0.75f, 0, 0 },                    // w = 1.5: m = 0.4, side 0.6
    };

    for (const auto& c : cases)
    {
        BandRig rig ({ { "low_bandctrl_wid", c.width } });
        rig.settle();
        auto out = rig.run (l, r);
        float el = c.left, er = c.right;
        if (c.width == 0.75f)
        {
            const float m = 1.0f / 2.5f, side = 1.5f * m;
            el = (l + r) * m - (r - l) * side;
            er = (l + r) * m + (r - l) * side;
        }
        EXPECT_NEAR (out.getSample (0, 7), el, 1.0e-6f) << c.width;
        EXPECT_NEAR (out.getSample (1, 7), er, 1.0e-6f) << c.width;
    }

    // Back at neutral the matrix keeps running and changes nothing.
    BandRig rig ({ { "low_bandctrl_wid", 0.0f } });
    rig.settle();
    rig.band->parameterChanged ("low_bandctrl_wid", 0.5f);
    rig.settle();
    auto out = rig.run (l, r);
    EXPECT_NEAR (out.getSample (0, 7), l, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 7), r, 1.0e-6f);
}

TEST (BandEngine, PanLaw)
{
    struct Case
    {
        float pan, left, right;
    };
    const Case cases[] = { { 0.5f, 1, 1 }, { 0.25f, 1, 0.5f }, { 0.0f, 1, 0 }, { 0.75f, 0.5f, 1 }, { 1.0f, 0, 1 } };
    for (const auto& c : cases)
    {
        BandRig rig ({ { "low_bandctrl_pan", c.pan } });
        rig.settle();
        auto out = rig.run (0.8f, 0.3f);
        EXPECT_FLOAT_EQ (out.getSample (0, 3), 0.8f * c.left) << c.pan;
        EXPECT_FLOAT_EQ (out.getSample (1, 3), 0.3f * c.right) << c.pan;
    }
}

TEST (BandEngine, MuteFadesToSilenceOverTwoMilliseconds)
{
    for (auto [rate, steps] : { std::pair { 44100.0, 88 }, { 48000.0, 96 } })
    {
        BandRig rig ({}, false, rate, 256);
        rig.settle (4);
        rig.band->muteFlag = true;
        auto out = rig.run (1.0f, 1.0f);
        EXPECT_GT (out.getSample (0, steps - 2), 0.0f) << rate;
        EXPECT_NEAR (out.getSample (0, steps / 2 - 1), 0.5f, 1.0e-5f) << rate;
        for (int i = steps - 1; i < 256; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << rate << " sample " << i;

        // Unmuting glides back over the same length.
        rig.band->muteFlag = false;
        out = rig.run (1.0f, 1.0f);
        EXPECT_LT (out.getSample (0, steps - 2), 1.0f);
        EXPECT_FLOAT_EQ (out.getSample (0, steps), 1.0f);
    }
}

TEST (BandEngine, BypassReturnsTheBandInputThroughTheMuteGainOnly)
{
    // The unit is on (type 0 scales by about 1.0095) and the band gains and pan are set; bypass
    // discards all of them.
    BandRig rig ({ { "low_bandctrl_in", 0.9f }, { "low_bandctrl_pan", 0.1f }, { "low_bandctrl_wid", 0.0f }, { "low_bandctrl_byp", 1.0f } }, true);
    rig.settle (100);
    auto out = rig.run (0.8f, 0.3f);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), 0.8f);
        ASSERT_EQ (out.getSample (1, i), 0.3f);
    }

    rig.band->muteFlag = true;
    rig.settle (4);
    out = rig.run (0.8f, 0.3f);
    EXPECT_EQ (out.getSample (0, 10), 0.0f);
}

TEST (BandEngine, RePrepareKeepsTheWidthInUse)
{
    BandRig rig ({ { "low_bandctrl_wid", 0.0f } });
    rig.settle();
    rig.band->prepare (makeSpec (96000.0, 64));
    auto out = rig.run (0.8f, 0.3f);
    EXPECT_NEAR (out.getSample (0, 0), 0.55f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 0), 0.55f, 1.0e-6f);
}

TEST (BandEngine, OneChannelBlockSkipsWidthAndUsesTheLeftPanOnly)
{
    BandRig rig ({ { "low_bandctrl_wid", 0.0f }, { "low_bandctrl_pan", 0.75f } });
    juce::AudioBuffer<float> mono (1, 64);
    for (int k = 0; k < 40; ++k)
    {
        for (int i = 0; i < 64; ++i)
            mono.setSample (0, i, 0.8f);
        juce::dsp::AudioBlock<float> block (mono);
        rig.band->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    EXPECT_FLOAT_EQ (mono.getSample (0, 10), 0.4f);
}

TEST (BandEngine, ParameterChangesReachAllFiveUnitsAndOnlyTheirOwn)
{
    BandRig rig;
    rig.band->parameterChanged ("low_unit3_knob2", 0.7f);
    rig.band->parameterChanged ("low_unit1_slider", 0.2f);
    rig.band->parameterChanged ("mid_unit1_slider", 0.9f);
    EXPECT_FLOAT_EQ (rig.band->getUnit (2)->getParams().knob (1).load(), 0.7f);
    EXPECT_FLOAT_EQ (rig.band->getUnit (0)->getParams().knob (1).load(), 0.0f);
    EXPECT_FLOAT_EQ (rig.band->getUnit (0)->getMix(), 0.2f);
}

// The band and its unit read their controls again only after a change, and a unit at rest
// repeats its last mix: a change made on another thread between two blocks shapes the very next
// block, and so does a second change after the band has come to rest on the first (none for the
// effect type, whose new node needs the message thread's timers).
TEST (BandEngine, AControlChangedOnAnyThreadBetweenBlocksShapesTheNextBlock)
{
    struct Case
    {
        const char* id;
        float first, second;
    };
    const Case cases[] = {
        { "low_bandctrl_in", 0.7f, 0.4f },
        { "low_bandctrl_out", 0.3f, 0.6f },
        { "low_bandctrl_wid", 0.0f, 0.9f },
        { "low_bandctrl_pan", 0.2f, 0.8f },
        { "low_bandctrl_byp", 1.0f, 0.0f },
        { "low_unit1_slider", 0.9f, 0.2f },
        { "low_unit1_onoff", 0.0f, 1.0f },
        { "low_unit1_fxtype", 5.0f, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        // The unit on (pass-through gain 0.82), so that the bypass changes the output too.
        BandRig changed ({}, true), untouched ({}, true);
        changed.settle();
        untouched.settle();

        auto changeOnAnotherThread = [&] (float value) {
            std::thread writer ([&] { changed.band->parameterChanged (c.id, value); });
            writer.join();
        };

        changeOnAnotherThread (c.first);
        const auto next = changed.run();
        const auto reference = untouched.run();
        bool differs = false;
        for (int ch = 0; ch < 2; ++ch)
            differs |= next.getSample (ch, 0) != reference.getSample (ch, 0);
        EXPECT_TRUE (differs) << c.id << ": the first change missed the next block";

        if (std::isnan (c.second))
            continue;
        changed.settle();
        const auto restingOnFirst = changed.run();
        changeOnAnotherThread (c.second);
        const auto afterSecond = changed.run();
        differs = false;
        for (int ch = 0; ch < 2; ++ch)
            differs |= afterSecond.getSample (ch, 0) != restingOnFirst.getSample (ch, 0);
        EXPECT_TRUE (differs) << c.id << ": the second change missed the next block";
    }
}
