#include <gtest/gtest.h>

#include <limits>

#include "NodeTestHarness.h"
#include "fxnodes/filter/FormantFilter.h"

using namespace mbfx::nodes;
using namespace mbfx::nodes::filter;

using nodetest::gainAt;

namespace
{
    constexpr auto formantType = EffectType::formantFilter;

    FormantFilter& formantOf (nodetest::NodeRunner& runner)
    {
        return dynamic_cast<FormantFilter&> (runner.getNode());
    }

    // Vowel index (knob order) and speaker as knob values in the middle of their steps.
    float vowelKnob (int index) { return ((float) index + 0.5f) / 10.0f; }
    float charKnob (int speaker) { return ((float) speaker + 0.5f) / 3.0f; }

    // Published averages (Peterson and Barney 1952, Table II) of the vowels in knob order:
    // F1..F3 for man, woman, child and L1..L3.
    struct Vowel
    {
        const char* word;
        float f[3][3];
        float level[3];
    };
    const Vowel knobOrder[10] = {
        { "hud", { { 640, 1190, 2390 }, { 760, 1400, 2780 }, { 850, 1590, 3360 } }, { -1, -10, -27 } },
        { "hod", { { 730, 1090, 2440 }, { 850, 1220, 2810 }, { 1030, 1370, 3170 } }, { -1, -5, -28 } },
        { "had", { { 660, 1720, 2410 }, { 860, 2050, 2850 }, { 1010, 2320, 3320 } }, { -1, -12, -22 } },
        { "head", { { 530, 1840, 2480 }, { 610, 2330, 2990 }, { 690, 2610, 3570 } }, { -2, -17, -24 } },
        { "heard", { { 490, 1350, 1690 }, { 500, 1640, 1960 }, { 560, 1820, 2160 } }, { -5, -15, -20 } },
        { "heed", { { 270, 2290, 3010 }, { 310, 2790, 3310 }, { 370, 3200, 3730 } }, { -4, -24, -28 } },
        { "hid", { { 390, 1990, 2550 }, { 430, 2480, 3070 }, { 530, 2730, 3600 } }, { -3, -23, -27 } },
        { "hawed", { { 570, 840, 2410 }, { 590, 920, 2710 }, { 680, 1060, 3180 } }, { 0, -7, -34 } },
        { "hood", { { 440, 1020, 2240 }, { 470, 1160, 2680 }, { 560, 1410, 3310 } }, { -1, -12, -34 } },
        { "who'd", { { 300, 870, 2240 }, { 370, 950, 2670 }, { 430, 1170, 3260 } }, { -3, -19, -43 } },
    };

    // The formant node's response: three parallel trapezoidal band-passes (damping 0.17, gain
    // 1 / 0.17 at the centre) at F1..F3, each weighted by its level.
    double modelMagnitude (const Vowel& v, int speaker, double f, double fs)
    {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < 3; ++i)
            sum += std::pow (10.0, v.level[i] / 20.0) * measure::svfBandpass (f, v.f[speaker][i], fs, 0.17 / 2.0);
        return std::abs (sum);
    }
}

TEST (FxNodeFormant2, VowelTableHoldsThePublishedRowsInItsThreeSections)
{
    VowelFormantTable table;
    table.fill (std::numeric_limits<float>::quiet_NaN());
    fillVowelFormantTable (table);

    // Section 1: (F0, F1, F2, F3) per vowel in table order and speaker. heed and heard rows.
    const float heed[3][4] = { { 136, 270, 2290, 3010 }, { 235, 310, 2790, 3310 }, { 272, 370, 3200, 3730 } };
    const float heard[3][4] = { { 133, 490, 1350, 1690 }, { 218, 500, 1640, 1960 }, { 261, 560, 1820, 2160 } };
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (table[(size_t) (s * 4 + k)], heed[s][k]);
            EXPECT_EQ (table[(size_t) ((9 * 3 + s) * 4 + k)], heard[s][k]);
        }

    // Section 2: (0, L1, L2, L3) per vowel in table order.
    const float heedLevels[4] = { 0, -4, -24, -28 }, heardLevels[4] = { 0, -5, -15, -20 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (table[(size_t) (120 + k)], heedLevels[k]);
        EXPECT_EQ (table[(size_t) (120 + 9 * 4 + k)], heardLevels[k]);
    }

    // Section 3: the amplitude rows again, in knob order; and every frequency row in knob order
    // through the node's index mapping.
    FormantFilter node;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (table[(size_t) (160 + i * 4)], 0.0f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (table[(size_t) (160 + i * 4 + 1 + k)], knobOrder[i].level[k]) << knobOrder[i].word;
            EXPECT_EQ (node.formantLevelDb (i, k + 1), knobOrder[i].level[k]) << knobOrder[i].word;
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ (node.formantFrequency (i, s, k + 1), knobOrder[i].f[s][k]) << knobOrder[i].word;
        }
    }

    for (float x : table)
        EXPECT_FALSE (std::isnan (x)); // all 200 written
}

// The Vowel knob's index mapping (0 = hud .. 9 = who'd; 0.1 still index 0) and the Char knob's
// speaker (man, woman, child), as the band targets of the next block show them.
TEST (FxNodeFormant2, VowelAndCharKnobsSelectTheTableRow)
{
    struct Case
    {
        float vowel, character;
        int index, speaker;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0, 0 }, // hud, man
        { 1.0f, 0.0f, 9, 0 }, // who'd
        { 0.1f, 0.5f, 0, 1 }, // 0.1 x 9.999999 is below 1
        { 0.1000001f, 1.0f, 1, 2 },
        { 0.5f, 0.666689f, 4, 2 }, // heard; Char from 0.666689 up is child
        { 0.55f, 0.6666f, 5, 1 },  // heed
        { 0.95f, 0.33333f, 9, 0 },
    };

    for (const auto& c : cases)
    {
        nodetest::NodeRunner runner (createEffectNode (formantType), 48000.0, 64);
        runner.setKnobs ({ c.vowel, 0.0f, c.character, 0.0f });
        auto b = nodetest::silence (64);
        runner.process (b);

        const auto& node = formantOf (runner);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (node.targetHz[(size_t) i], knobOrder[c.index].f[c.speaker][i])
                << "Vowel " << c.vowel << ", Char " << c.character << ": expected " << knobOrder[c.index].word;
    }
}

TEST (FxNodeFormant2, LanesKeepVowelAndSpeakerInsideTheTable)
{
    nodetest::NodeRunner runner (createEffectNode (formantType), 48000.0, 64);
    runner.setKnobs ({ 1.0f, 0.0f, 1.0f, 0.0f });
    runner.setLaneConstant (0, 1.0f);
    runner.setLaneConstant (2, 1.0f);
    auto b = nodetest::silence (64);
    runner.process (b);
    EXPECT_EQ (formantOf (runner).targetHz[0], knobOrder[9].f[2][0]); // who'd, child

    runner.setKnobs ({ 0.0f, 0.0f, 0.0f, 0.0f });
    runner.setLaneConstant (0, -1.0f);
    runner.setLaneConstant (2, -1.0f);
    runner.process (b);
    EXPECT_EQ (formantOf (runner).targetHz[0], knobOrder[0].f[0][0]); // hud, man
}

// For every vowel and speaker the impulse response has its peaks at F1, F2 and F3 (within the
// shift that the neighbouring bands' skirts give: at most 2, 3 and 5 %), and its magnitude at
// each formant is that of three parallel band-passes of gain 5.88 weighted by L1..L3.
TEST (FxNodeFormant2, ResponsePeaksAtTheVowelsFormants)
{
    const double fs = 48000.0;

    std::vector<double> grid;
    for (double f = 150.0; f < 6000.0; f *= 1.005)
        grid.push_back (f);

    for (int v = 0; v < 10; ++v)
        for (int s = 0; s < 3; ++s)
        {
            nodetest::NodeRunner runner (createEffectNode (formantType), fs, 256);
            runner.setKnobs ({ vowelKnob (v), 0.0f, charKnob (s), 0.0f });
            auto settleBuffer = nodetest::silence ((int) (0.2 * fs));
            runner.process (settleBuffer, 256);

            auto ir = nodetest::impulse (8192, 0, 1.0f);
            runner.process (ir, 256);

            std::vector<double> m;
            for (double f : grid)
                m.push_back (measure::magnitudeAt (ir, 0, f, fs));

            std::vector<double> peaks;
            for (size_t i = 1; i + 1 < m.size(); ++i)
                if (m[i] > m[i - 1] && m[i] >= m[i + 1])
                    peaks.push_back (grid[i]);

            const auto& vowel = knobOrder[v];
            const double tolerance[3] = { 0.02, 0.03, 0.05 };
            for (int i = 0; i < 3; ++i)
            {
                const double fi = vowel.f[s][i];
                double nearest = 0.0;
                for (double p : peaks)
                    if (std::abs (p / fi - 1.0) < std::abs (nearest / fi - 1.0))
                        nearest = p;
                EXPECT_NEAR (nearest / fi, 1.0, tolerance[i]) << vowel.word << " speaker " << s << " F" << (i + 1);

                const double expected = modelMagnitude (vowel, s, fi, fs);
                EXPECT_NEAR (measure::decibels (measure::magnitudeAt (ir, 0, fi, fs)), measure::decibels (expected), 0.1)
                    << vowel.word << " speaker " << s << " at F" << (i + 1);
            }
            EXPECT_EQ (peaks.size(), 3u) << vowel.word << " speaker " << s;
        }
}

namespace
{
    // One band through the bands' pass: channels 0..1 of input into channels 0..1 of output.
    void runBand (FormantBand& band, const juce::dsp::AudioBlock<float>& input, const juce::dsp::AudioBlock<float>& output,
                  float targetHz, float k, int n)
    {
        FormantBand* const bands[1] = { &band };
        const float targets[1] = { targetHz };
        const float* const in[2] = { input.getChannelPointer (0), input.getChannelPointer (1) };
        float* const out[1][2] = { { output.getChannelPointer (0), output.getChannelPointer (1) } };
        FormantBand::processBands<1> (bands, targets, in, out, k, 2, n);
    }
}

// One band on its own: a sine at the centre comes out at 1 / 0.17 = 5.88 times its level.
TEST (FxNodeFormant2, BandPassesItsCentreAtFivePointEightEight)
{
    for (double fs : { 44100.0, 96000.0 })
        for (float centre : { 300.0f, 1200.0f, 3000.0f })
        {
            FormantBand band;
            band.prepare (fs);
            band.setSmoothing (0.0f);

            const int n = (int) (0.3 * fs);
            auto in = nodetest::sine (n, centre, fs, 0.1f);
            juce::AudioBuffer<float> out (2, n);
            juce::dsp::AudioBlock<float> inBlock (in), outBlock (out);
            for (int start = 0; start < n; start += 128)
            {
                const int len = std::min (128, n - start);
                runBand (band, inBlock.getSubBlock ((size_t) start, (size_t) len),
                         outBlock.getSubBlock ((size_t) start, (size_t) len), centre, 0.17f, len);
            }
            EXPECT_NEAR (measure::sineAmplitude (out, 0, n / 2, n, centre, fs) / 0.1, 1.0 / 0.17, 0.02)
                << centre << " Hz at " << fs;
            EXPECT_NEAR (measure::sineAmplitude (out, 1, n / 2, n, centre, fs) / 0.1, 1.0 / 0.17, 0.02);
        }
}

// The glide covers half the distance to its target in one glide time, which the Smooth value
// sets: 2.4 ms at 0, 16.2 ms at 0.25, 30 ms at 0.5, 0.183 s at 0.75 and 0.6 s at 1.
TEST (FxNodeFormant2, SmoothSetsTheGlideHalfTime)
{
    struct Case
    {
        float s;
        double seconds;
    };
    const Case cases[] = { { 0.0f, 0.0024 }, { 0.25f, 0.0162 }, { 0.5f, 0.03 }, { 0.75f, 0.18273 }, { 1.0f, 0.6 } };
    const double fs = 48000.0;

    for (const auto& c : cases)
    {
        EXPECT_NEAR (FormantBand::glideTimeForSmoothing (c.s), c.seconds, c.seconds * 1.0e-3) << c.s;

        FormantBand band;
        band.prepare (fs);
        band.setSmoothing (c.s);
        const int n = (int) std::lround (c.seconds * fs);
        juce::AudioBuffer<float> in (2, n), out (2, n);
        in.clear();
        runBand (band, juce::dsp::AudioBlock<float> (in), juce::dsp::AudioBlock<float> (out), 1000.0f, 0.17f, n);
        EXPECT_NEAR (band.glideFrequency, 500.0f, 5.0f) << "Smooth " << c.s;
    }
}

TEST (FxNodeFormant2, ResetStartsTheFormantsFromZeroHertz)
{
    nodetest::NodeRunner runner (createEffectNode (formantType), 48000.0, 64);
    runner.setKnobs ({ 0.0f, 0.0f, 0.0f, 0.0f });
    auto b = nodetest::silence (4800);
    runner.process (b);
    EXPECT_NEAR (formantOf (runner).bands[0].glideFrequency, 640.0f, 1.0f);

    runner.getNode().reset();
    for (const auto& band : formantOf (runner).bands)
        EXPECT_EQ (band.glideFrequency, 0.0f);
}

// Gain 0 is unity and Gain 1 is +12 dB; a new node fades its output in from silence over
// floor (fs x 0.3 ms) samples (13 at 44.1 kHz), one step per sample.
TEST (FxNodeFormant2, OutputGainAndFadeInOfANewNode)
{
    const double fs = 44100.0;
    auto makeRunner = [fs] (float gainKnob) {
        auto r = std::make_unique<nodetest::NodeRunner> (createEffectNode (formantType), fs, 256);
        r->setKnobs ({ 0.0f, 0.0f, 0.0f, gainKnob });
        return r;
    };

    auto fresh = makeRunner (0.0f);
    auto reference = makeRunner (0.0f);
    formantOf (*reference).outputGain.setCurrentAndTargetValue (1.0f);

    auto input = nodetest::whiteNoise (256, 0.5f);
    auto a = input, b = input;
    fresh->process (a);
    reference->process (b);

    for (int i = 0; i < 40; ++i)
    {
        const float ref = b.getSample (0, i);
        if (std::abs (ref) < 1.0e-4f)
            continue;
        const float expected = i < 13 ? (float) (i + 1) / 13.0f : 1.0f;
        EXPECT_NEAR (a.getSample (0, i) / ref, expected, 1.0e-4f) << "sample " << i;
    }

    auto loud = makeRunner (1.0f);
    auto unity = makeRunner (0.0f);
    auto x = nodetest::sine ((int) (0.2 * fs), 700.0, fs, 0.1f), y = x;
    loud->process (x);
    unity->process (y);
    const int n = x.getNumSamples();
    EXPECT_NEAR (measure::sineAmplitude (x, 0, n / 2, n, 700.0, fs) / measure::sineAmplitude (y, 0, n / 2, n, 700.0, fs), 3.98107, 1.0e-3);
}

// A vowel change moves each centre frequency with the glide time of the current Smooth value
// (half the way in 2.4 ms at Smooth 0); the formant levels move in 3 ms.
TEST (FxNodeFormant2, VowelChangeGlidesTheCentresAndRampsTheLevels)
{
    const double fs = 48000.0;
    nodetest::NodeRunner runner (createEffectNode (formantType), fs, 16);
    runner.setKnobs ({ 0.0f, 0.0f, 0.0f, 0.0f }); // hud, man
    auto b = nodetest::silence ((int) (0.2 * fs));
    runner.process (b);

    runner.setKnob (0, 1.0f); // who'd
    const int half = (int) std::lround (0.0024 * fs);
    auto c = nodetest::silence (half);
    runner.process (c);

    const auto& node = formantOf (runner);
    EXPECT_NEAR (node.bands[0].glideFrequency, (640.0f + 300.0f) / 2.0f, 3.0f);
    EXPECT_NEAR (node.bands[1].glideFrequency, (1190.0f + 870.0f) / 2.0f, 3.0f);

    // 144 samples = 3 ms at 48 kHz: the levels reached L1..L3 of who'd.
    auto d = nodetest::silence (144 - half);
    runner.process (d);
    EXPECT_FLOAT_EQ (node.levels[2].getCurrentValue(), std::pow (10.0f, -43.0f / 20.0f));
    EXPECT_FALSE (node.levels[2].isSmoothing());
}
