/*
 * Checks that ThreeBandCrossover::process gives bit-identical band outputs and section states to
 * three CrossoverSections chained by hand. SectionChain is the reference. compareWithSectionChain
 * feeds both the same seeded noise in blocks of uneven lengths while both cutoffs jump. After each
 * block it compares the three bands with memcmp, and at the end it compares every section state.
 * It runs with two channels and with one.
 */
#include "EngineTestSupport.h"
#include "engine/ThreeBandCrossover.h"

#include <cstring>

using namespace mbfx::engine;
using namespace engine_test;

namespace
{
    // The split as three sections chained by hand: A on the input, B on A's high output, C on A's
    // low output; low = C low + C high. The crossover's one-pass form must give this to the bit.
    struct SectionChain
    {
        CrossoverSection a, b, c;
        // These scratch buffers are sized once from the spec, so run needs n no greater than
        // maximumBlockSize and no more channels than spec.numChannels.
        juce::AudioBuffer<float> lowA, highA, lowC, highC;

        explicit SectionChain (const juce::dsp::ProcessSpec& spec)
        {
            for (auto* s : { &a, &b, &c })
                s->prepare (spec);
            for (auto* buffer : { &lowA, &highA, &lowC, &highC })
                buffer->setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
        }

        void run (juce::dsp::AudioBlock<float> input, juce::dsp::AudioBlock<float> low, juce::dsp::AudioBlock<float> mid,
                  juce::dsp::AudioBlock<float> high, float lowMidHz, float midHighHz, int n)
        {
            const auto channels = input.getNumChannels();
            // Each scratch buffer is narrowed to the input's channel count and its first n
            // samples, so mono runs and short blocks use matching views.
            auto view = [&] (juce::AudioBuffer<float>& buffer) { return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, channels).getSubBlock (0, (size_t) n); };
            auto la = view (lowA), ha = view (highA), lc = view (lowC), hc = view (highC);
            // a must run first because b and c both read its outputs. c is given midHighHz, the
            // same cutoff as b.
            a.process (input, la, ha, lowMidHz, n);
            b.process (ha, mid, high, midHighHz, n);
            c.process (la, lc, hc, midHighHz, n);
            // Low is built per sample as c's low plus c's high. The result is written into the
            // caller's low view, which holds only n samples.
            for (size_t ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    low.getChannelPointer (ch)[i] = lc.getChannelPointer (ch)[i] + hc.getChannelPointer (ch)[i];
        }
    };

    // memcmp compares bits, so NaN against NaN or +0 against -0 is treated as a mismatch where ==
    // would not be. Only the first n samples of each channel are compared.
    void expectSameBits (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, int n, const char* band)
    {
        for (int ch = 0; ch < expected.getNumChannels(); ++ch)
            ASSERT_EQ (std::memcmp (expected.getReadPointer (ch), actual.getReadPointer (ch), sizeof (float) * (size_t) n), 0)
                << band << " band, channel " << ch;
    }

    void compareWithSectionChain (int channels)
    {
        constexpr double rate = 48000.0;
        // 160 is the longest entry in lengths, so every block fits the prepared maximum.
        constexpr int maxBlock = 160;
        const auto stereoSpec = makeSpec (rate, maxBlock, channels);

        ThreeBandCrossover xover;
        xover.prepare (stereoSpec);
        SectionChain chain (stereoSpec);

        // The fixed seed makes every run feed the same noise, so a failing block repeats.
        juce::Random random (7);
        juce::AudioBuffer<float> in (channels, maxBlock);
        juce::AudioBuffer<float> out[3], ref[3];
        for (int k = 0; k < 3; ++k)
        {
            out[k].setSize (channels, maxBlock);
            ref[k].setSize (channels, maxBlock);
        }

        // Odd block lengths, and both cutoffs jumping so that their glides run across blocks.
        const int lengths[] = { 1, 17, 160, 64, 3, 128, 99 };
        // The 60 blocks cycle through the seven lengths, so each length is used eight or nine
        // times, at different cutoff settings.
        for (int b = 0; b < 60; ++b)
        {
            const int n = lengths[b % 7];
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    in.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

            // lowMid is 255 for blocks 0-19, 1300 for 20-39 and 60 for 40-59. midHigh is 4427
            // until block 30 and 13000 after. The jumps at blocks 20, 30 and 40 therefore never
            // coincide.
            const float lowMid = b < 20 ? 255.0f : (b < 40 ? 1300.0f : 60.0f);
            const float midHigh = b < 30 ? 4427.0f : 13000.0f;

            juce::dsp::AudioBlock<float> input (in);
            auto sub = input.getSubBlock (0, (size_t) n);
            juce::dsp::AudioBlock<float> o0 (out[0]), o1 (out[1]), o2 (out[2]);
            auto l = o0.getSubBlock (0, (size_t) n), m = o1.getSubBlock (0, (size_t) n), h = o2.getSubBlock (0, (size_t) n);
            xover.process (sub, l, m, h, lowMid, midHigh, n);
            chain.run (sub, juce::dsp::AudioBlock<float> (ref[0]).getSubBlock (0, (size_t) n),
                       juce::dsp::AudioBlock<float> (ref[1]).getSubBlock (0, (size_t) n),
                       juce::dsp::AudioBlock<float> (ref[2]).getSubBlock (0, (size_t) n), lowMid, midHigh, n);

            // SCOPED_TRACE adds the block number to any failure reported by the three
            // expectSameBits calls below.
            SCOPED_TRACE ("block " + std::to_string (b));
            expectSameBits (ref[0], out[0], n, "low");
            expectSameBits (ref[1], out[1], n, "mid");
            expectSameBits (ref[2], out[2], n, "high");
        }

        // After all blocks, each section's three states per channel must equal the chained
        // section's exactly. Sections 0, 1 and 2 are compared with a, b and c.
        for (int s = 0; s < 3; ++s)
            for (int ch = 0; ch < channels; ++ch)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ (xover.getSection (s).getState (ch, k), (s == 0 ? chain.a : s == 1 ? chain.b
                                                                                                 : chain.c)
                                                                          .getState (ch, k));
    }
}

// Running the same comparison with two channels and with one checks both channel counts against
// one reference.
TEST (ThreeBandCrossoverPass, StereoGivesTheSectionChainToTheBit)
{
    compareWithSectionChain (2);
}

TEST (ThreeBandCrossoverPass, MonoGivesTheSectionChainToTheBit)
{
    compareWithSectionChain (1);
}
