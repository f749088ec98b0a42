/*
 * Tests the tempo-sync rate lookup, the stored tempo, and how the macro engine turns four
 * externally held macro values into four output channels. The engine is built over a float array
 * it reads during process, so a test changes a macro by writing that array and then processing a
 * block. Each processing test prepares first because the glide length toward a new value follows
 * the sample rate. A changed value ramps linearly and then holds.
 */
#include <gtest/gtest.h>

#include "unit/engine/EngineTestSupport.h"
#include "engine/modulation/MacroEngine.h"

using namespace mbfx::engine::mod;

namespace
{
    // Stereo spec; the 512 default matches the fixture's buffer length.
    juce::dsp::ProcessSpec specAt (double sampleRate, int blockSize = 512)
    {
        return { sampleRate, (juce::uint32) blockSize, 2 };
    }

    using engine_test::syncRow;
}

TEST (ModEngineTempoSyncRate, NoteRowsAt120Bpm)
{
    // Built without a macro array, since only the rate lookup is exercised here.
    MacroEngine engine (nullptr);

    struct Row
    {
        float value;
        float hz;
    };
    const Row rows[] {
        { 0.0f, 0.03125f },         // "16/1"
        { -0.02f, 0.03125f },       // truncates toward zero: still row 0
        { syncRow (3), 0.166667f }, // "2/1D"
        { syncRow (8), 0.5f },      // "1/1"
        { syncRow (13), 1.5f },     // "1/2T"
        { syncRow (14), 2.0f },     // "1/4"
        { syncRow (16), 3.0f },     // "1/4T"
        { 1.0f, 32.0f },            // "1/64"
        { -0.5f, 0.0f },            // outside the table
        { 2.0f, 0.0f },
    };

    // The absolute 1e-7 term lets the rows expecting 0 Hz pass, where a purely relative tolerance
    // would be zero.
    for (const auto& r : rows)
        EXPECT_NEAR (engine.getTempoSyncRate (r.value, 120.0f), r.hz, r.hz * 1.0e-5f + 1.0e-7f) << "value " << r.value;

    // A whole note lasts 4 x 60 / bpm seconds, so the rates scale with the tempo.
    EXPECT_NEAR (engine.getTempoSyncRate (syncRow (8), 90.0f), 0.375f, 1.0e-6f);
}

TEST (ModEngineBase, SetTempoStoresTheTempo)
{
    MacroEngine engine (nullptr);
    EXPECT_EQ (engine.getBpm(), 120.0f);
    engine.setTempo (97.5f);
    EXPECT_EQ (engine.getBpm(), 97.5f);
}

struct MacroEngineTest : public ::testing::Test
{
    // The engine is handed this array and reads it during process, so tests set macros by writing
    // here between blocks.
    float macros[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    MacroEngine engine { macros };
    juce::AudioBuffer<float> out { 4, 512 };
    juce::dsp::AudioBlock<float> block { out };

    // Renders n samples with the transport stopped at position 0.
    void run (int n) { engine.process (block, 0.0f, false, n); }
};

TEST_F (MacroEngineTest, AllMacrosAtZeroGiveFourSilentChannels)
{
    engine.prepare (specAt (48000.0));
    run (512);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;
}

TEST_F (MacroEngineTest, MacroChangeGlidesOverTheRampSteps)
{
    // 0.01 s as a single-precision constant: one step fewer than sampleRate / 100.
    struct Case
    {
        double sampleRate;
        int steps;
    };
    // Worked numbers: at 48 kHz the ramp has 479 steps, so the first sample is 1/479 (about
    // 0.00209) and sample 478 is the first to reach 1.
    for (const auto c : { Case { 48000.0, 479 }, Case { 44100.0, 440 } })
    {
        float values[4] { 0.0f, 0.0f, 0.0f, 0.0f };
        MacroEngine e (values);
        e.prepare (specAt (c.sampleRate));

        values[1] = 1.0f;
        juce::AudioBuffer<float> buf (4, 512);
        juce::dsp::AudioBlock<float> b (buf);
        e.process (b, 0.0f, false, 512);

        const float* ch = buf.getReadPointer (1);
        EXPECT_NEAR (ch[0], 1.0f / (float) c.steps, 1.0e-6f);
        EXPECT_LT (ch[c.steps - 2], 1.0f);
        EXPECT_FLOAT_EQ (ch[c.steps - 1], 1.0f) << c.sampleRate;
        EXPECT_EQ (ch[511], 1.0f);

        // The other macros stay at zero, and a settled macro holds its value.
        EXPECT_EQ (buf.getSample (0, 100), 0.0f);
        EXPECT_EQ (buf.getSample (3, 100), 0.0f);
        e.process (b, 0.0f, false, 512);
        EXPECT_EQ (buf.getSample (1, 0), 1.0f);
        EXPECT_EQ (buf.getSample (1, 511), 1.0f);
    }
}

TEST_F (MacroEngineTest, EachMacroReachesItsOwnChannel)
{
    engine.prepare (specAt (44100.0));
    macros[0] = 0.25f;
    macros[1] = 0.5f;
    macros[2] = 0.75f;
    macros[3] = 1.0f;
    // Two blocks leave every ramp settled by the last sample, because a ramp takes 440 samples at
    // 44.1 kHz.
    for (int k = 0; k < 2; ++k)
        run (512);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FLOAT_EQ (out.getSample (ch, 511), macros[ch]) << ch;
}
