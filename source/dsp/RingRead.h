#pragma once

namespace mbfx::dsp
{

// Reads of a ring buffer of ringLength places. With writePos the place the next write goes to,
// the sample written d steps ago sits d places behind it.

// The place `distance` places behind `position` (distance 0..ringLength), wrapped once.
inline int ringIndexBehind (int position, int distance, int ringLength) noexcept
{
    const int index = position - distance;
    return index < 0 ? index + ringLength : index;
}

// The sample `whole` places behind writePos, moved `fraction` of the way towards the one a
// place further back (linear interpolation). whole + 1 must not exceed ringLength.
inline float readRingBehind (const float* ring, int ringLength, int writePos, int whole, float fraction) noexcept
{
    const int newer = ringIndexBehind (writePos, whole, ringLength);
    const int older = ringIndexBehind (newer, 1, ringLength);
    const float a = ring[newer];
    return a + (ring[older] - a) * fraction;
}

} // namespace mbfx::dsp
