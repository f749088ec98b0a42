#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "fxnodes/nonlinear/FilterPairLanes.h"

using namespace mbfx::nodes::nonlinear;
using mbfx::dsp::FilterPair;

// The four-lane form against FilterPair::process: outputs and states to the bit over runs of
// blocks of every length from 0 up (the rounds of four and the samples left over fall at every
// position), at open, middle and extreme cutoffs, through loud, tiny, infinite and NaN samples
// (which the state flush clears), and for mono blocks, which go to the plain form.
TEST (FxNodeFilterPairLanes, MatchesTheFilterPairToTheBit)
{
    const auto same = [] (float a, float b) { return std::isnan (a) ? std::isnan (b) : std::memcmp (&a, &b, sizeof (float)) == 0; };
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    const auto ranges = FilterPair::Ranges::heldToNyquist (spec.sampleRate, 20.0f, 5000.0f, 60.0f, 18000.0f);

    const struct { float highpass, lowpass; } positions[] = { { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 1.0f, 0.0f }, { 0.2f, 0.9f } };

    for (const auto& p : positions)
        for (const int channels : { 2, 1 })
        {
            FilterPair plain, lanes;
            for (auto* f : { &plain, &lanes })
            {
                f->prepare (spec, ranges);
                f->setPositionsNow (p.highpass, p.lowpass);
            }

            juce::Random random (3);
            for (int n = 0; n <= 40; ++n)
            {
                juce::AudioBuffer<float> a (channels, juce::jmax (n, 1));
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        a.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                if (n == 13)
                    a.setSample (0, 5, 1.0e30f);
                if (n == 21)
                    a.setSample (channels - 1, 20, std::numeric_limits<float>::quiet_NaN());
                if (n == 30)
                    a.setSample (0, 0, -std::numeric_limits<float>::infinity());
                if (n == 35)
                    a.applyGain (1.0e-20f);
                auto b = a;

                plain.process (juce::dsp::AudioBlock<float> (a), n);
                processFilterPairLanes (lanes, juce::dsp::AudioBlock<float> (b), n);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (same (b.getSample (ch, i), a.getSample (ch, i)))
                            << "positions " << p.highpass << " " << p.lowpass << " channels " << channels << " block " << n
                            << " sample " << i << ": " << b.getSample (ch, i) << " against " << a.getSample (ch, i);

                for (int ch = 0; ch < 2; ++ch)
                {
                    ASSERT_TRUE (same (lanes.highpass.state[ch], plain.highpass.state[ch])) << "block " << n;
                    ASSERT_TRUE (same (lanes.lowpass.state[ch], plain.lowpass.state[ch])) << "block " << n;
                }
            }
        }
}
