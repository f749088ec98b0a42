/*
 * Checks that preparing the modulation source buffer gives ten channels of the requested length,
 * zeroes them again on every re-prepare, and hands out one-channel views of a chosen length.
 */
#include <gtest/gtest.h>
#include "engine/modulation/ModSourceBuffer.h"

using namespace mbfx::engine::mod;

TEST (ModSourceBuffer, PrepareGivesTenZeroedChannelsOfTheBlockSize)
{
    ModSourceBuffer buffer;
    buffer.prepare (128);
    EXPECT_EQ (buffer.buffer.getNumChannels(), 10);
    EXPECT_EQ (buffer.block.getNumSamples(), 128u);
    buffer.buffer.setSample (ModSourceBuffer::env1Channel, 5, 0.5f);
    // Re-preparing with a smaller size must also wipe the 0.5 written at sample 5 of env1Channel,
    // so every channel is checked for silence.
    buffer.prepare (64);
    EXPECT_EQ (buffer.block.getNumSamples(), 64u);
    for (int ch = 0; ch < 10; ++ch)
        EXPECT_EQ (buffer.buffer.getMagnitude (ch, 0, 64), 0.0f);

    auto view = buffer.channelView (ModSourceBuffer::lfo1Channel, 32);
    EXPECT_EQ (view.getNumChannels(), 1u);
    EXPECT_EQ (view.getNumSamples(), 32u);
    EXPECT_EQ (view.getChannelPointer (0), buffer.buffer.getWritePointer (0));
}
