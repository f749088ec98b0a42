/*
 * Checks that the fast rounding, floor and unit-wrap helpers give exactly the bits of std::round,
 * std::floor and std::fmod (x, 1). It also checks that CachedMapping maps again only when its
 * input changes. The inputs go where such shortcuts tend to differ: halves and their one-ulp
 * neighbours, signed zeros, the 2^22 and 2^23 edges, huge values and non-finite ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/CachedMapping.h"
#include "dsp/FastRounding.h"
#include "dsp/UnitWrap.h"

using namespace mbfx::dsp;

namespace
{
    // Bit patterns are compared so that -0 and +0 count as different. Any NaN matches any other
    // NaN, since payloads are not compared.
    bool sameBits (float a, float b)
    {
        if (std::isnan (a) && std::isnan (b))
            return true;
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // Halves, their neighbours one ulp either side, signed zeros, the 2^22 and 2^23 edges, the
    // non-finite values and a spread of ordinary values.
    std::vector<float> roundingCases()
    {
        std::vector<float> cases { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 0.49999997f, -0.49999997f,
                                   4194303.5f, -4194303.5f, 4194304.0f, 4194304.5f, -4194304.5f,
                                   8388607.5f, 8388608.0f, 1.0e20f, -1.0e20f,
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN() };
        // For each k from -1000 to 1000 this adds k + 0.5, the floats just above and below it, and
        // a non-half multiple of 0.37.
        for (int k = -1000; k <= 1000; ++k)
        {
            const float half = (float) k + 0.5f;
            cases.push_back (half);
            cases.push_back (std::nextafter (half, 1.0e9f));
            cases.push_back (std::nextafter (half, -1.0e9f));
            cases.push_back ((float) k * 0.37f);
        }
        return cases;
    }
}

TEST (RoundHalfAway, GivesStdRoundToTheBit)
{
    for (const float x : roundingCases())
        EXPECT_TRUE (sameBits (roundHalfAway (x), std::round (x))) << x << ": " << roundHalfAway (x) << " against " << std::round (x);
}

TEST (FloorFast, GivesStdFloorToTheBit)
{
    for (const float x : roundingCases())
        EXPECT_TRUE (sameBits (floorFast (x), std::floor (x))) << x << ": " << floorFast (x) << " against " << std::floor (x);
}

TEST (WrapUnit, GivesFmodByOneToTheBit)
{
    // fmod keeps the sign of x, so wrapUnit (-2.5f) must give -0.5, not 0.5. Values just below 1
    // and 2 must stay just below 1.
    std::vector<float> cases { 0.0f, -0.0f, 1.0f, 2.0f, -1.0f, 3.0f, std::nextafter (1.0f, 0.0f), std::nextafter (2.0f, 0.0f),
                               std::nextafter (1.0f, 2.0f), 1.0e-20f, 1.0e9f, -2.5f,
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    // Steps of 0.001237 cover about -3.71 to 3.71.
    for (int i = -3000; i <= 3000; ++i)
        cases.push_back ((float) i * 0.001237f);

    for (const float x : cases)
        EXPECT_TRUE (sameBits (wrapUnit (x), std::fmod (x, 1.0f))) << x << ": " << wrapUnit (x) << " against " << std::fmod (x, 1.0f);
}

TEST (CachedMapping, MapsAgainOnlyWhenTheValueChanges)
{
    CachedMapping cache;
    int calls = 0;
    // Counts calls to show when the cache maps afresh.
    const auto twice = [&calls] (float v) { ++calls; return 2.0f * v; };

    EXPECT_EQ (cache (0.25f, twice), 0.5f);
    EXPECT_EQ (cache (0.25f, twice), 0.5f);
    EXPECT_EQ (calls, 1);

    // Going back to 0.25 maps again, bringing calls to 3, so the cache holds only the last value.
    EXPECT_EQ (cache (0.75f, twice), 1.5f);
    EXPECT_EQ (cache (0.25f, twice), 0.5f);
    EXPECT_EQ (calls, 3);

    // A value that is not a number is mapped every time, as an uncached call would be.
    EXPECT_TRUE (std::isnan (cache (std::numeric_limits<float>::quiet_NaN(), twice)));
    EXPECT_TRUE (std::isnan (cache (std::numeric_limits<float>::quiet_NaN(), twice)));
    EXPECT_EQ (calls, 5);

    // After clear the cached 1.0 is forgotten, so asking for it again is a fresh call and calls
    // reach 7.
    cache (1.0f, twice);
    cache.clear();
    EXPECT_EQ (cache (1.0f, twice), 2.0f);
    EXPECT_EQ (calls, 7);
}
