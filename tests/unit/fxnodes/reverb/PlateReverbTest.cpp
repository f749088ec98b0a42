#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/reverb/PlateRecords.h"
#include "fxnodes/reverb/PlateReverb.h"

#include <functional>
#include <numeric>

using namespace mbfx::nodes;
using namespace mbfx::nodes::reverb;

namespace
{
    constexpr auto reverbType = EffectType::plateReverb;

    nodetest::NodeRunner makeReverb (double sampleRate, int blockSize)
    {
        return nodetest::NodeRunner::ofType (reverbType, sampleRate, blockSize);
    }

    const PlateReverb& reverbOf (nodetest::NodeRunner& runner)
    {
        return dynamic_cast<const PlateReverb&> (runner.getNode());
    }

    float fastExp (float x) { return juce::dsp::FastMathApproximations::exp (x); }

    // The pre-delay curve: (FastExp (ln 20 x) - 1) / 19.
    float preCurve (float x) { return (fastExp (std::log (20.0f) * x) - 1.0f) / 19.0f; }

    using measure::firstNonZero;

    // Energy decay slope in dB per second over [from, to) of the summed channels, by a
    // least-squares line through the energies of 20 ms windows.
    double decaySlopeDbPerSecond (const juce::AudioBuffer<float>& b, int from, int to, double sampleRate)
    {
        const int window = (int) (0.02 * sampleRate);
        std::vector<double> t, level;

        for (int start = from; start + window <= to; start += window)
        {
            double energy = 0.0;
            for (int i = start; i < start + window; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    energy += (double) b.getSample (ch, i) * b.getSample (ch, i);

            t.push_back ((start + 0.5 * window) / sampleRate);
            level.push_back (10.0 * std::log10 (energy + 1.0e-30));
        }

        const double n = (double) t.size();
        const double mt = std::accumulate (t.begin(), t.end(), 0.0) / n;
        const double ml = std::accumulate (level.begin(), level.end(), 0.0) / n;
        double num = 0.0, den = 0.0;
        for (size_t k = 0; k < t.size(); ++k)
        {
            num += (t[k] - mt) * (level[k] - ml);
            den += (t[k] - mt) * (t[k] - mt);
        }
        return num / den;
    }
}

TEST (FxNodeReverb, FactoryBuildsTheReverbForType22)
{
    auto node = createEffectNode (reverbType);
    EXPECT_NE (dynamic_cast<PlateReverb*> (node.get()), nullptr);
}

// The two allpass kinds: the fixed one stores x - g z and outputs z + g u, the modulated one
// stores x + g v and outputs v - g u, so their impulse responses start with +g and -g.
TEST (FxNodeReverbRecords, AllpassSignConventionsAndDelays)
{
    PlateAllpass fixed;
    fixed.sampleRate = 44100.0f;
    fixed.delaySeconds = 139.0f / 44100.0f;
    fixed.g = 0.75f;
    fixed.setup();
    ASSERT_EQ (fixed.length, 139);

    std::vector<float> h (300);
    for (int i = 0; i < 300; ++i)
        h[(size_t) i] = fixed.process (i == 0 ? 1.0f : 0.0f);

    EXPECT_FLOAT_EQ (h[0], 0.75f);
    EXPECT_FLOAT_EQ (h[139], 1.0f - 0.75f * 0.75f);
    EXPECT_FLOAT_EQ (h[278], -0.75f * (1.0f - 0.75f * 0.75f));
    for (int i = 1; i < 139; ++i)
        EXPECT_EQ (h[(size_t) i], 0.0f);

    // At LFO phase 0 the modulated delay is N - 16 samples; half an LFO period (5 s at 0.1 Hz)
    // later it is N.
    PlateModAllpass modulated;
    modulated.setup (683, 44100.0f, 0.7f);

    std::vector<float> m (800);
    for (int i = 0; i < 800; ++i)
        m[(size_t) i] = modulated.process (i == 0 ? 1.0f : 0.0f);

    EXPECT_FLOAT_EQ (m[0], -0.7f);
    EXPECT_NEAR (m[667], 1.0f - 0.7f * 0.7f, 1.0e-3f);
    for (int i = 1; i < 667; ++i)
        EXPECT_EQ (m[(size_t) i], 0.0f);

    for (int i = 800; i < 220500 - 300; ++i)
        modulated.process (0.0f);

    std::vector<float> late (1000);
    for (int i = 0; i < 1000; ++i)
        late[(size_t) i] = modulated.process (i == 0 ? 1.0f : 0.0f);

    const auto echo = std::max_element (late.begin() + 1, late.end(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); })
                      - late.begin();
    EXPECT_NEAR ((double) echo, 683.0, 1.0);
}

// With the controls settled, the output does not depend on how the input is cut into blocks:
// from one sample to blocks longer than any of the tank's lines, the same samples to the bit
// (through wraps of every ring, many updates of the modulated delays and a pre-delay).
TEST (FxNodeReverb, SettledOutputDoesNotDependOnTheBlockSize)
{
    constexpr int maxBlock = 6000, settle = 6400, length = 30000;
    const auto input = nodetest::whiteNoise (length, 0.8f, 21);

    auto render = [&] (int blockSize, float pre) {
        auto runner = makeReverb (48000.0, maxBlock);
        runner.setKnobs ({ pre, 0.85f, 0.3f, 0.4f });
        auto quiet = nodetest::silence (settle);
        runner.process (quiet, 64);

        auto buffer = input;
        runner.process (buffer, blockSize);
        return buffer;
    };

    for (const float pre : { 0.0f, 0.3f })
    {
        const auto reference = render (1, pre);
        ASSERT_GT (measure::peak (reference, 20000), 0.01f);

        for (const int blockSize : { 17, 64, 512, 5000 })
        {
            SCOPED_TRACE (testing::Message() << "Pre " << pre << ", block " << blockSize);
            const auto out = render (blockSize, pre);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }
}

// With Pre at 0 an impulse reaches the left output first through tap B263 and the right output
// through tap A353: everything before is exactly 0, at every sample rate (the tank's lengths
// are sample counts) and block size.
TEST (FxNodeReverb, OutputIsZeroUntilTheFirstTapOfEachChannel)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = { { 44100.0, 64 }, { 48000.0, 1 }, { 96000.0, 512 }, { 22050.0, 17 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, block " << c.blockSize);
        auto runner = makeReverb (c.sampleRate, c.blockSize);
        runner.setKnobs ({ 0.0f, 0.5f, 0.5f, 0.0f });

        auto buffer = nodetest::impulse (2048, 0, 1.0f);
        runner.process (buffer, c.blockSize);

        EXPECT_EQ (firstNonZero (buffer, 0), 263);
        EXPECT_EQ (firstNonZero (buffer, 1), 353);
    }
}

// The diffuser works on the mono sum, so an antiphase input leaves the tank empty.
TEST (FxNodeReverb, AntiphaseInputGivesSilence)
{
    auto runner = makeReverb (44100.0, 128);
    runner.setKnobs ({ 0.3f, 1.0f, 0.0f, 1.0f });

    auto buffer = nodetest::whiteNoise (11025, 1.0f, 3, 1);
    buffer.setSize (2, 11025, true);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (1, i, -buffer.getSample (0, i));

    runner.process (buffer, 128);
    EXPECT_EQ (measure::peak (buffer), 0.0f);
}

// Gain knob: 12 v dB on the wet signal, the same tail otherwise.
TEST (FxNodeReverb, GainKnobScalesTheWetSignal)
{
    struct Case
    {
        float knob;
        bool laneUp;
        float expectedRatio;
    };
    const Case cases[] = {
        { 1.0f, false, 3.9810717f },                                // +12 dB
        { 0.5f, false, 1.9952623f },                                // +6 dB
        { 0.25f, true, std::pow (10.0f, 12.0f * 0.9999f / 20.0f) }, // lane +1 clamps to 0.9999
    };

    auto run = [] (float gainKnob, bool laneUp) {
        auto runner = makeReverb (44100.0, 64);
        runner.setKnobs ({ 0.1f, 0.6f, 0.4f, gainKnob });
        if (laneUp)
            runner.setLaneConstant (3, 1.0f);
        auto buffer = nodetest::whiteNoise (8000, 0.5f, 9);
        runner.process (buffer, 64);
        return buffer;
    };

    const auto reference = run (0.0f, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gain knob " << c.knob);
        const auto louder = run (c.knob, c.laneUp);

        int compared = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2000; i < reference.getNumSamples(); ++i)
                if (std::abs (reference.getSample (ch, i)) > 1.0e-3f)
                {
                    EXPECT_NEAR (louder.getSample (ch, i) / reference.getSample (ch, i), c.expectedRatio, 1.0e-4f);
                    ++compared;
                }

        EXPECT_GT (compared, 1000);
    }
}

// Group delay in samples at angular frequency w (radians per sample) of the allpass
// (a + z^-N) / (1 + a z^-N): N (1 - a^2) / (1 + 2 a cos (N w) + a^2). The fixed allpass
// (u = x - g z, y = z + g u) has a = g; the modulated one (u = x + g v, y = v - g u) has a = -g.
double allpassGroupDelay (double n, double a, double w)
{
    return n * (1.0 - a * a) / (1.0 + 2.0 * a * std::cos (n * w) + a * a);
}

// Energy decay slope (dB/s) that the tank's structure predicts over [t0, t1] seconds for noise
// with the given power weighting: a component at frequency f loses 8 ln (g) nepers of energy
// per round trip (decay gain applied four times), and a round trip takes tau (f) samples: the
// four lines plus the group delays of the four allpasses (the modulated ones near N - 15 early
// in the LFO sweep).
double predictedSlope (double g, double fs, double t0, double t1, const std::function<double (double)>& weight)
{
    std::vector<double> ts, levels;
    for (double t = t0; t <= t1 + 1.0e-9; t += 0.02)
    {
        double energy = 0.0;
        for (double f = 5.0; f < 1500.0; f += 0.2)
        {
            const double w = juce::MathConstants<double>::twoPi * f / fs;
            const double tau = 4451.0 + 4217.0 + 3719.0 + 3163.0
                               + allpassGroupDelay (1801.0, 0.51, w) + allpassGroupDelay (2657.0, 0.51, w)
                               + allpassGroupDelay (683.0 - 15.0, -0.7, w) + allpassGroupDelay (929.0 - 15.0, -0.7, w);
            energy += weight (f) * std::exp (8.0 * std::log (g) * t * fs / tau);
        }
        ts.push_back (t);
        levels.push_back (10.0 * std::log10 (energy));
    }

    const double n = (double) ts.size();
    const double mt = std::accumulate (ts.begin(), ts.end(), 0.0) / n;
    const double ml = std::accumulate (levels.begin(), levels.end(), 0.0) / n;
    double num = 0.0, den = 0.0;
    for (size_t k = 0; k < ts.size(); ++k)
    {
        num += (ts[k] - mt) * (levels[k] - ml);
        den += (ts[k] - mt) * (ts[k] - mt);
    }
    return num / den;
}

// The tail's decay follows the loop gain g = sqrt (Decay) x 0.8995 + 0.1: low-pass noise
// (below about 400 Hz, where HiDamp 0 leaves the damping filter transparent) decays at the
// slope the tank's structure predicts, and the slope flattens as Decay grows.
TEST (FxNodeReverb, TailDecaySlopeFollowsTheDecayKnob)
{
    constexpr double fs = 44100.0;
    constexpr double lowpassHz = 400.0;
    const float decayKnobs[] = { 0.25f, 0.5f, 0.75f, 0.9f };
    double previousSlope = -1.0e9;

    // Power response of the two cascaded second-order Butterworth low-passes below.
    const auto weight = [] (double f) { const double r = std::pow (f / lowpassHz, 4.0); return 1.0 / ((1.0 + r) * (1.0 + r)); };

    for (float knob : decayKnobs)
    {
        SCOPED_TRACE (testing::Message() << "Decay " << knob);
        auto runner = makeReverb (fs, 256);
        runner.setKnobs ({ 0.0f, knob, 0.0f, 0.0f });

        const int burst = (int) (0.1 * fs);
        auto buffer = nodetest::silence ((int) (1.6 * fs));
        auto noise = nodetest::whiteNoise (burst, 0.5f, 21);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int stage = 0; stage < 2; ++stage)
            {
                juce::IIRFilter lowpass;
                lowpass.setCoefficients (juce::IIRCoefficients::makeLowPass (fs, lowpassHz));
                lowpass.processSamples (noise.getWritePointer (ch), burst);
            }
            buffer.copyFrom (ch, 0, noise, ch, 0, burst);
        }

        runner.process (buffer, 256);

        const double g = std::sqrt ((double) knob) * 0.8995 + 0.1;
        const double expected = predictedSlope (g, fs, 0.51, 1.49, weight);
        const double slope = decaySlopeDbPerSecond (buffer, (int) (0.5 * fs), (int) (1.5 * fs), fs);

        EXPECT_NEAR (slope, expected, std::abs (expected) * 0.1);
        EXPECT_GT (slope, previousSlope);
        previousSlope = slope;
    }
}

// Decay 1 (loop gain 0.9995) still decays; at Decay 0 the feedback falls below 1e-8 within a
// few round trips and is flushed to exactly 0.
TEST (FxNodeReverb, TailDecaysAtFullDecayAndFeedbackIsFlushed)
{
    constexpr double fs = 22050.0;
    {
        auto runner = makeReverb (fs, 512);
        runner.setKnobs ({ 0.0f, 1.0f, 1.0f, 0.0f });
        auto buffer = nodetest::impulse ((int) (8.0 * fs), 0, 1.0f);
        runner.process (buffer, 512);

        const double early = measure::rms (buffer, 0, (int) (1.0 * fs), (int) (2.0 * fs));
        const double late = measure::rms (buffer, 0, (int) (7.0 * fs), (int) (8.0 * fs));
        EXPECT_GT (early, 0.0);
        EXPECT_LT (late, early * 0.9);
    }
    {
        auto runner = makeReverb (fs, 512);
        runner.setKnobs ({ 0.0f, 0.0f, 0.5f, 0.0f });
        auto buffer = nodetest::impulse ((int) (4.0 * fs), 0, 1.0f);
        runner.process (buffer, 512);

        EXPECT_EQ (reverbOf (runner).getTank().getFeedbackC(), 0.0f);
        EXPECT_EQ (reverbOf (runner).getTank().getFeedbackD(), 0.0f);
    }
}

// Pre-delay: the length follows the Pre ramp (floor (fs x 0.0005) steps, one per block) and
// ends at trunc (expCurve01 (Pre) x 0.25 x fs); an impulse then reaches the left output that
// many samples after tap B263.
TEST (FxNodeReverb, PreDelayRampsToItsLengthAndDelaysTheTail)
{
    struct Case
    {
        double sampleRate;
        float pre;
    };
    const Case cases[] = { { 44100.0, 0.25f }, { 44100.0, 1.0f }, { 96000.0, 0.5f }, { 22050.0, 0.75f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, Pre " << c.pre);
        const int blockSize = 32;
        auto runner = makeReverb (c.sampleRate, blockSize);
        runner.setKnobs ({ c.pre, 0.5f, 0.5f, 0.0f });
        const auto& diffuser = reverbOf (runner).getDiffuser();

        const int steps = (int) std::floor (c.sampleRate * (double) 0.0005f);
        const float seconds = preCurve (c.pre) * 0.25f;
        const int expectedLength = (int) (seconds * (float) c.sampleRate);

        auto block = nodetest::silence (blockSize);
        int previousLength = -1;
        for (int k = 1; k <= steps; ++k)
        {
            runner.processBlock (block, 0, blockSize);
            const int length = diffuser.getPreDelayLength();
            EXPECT_GE (length, previousLength);
            if (k < steps)
            {
                EXPECT_LT (length, expectedLength) << "block " << k;
            }
            previousLength = length;
        }
        EXPECT_EQ (diffuser.getPreDelayLength(), expectedLength);

        auto buffer = nodetest::impulse (expectedLength + 1024, 0, 1.0f);
        runner.process (buffer, blockSize);
        EXPECT_EQ (firstNonZero (buffer, 0), expectedLength + 263);
        EXPECT_EQ (firstNonZero (buffer, 1), expectedLength + 353);
    }
}

// A prepare at another rate keeps the pre-delay time and recomputes its length for that rate.
TEST (FxNodeReverb, PreDelayTimeCarriesOverToANewSampleRate)
{
    PlateReverb node;
    FxNodeParams params;
    params.knob (PlateReverb::Knob::preDelay) = 0.6f;
    params.knob (PlateReverb::Knob::decay) = 0.5f;
    bool active[5] = {};
    juce::AudioBuffer<float> lanes (6, 64), audio (2, 64);
    lanes.clear();

    auto runBlock = [&] {
        audio.clear();
        juce::dsp::AudioBlock<float> block (audio);
        juce::dsp::ProcessContextReplacing<float> context (block);
        node.process (context, juce::dsp::AudioBlock<float> (lanes), params, active, 64);
    };

    node.prepare ({ 44100.0, 64, 2 });
    node.reset();
    for (int k = 0; k < 40; ++k)
        runBlock();

    const float seconds = preCurve (0.6f) * 0.25f;
    EXPECT_EQ (node.getDiffuser().getPreDelayLength(), (int) (seconds * 44100.0f));

    node.prepare ({ 96000.0, 64, 2 });
    node.reset();
    runBlock();
    EXPECT_EQ (node.getDiffuser().getPreDelayLength(), (int) (seconds * 96000.0f));
}

// HiDamp moves the tank's damping cutoff: 200 + (min (fs / 2, 15000) - 200) x
// (8^(1 - v) - 1) / 7 Hz. Only a cutoff at Nyquist (the top at 22.05 kHz) is held, at 0.49 fs,
// so that the filter stays stable; at 32 kHz the 15 kHz top (0.47 fs) is used as it is.
TEST (FxNodeReverb, HiDampSetsTheDampingCutoff)
{
    struct Case
    {
        double sampleRate;
        float hiDamp;
    };
    const Case cases[] = { { 44100.0, 0.0f }, { 44100.0, 0.5f }, { 44100.0, 1.0f }, { 96000.0, 0.3f }, { 32000.0, 0.0f }, { 22050.0, 0.0f }, { 22050.0, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, HiDamp " << c.hiDamp);
        auto runner = makeReverb (c.sampleRate, 64);
        runner.setKnobs ({ 0.0f, 0.5f, c.hiDamp, 0.0f });
        auto buffer = nodetest::silence (64 * 100);
        runner.process (buffer, 64);

        const float fs = (float) c.sampleRate;
        const float top = std::min (fs / 2.0f, 15000.0f);
        const float delta = (fastExp (std::log (8.0f) * (1.0f - c.hiDamp)) - 1.0f) / 7.0f;
        const float expectedHz = 200.0f + (top - 200.0f) * delta;
        const auto& tank = reverbOf (runner).getTank();

        EXPECT_NEAR (tank.getDampingCutoff(), expectedHz, expectedHz * 1.0e-4f);

        const float t = std::tan (juce::MathConstants<float>::pi * (float) measure::heldCutoff (expectedHz, fs) / fs);
        EXPECT_NEAR (tank.getDampingCoefficient(), t / (1.0f + t), 1.0e-4f);
        EXPECT_LT (tank.getDampingCoefficient(), 1.0f);
    }
}

// At 22.05 kHz with no damping and the longest decay, a full-scale tone at Nyquist stays bounded.
TEST (FxNodeReverb, NyquistToneAtLowestRateStaysBounded)
{
    auto runner = makeReverb (22050.0, 256);
    runner.setKnobs ({ 0.0f, 1.0f, 0.0f, 1.0f });
    auto buffer = nodetest::fullScaleSquare ((int) (2.0 * 22050.0), 2);
    runner.process (buffer, 256);

    EXPECT_TRUE (std::isfinite (measure::peak (buffer)));
    EXPECT_LT (measure::peak (buffer), 64.0f);
}

// reset clears the pre-delay, diffuser and tank: a running tail stops at once.
TEST (FxNodeReverb, ResetClearsTheTail)
{
    auto runner = makeReverb (48000.0, 128);
    runner.setKnobs ({ 0.4f, 0.9f, 0.2f, 0.0f });
    auto buffer = nodetest::whiteNoise (24000, 0.7f, 4);
    runner.process (buffer, 128);
    ASSERT_GT (measure::peak (buffer, 20000), 0.0f);

    runner.getNode().reset();
    auto after = nodetest::silence (24000);
    runner.process (after, 128);
    EXPECT_EQ (measure::peak (after), 0.0f);
}
