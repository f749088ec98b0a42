#include "EngineTestSupport.h"
#include "engine/ThreeBandCrossover.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace mbfx::engine;

using namespace engine_test;

namespace
{
    struct Bands
    {
        std::vector<float> low, mid, high;
        std::vector<float> sum() const
        {
            std::vector<float> s (low.size());
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = low[i] + mid[i] + high[i];
            return s;
        }
    };

    // A crossover prepared at `rate` whose cutoff glides have settled at f1 and f2.
    struct Rig
    {
        Rig (double rate, float f1, float f2, int block = 256) : sampleRate (rate), lowMid (f1), midHigh (f2), blockSize (block)
        {
            xover.prepare (makeSpec (rate, block));
            for (auto& b : out)
                b.setSize (2, block);
            settle();
        }

        void settle()
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            for (int i = 0; i < 200; ++i)
                run (silence);
        }

        void run (const juce::AudioBuffer<float>& in)
        {
            juce::dsp::AudioBlock<float> input (const_cast<juce::AudioBuffer<float>&> (in));
            juce::dsp::AudioBlock<float> low (out[0]), mid (out[1]), high (out[2]);
            xover.process (input, low, mid, high, lowMid, midHigh, in.getNumSamples());
        }

        // Left-channel impulse responses of the three bands.
        Bands impulseResponse (int length)
        {
            Bands r;
            juce::AudioBuffer<float> in (2, blockSize);
            for (int start = 0; start < length; start += blockSize)
            {
                in.clear();
                if (start == 0)
                    in.setSample (0, 0, 1.0f);
                run (in);
                for (int i = 0; i < blockSize && start + i < length; ++i)
                {
                    r.low.push_back (out[0].getSample (0, i));
                    r.mid.push_back (out[1].getSample (0, i));
                    r.high.push_back (out[2].getSample (0, i));
                }
            }
            return r;
        }

        double sampleRate;
        float lowMid, midHigh;
        int blockSize;
        ThreeBandCrossover xover;
        juce::AudioBuffer<float> out[3];
    };
}

TEST (ThreeBandCrossover, BandSumIsAnAllpassWithFlatMagnitude)
{
    struct Case
    {
        double rate;
        float f1, f2;
    };
    const Case cases[] = {
        { 44100.0, 255.0f, 4427.0f },
        { 48000.0, 50.0f, 1400.0f },
        { 48000.0, 1300.0f, 14000.0f },
        { 96000.0, 255.0f, 4427.0f },
        { 22050.0, 255.0f, 14000.0f },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.rate, c.f1, c.f2);
        const auto sum = rig.impulseResponse (16384).sum();
        for (double f = 10.0; f < 0.5 * c.rate; f *= 1.07)
            EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (sum, f, c.rate))), 0.0, 0.001)
                << c.rate << " Hz, cutoffs " << c.f1 << "/" << c.f2 << ", at " << f << " Hz";
    }
}

TEST (ThreeBandCrossover, EachBandFollowsItsSquaredOnePoleResponse)
{
    // Low = AP(f2) LP(f1)^2, mid = LP(f2)^2 HP(f1)^2, high = HP(f2)^2 HP(f1)^2 (magnitudes).
    for (double rate : { 44100.0, 48000.0 })
    {
        const double f1 = 255.0, f2 = 4427.0;
        Rig rig (rate, (float) f1, (float) f2);
        const auto ir = rig.impulseResponse (16384);

        for (double f : { f1, f2, 1000.0, 100.0, 10000.0 })
        {
            const double low = measure::onePoleLowpassSquared (f, f1, rate);
            const double mid = measure::onePoleLowpassSquared (f, f2, rate) * measure::onePoleHighpassSquared (f, f1, rate);
            const double high = measure::onePoleHighpassSquared (f, f2, rate) * measure::onePoleHighpassSquared (f, f1, rate);
            // Single-precision filters leave about 0.1 dB of noise in the far stop band.
            auto tolerance = [] (double m) { return measure::decibels (m) > -60.0 ? 0.01 : 0.1; };
            EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (ir.low, f, rate))), measure::decibels (low), tolerance (low)) << rate << " low at " << f;
            EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (ir.mid, f, rate))), measure::decibels (mid), tolerance (mid)) << rate << " mid at " << f;
            EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (ir.high, f, rate))), measure::decibels (high), tolerance (high)) << rate << " high at " << f;
        }

        // At its own cutoff a band is 6.02 dB down.
        EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (ir.low, f1, rate))), -6.0206, 0.01);
    }
}

TEST (ThreeBandCrossover, CutoffsAreClampedBelowNyquistAtLowSampleRates)
{
    // 14 kHz lies above Nyquist at 22.05 kHz; the split moves to 0.45 x 22050 Hz instead.
    Rig rig (22050.0, 255.0f, 14000.0f);
    EXPECT_FLOAT_EQ (rig.xover.getSection (1).getCutoff(), 0.45f * 22050.0f);
    EXPECT_FLOAT_EQ (rig.xover.getSection (2).getCutoff(), 0.45f * 22050.0f);
    for (int s = 0; s < 3; ++s)
    {
        const float a = rig.xover.getSection (s).getAllpassCoefficient();
        EXPECT_TRUE (std::isfinite (a));
        EXPECT_LT (std::abs (a), 1.0f) << "section " << s << " must be stable";
    }

    const auto ir = rig.impulseResponse (8192);
    const double high = std::abs (measure::responseAt (ir.high, 0.45 * 22050.0, 22050.0));
    EXPECT_NEAR (measure::decibels (high), measure::decibels (0.5 * measure::onePoleHighpassSquared (0.45 * 22050.0, 255.0, 22050.0)), 0.05);

    juce::Random random (7);
    juce::AudioBuffer<float> noise (2, 256);
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        rig.run (noise);
        for (auto& band : rig.out)
            ASSERT_LT (band.getMagnitude (0, 256), 8.0f) << "block " << block;
    }
}

TEST (ThreeBandCrossover, RePrepareAtANewRateRecomputesTheCoefficients)
{
    Rig rig (44100.0, 255.0f, 4427.0f);
    rig.xover.prepare (makeSpec (96000.0, 256));
    rig.sampleRate = 96000.0;

    // Unchanged cutoffs: no glide runs, yet the bands already split at 255 Hz and 4427 Hz.
    const auto ir = rig.impulseResponse (32768);
    EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (ir.low, 255.0, 96000.0))), -6.0206, 0.01);
    EXPECT_NEAR (measure::decibels (std::abs (measure::responseAt (ir.high, 4427.0, 96000.0))),
                 measure::decibels (0.5 * measure::onePoleHighpassSquared (4427.0, 255.0, 96000.0)), 0.01);
    EXPECT_EQ (rig.xover.getSection (0).getGlideSteps(), 76);
}

TEST (ThreeBandCrossover, CutoffGlidesOneStepPerBlockWhateverTheBlockSize)
{
    for (int block : { 1, 64, 512 })
    {
        Rig rig (44100.0, 255.0f, 4427.0f, block);
        EXPECT_EQ (rig.xover.getSection (0).getGlideSteps(), 35);

        rig.lowMid = 1300.0f;
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        for (int k = 1; k <= 35; ++k)
        {
            rig.run (silence);
            EXPECT_NEAR (rig.xover.getSection (0).getCutoff(), 255.0f + (1300.0f - 255.0f) * (float) k / 35.0f, 0.01f)
                << "block size " << block << ", block " << k;
        }
        rig.run (silence);
        EXPECT_EQ (rig.xover.getSection (0).getCutoff(), 1300.0f);
    }
}

// While the cutoffs stand the sections' block set-up is skipped: a cutoff moved after blocks at
// rest must still start its glide with the very next block, on every section it drives.
TEST (ThreeBandCrossover, ACutoffMovedAfterBlocksAtRestGlidesFromTheNextBlock)
{
    Rig rig (44100.0, 255.0f, 4427.0f, 64);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    for (int k = 0; k < 40; ++k)
        rig.run (silence);

    rig.midHigh = 9000.0f;
    rig.run (silence);
    EXPECT_EQ (rig.xover.getSection (0).getCutoff(), 255.0f);
    for (int s = 1; s <= 2; ++s)
        EXPECT_NEAR (rig.xover.getSection (s).getCutoff(), 4427.0f + (9000.0f - 4427.0f) / 35.0f, 0.01f) << "section " << s;
    for (int k = 0; k < 40; ++k)
        rig.run (silence);

    rig.lowMid = 600.0f;
    rig.run (silence);
    EXPECT_NEAR (rig.xover.getSection (0).getCutoff(), 255.0f + (600.0f - 255.0f) / 35.0f, 0.01f);
    EXPECT_EQ (rig.xover.getSection (1).getCutoff(), 9000.0f);
}

// The stereo pass runs both channels and all three sections on vector lanes (in an SSE and, on
// processors that have it, an AVX build); each lane must do the scalar recursion's operations in
// its order, so both builds give, to the bit, what the one-channel path gives for each channel
// alone. Noise, cutoffs gliding and blocks of several sizes, with the block-end flushes.
TEST (ThreeBandCrossover, StereoPassesMatchTheScalarPathToTheBit)
{
    const auto spec = makeSpec (48000.0, 512);
    ThreeBandCrossover plain, avx, monoLeft, monoRight;
    for (auto* x : { &plain, &avx, &monoLeft, &monoRight })
        x->prepare (spec);
    plain.setUsesAvx (false);
    avx.setUsesAvx (true); // stays the SSE build on a processor without AVX

    juce::Random random (7);
    juce::AudioBuffer<float> stereo (2, 512), left (1, 512), right (1, 512);
    juce::AudioBuffer<float> plainOut[3], avxOut[3], leftOut[3], rightOut[3];
    for (int k = 0; k < 3; ++k)
    {
        for (auto* b : { &plainOut[k], &avxOut[k] })
            b->setSize (2, 512);
        for (auto* b : { &leftOut[k], &rightOut[k] })
            b->setSize (1, 512);
    }
    const auto run = [] (ThreeBandCrossover& x, juce::AudioBuffer<float>& in, juce::AudioBuffer<float>* out,
                         float f1, float f2, int n) {
        juce::dsp::AudioBlock<float> input (in), low (out[0]), mid (out[1]), high (out[2]);
        x.process (input, low, mid, high, f1, f2, n);
    };

    const int sizes[] = { 512, 17, 1, 64, 300 };
    for (int b = 0; b < 40; ++b)
    {
        const int n = sizes[b % 5];
        for (int i = 0; i < n; ++i)
        {
            stereo.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
            stereo.setSample (1, i, random.nextFloat() - 0.5f);
            left.setSample (0, i, stereo.getSample (0, i));
            right.setSample (0, i, stereo.getSample (1, i));
        }
        const float f1 = b < 10 ? 255.0f : 900.0f, f2 = b < 20 ? 4427.0f : 2500.0f;
        run (plain, stereo, plainOut, f1, f2, n);
        run (avx, stereo, avxOut, f1, f2, n);
        run (monoLeft, left, leftOut, f1, f2, n);
        run (monoRight, right, rightOut, f1, f2, n);

        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (plainOut[k].getSample (0, i), leftOut[k].getSample (0, i)) << "band " << k << ", block " << b;
                ASSERT_EQ (plainOut[k].getSample (1, i), rightOut[k].getSample (0, i)) << "band " << k << ", block " << b;
                ASSERT_EQ (avxOut[k].getSample (0, i), leftOut[k].getSample (0, i)) << "band " << k << ", block " << b;
                ASSERT_EQ (avxOut[k].getSample (1, i), rightOut[k].getSample (0, i)) << "band " << k << ", block " << b;
            }
    }
    EXPECT_FALSE (plain.usesAvx());
}

// The stereo builds flush their states at the block end on all lanes at once; near the flush
// threshold (1e-8), below it, in denormal range and past the largest float they must keep and
// clear exactly the states the one-channel path keeps and clears, block after block.
TEST (ThreeBandCrossover, StereoFlushKeepsAndClearsWhatTheScalarPathDoes)
{
    const auto spec = makeSpec (48000.0, 8);
    ThreeBandCrossover plain, avx, monoLeft, monoRight;
    for (auto* x : { &plain, &avx, &monoLeft, &monoRight })
        x->prepare (spec);
    plain.setUsesAvx (false);
    avx.setUsesAvx (true);

    juce::AudioBuffer<float> stereo (2, 8), left (1, 8), right (1, 8);
    juce::AudioBuffer<float> plainOut[3], avxOut[3], leftOut[3], rightOut[3];
    for (int k = 0; k < 3; ++k)
    {
        plainOut[k].setSize (2, 8);
        avxOut[k].setSize (2, 8);
        leftOut[k].setSize (1, 8);
        rightOut[k].setSize (1, 8);
    }
    const auto run = [] (ThreeBandCrossover& x, juce::AudioBuffer<float>& in, juce::AudioBuffer<float>* out, int n) {
        juce::dsp::AudioBlock<float> input (in), low (out[0]), mid (out[1]), high (out[2]);
        x.process (input, low, mid, high, 255.0f, 13000.0f, n);
    };
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

    juce::Random random (11);
    const float largest = std::numeric_limits<float>::max();
    for (int b = 0; b < 400; ++b)
    {
        const int n = 1 + b % 3;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                // Mostly magnitudes from 1e-10 to 1e-6 of either sign; now and then a denormal,
                // and a few blocks that overflow the states to infinity and NaN.
                const float sign = random.nextBool() ? 1.0f : -1.0f;
                float x = sign * std::pow (10.0f, -10.0f + 4.0f * random.nextFloat());
                if (b % 37 == 5)
                    x = sign * largest;
                else if (b % 11 == 3)
                    x = sign * 1.0e-39f;
                stereo.setSample (ch, i, x);
            }
        left.copyFrom (0, 0, stereo, 0, 0, n);
        right.copyFrom (0, 0, stereo, 1, 0, n);
        run (plain, stereo, plainOut, n);
        run (avx, stereo, avxOut, n);
        run (monoLeft, left, leftOut, n);
        run (monoRight, right, rightOut, n);

        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < n; ++i)
                for (auto* out : { plainOut, avxOut })
                {
                    ASSERT_TRUE (sameBits (out[k].getSample (0, i), leftOut[k].getSample (0, i))) << "band " << k << ", block " << b;
                    ASSERT_TRUE (sameBits (out[k].getSample (1, i), rightOut[k].getSample (0, i))) << "band " << k << ", block " << b;
                }
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < 3; ++k)
                for (auto* x : { &plain, &avx })
                {
                    ASSERT_TRUE (sameBits (x->getSection (s).getState (0, k), monoLeft.getSection (s).getState (0, k)))
                        << "section " << s << ", state " << k << ", block " << b;
                    ASSERT_TRUE (sameBits (x->getSection (s).getState (1, k), monoRight.getSection (s).getState (0, k)))
                        << "section " << s << ", state " << k << ", block " << b;
                }
    }
}

// The stereo entry on raw pointers must be process() on two-channel blocks, to the bit: outputs
// (and nothing written past the block), states, cutoffs and glides, in both builds, through
// cutoff changes at rest and mid-glide, a NaN cutoff, a re-prepare at a new rate, and input that
// drives the block-end flush (tiny, below the threshold, overflowing).
TEST (ThreeBandCrossover, StereoEntryOnPointersMatchesProcessToTheBit)
{
    constexpr int maxBlock = 512;
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

    for (bool avx : { false, true })
    {
        ThreeBandCrossover blocks, pointers;
        for (auto* x : { &blocks, &pointers })
        {
            x->prepare (makeSpec (48000.0, maxBlock));
            x->setUsesAvx (avx);
        }

        juce::Random random (23);
        juce::AudioBuffer<float> in (2, maxBlock), blockOut[3], pointerOut[3];
        float* bandChannels[3][2];
        for (int k = 0; k < 3; ++k)
        {
            blockOut[k].setSize (2, maxBlock);
            pointerOut[k].setSize (2, maxBlock);
            for (int ch = 0; ch < 2; ++ch)
                bandChannels[k][ch] = pointerOut[k].getWritePointer (ch);
        }

        const int sizes[] = { 32, 1, 17, 512, 64, 300, 2 };
        for (int b = 0; b < 220; ++b)
        {
            const int n = sizes[b % 7];
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    float x = random.nextFloat() * 2.0f - 1.0f;
                    if (b >= 150) // near and below the flush threshold, now and then past the largest float
                        x = (b % 13 == 4) ? std::numeric_limits<float>::max() : x * std::pow (10.0f, -12.0f + 5.0f * random.nextFloat());
                    in.setSample (ch, i, x);
                }
            // A marker behind the block: neither path may write past its n samples.
            for (auto* outs : { blockOut, pointerOut })
                for (int k = 0; k < 3; ++k)
                    for (int ch = 0; ch < 2; ++ch)
                        juce::FloatVectorOperations::fill (outs[k].getWritePointer (ch), 7.0f, maxBlock);

            // The glides from prepare settle (38 blocks at 48 kHz), then one cutoff moves at rest,
            // the other moves during its glide and again mid-glide; after a re-prepare both move
            // at once, and one block has a NaN cutoff.
            float f1 = 255.0f, f2 = 4427.0f;
            if (b >= 50)
                f2 = 9000.0f;
            if (b >= 60)
                f1 = 600.0f;
            if (b >= 65)
                f1 = 180.0f;
            if (b >= 130)
            {
                f1 = 1300.0f;
                f2 = 2500.0f;
            }
            if (b == 175)
                f2 = std::numeric_limits<float>::quiet_NaN();
            if (b == 110)
                for (auto* x : { &blocks, &pointers })
                {
                    x->prepare (makeSpec (44100.0, maxBlock));
                    x->setUsesAvx (avx);
                }

            juce::dsp::AudioBlock<float> input (in), low (blockOut[0]), mid (blockOut[1]), high (blockOut[2]);
            blocks.process (input, low, mid, high, f1, f2, n);
            pointers.processStereo (in.getReadPointer (0), in.getReadPointer (1), bandChannels, n, f1, f2);

            for (int k = 0; k < 3; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (blockOut[k].getReadPointer (ch), pointerOut[k].getReadPointer (ch),
                                            sizeof (float) * maxBlock),
                               0)
                        << "AVX " << avx << ", band " << k << ", channel " << ch << ", block " << b;
            for (int s = 0; s < 3; ++s)
            {
                const auto& expected = blocks.getSection (s);
                const auto& actual = pointers.getSection (s);
                ASSERT_TRUE (sameBits (expected.getCutoff(), actual.getCutoff())) << "section " << s << ", block " << b;
                ASSERT_TRUE (sameBits (expected.getAllpassCoefficient(), actual.getAllpassCoefficient())) << "section " << s << ", block " << b;
                ASSERT_TRUE (sameBits (expected.getOnePoleGain(), actual.getOnePoleGain())) << "section " << s << ", block " << b;
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_TRUE (sameBits (expected.getState (ch, k), actual.getState (ch, k)))
                            << "AVX " << avx << ", section " << s << ", channel " << ch << ", state " << k << ", block " << b;
            }
        }
        EXPECT_EQ (pointers.usesAvx(), avx && mbfx::dsp::lanes::cpuHasAvx);
    }
}

TEST (ThreeBandCrossover, DcGoesToTheLowBandOnly)
{
    Rig rig (48000.0, 255.0f, 4427.0f);
    auto dc = constant (256, 0.5f, -0.25f);
    for (int i = 0; i < 100; ++i)
        rig.run (dc);
    EXPECT_NEAR (rig.out[0].getSample (0, 255), 0.5f, 1.0e-4f);
    EXPECT_NEAR (rig.out[0].getSample (1, 255), -0.25f, 1.0e-4f);
    EXPECT_NEAR (rig.out[1].getSample (0, 255), 0.0f, 1.0e-4f);
    EXPECT_NEAR (rig.out[2].getSample (0, 255), 0.0f, 1.0e-4f);
}

TEST (ThreeBandCrossover, MonoInputWritesChannelZeroOnly)
{
    Rig rig (44100.0, 255.0f, 4427.0f);
    for (auto& b : rig.out)
        for (int i = 0; i < 256; ++i)
            b.setSample (1, i, 9.0f);

    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> input (mono), low (rig.out[0]), mid (rig.out[1]), high (rig.out[2]);
    rig.xover.process (input, low, mid, high, 255.0f, 4427.0f, 256);

    for (auto& b : rig.out)
        EXPECT_EQ (b.getSample (1, 100), 9.0f);
    EXPECT_NE (rig.out[0].getSample (0, 1), 0.0f);
}

TEST (ThreeBandCrossover, StatesFlushToZeroWhenTinyOrNotFinite)
{
    Rig rig (44100.0, 255.0f, 4427.0f);
    juce::AudioBuffer<float> in (2, 256);

    // A lone NaN must not poison the filters for good.
    in.clear();
    in.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    rig.run (in);
    in.clear();
    rig.run (in);
    for (auto& b : rig.out)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (b.getSample (ch, i), 0.0f);

    // A decaying impulse ends with every state exactly 0, not in denormal range.
    in.setSample (0, 0, 1.0e-6f);
    rig.run (in);
    in.clear();
    for (int i = 0; i < 50; ++i)
        rig.run (in);
    for (int s = 0; s < 3; ++s)
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ (rig.xover.getSection (s).getState (ch, k), 0.0f);
}
