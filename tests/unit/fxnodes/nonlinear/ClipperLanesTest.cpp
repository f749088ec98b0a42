#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "fxnodes/nonlinear/Clipper.h"

using namespace mbfx::nodes::nonlinear;

// The curve runs eight samples at a time (with AVX) or four, and the last few of a block one by
// one; every form must give the same bits for every value, whichever position the value takes in
// the block.
TEST (FxNodeClipperLanes, FourAtATimeMatchesOneByOne)
{
    std::vector<float> values { 0.0f, -0.0f, 1.0e-7f, -1.0e-7f, 0.01f, -0.02f, 0.1f, 0.125f, -0.3f, 0.3333f,
                                0.5f, -0.7f, 1.0f, -1.0f, 3.0f, -40.0f, 1.0e6f,
                                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (int i = 0; i < 203; ++i)
        values.push_back ((float) (i - 101) * 0.0071f);

    for (const bool wideLanes : { true, false })
    {
        for (const float gain : { 1.0f, 0.03f, 0.999f, 7.0f })
        {
            // Every value once through the one-by-one form: a block of a single sample.
            std::vector<float> single;
            for (const float v : values)
            {
                juce::AudioBuffer<float> one (1, 1);
                one.setSample (0, 0, v);
                clipperCurve (juce::dsp::AudioBlock<float> (one), gain, 1);
                single.push_back (one.getSample (0, 0));
            }

            // And in a stereo block, shifted by an offset so each value meets each lane position.
            for (int offset = 0; offset < 8; ++offset)
            {
                const int n = (int) values.size() + offset;
                juce::AudioBuffer<float> block (2, n);
                block.clear();
                for (size_t k = 0; k < values.size(); ++k)
                {
                    block.setSample (0, offset + (int) k, values[k]);
                    block.setSample (1, n - 1 - (int) k, values[k]);
                }
                clipperCurve (juce::dsp::AudioBlock<float> (block), gain, n, wideLanes);

                for (size_t k = 0; k < values.size(); ++k)
                {
                    const float left = block.getSample (0, offset + (int) k), right = block.getSample (1, n - 1 - (int) k);
                    const bool nan = std::isnan (single[k]);
                    EXPECT_TRUE (nan ? std::isnan (left) : std::memcmp (&left, &single[k], sizeof (float)) == 0)
                        << "value " << values[k] << " gain " << gain << " offset " << offset << " wide " << wideLanes << ": " << left << " against " << single[k];
                    EXPECT_TRUE (nan ? std::isnan (right) : std::memcmp (&right, &single[k], sizeof (float)) == 0)
                        << "value " << values[k] << " gain " << gain << " offset " << offset << " (right)";
                }
            }
        }
    }
}
