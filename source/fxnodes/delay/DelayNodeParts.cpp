/*
 * Delay-time work shared by the delay nodes. Knob and lane values become per-sample times in
 * seconds, and TimeGlide smooths those times toward each block's last value through a slew
 * follower. RingReader converts a time into the whole and fractional sample offsets used to read
 * the DelayRings stereo buffer. LoopFilter takes a filter pair's state into hpState and lpState
 * for a per-sample loop; finish must follow, writing that state back and clearing any non-finite
 * value.
 */
#include "fxnodes/delay/DelayNodeParts.h"

#include <cmath>

#include "dsp/Mappings.h"
#include "dsp/TempoSync.h"

namespace mbfx::nodes::delay
{
float timeFromKnob (float knob, bool synced, float bpm) noexcept
{
    // Synced times are clamped to the node's time range after the tempo conversion; free times
    // come from the log mapping over the same range.
    if (synced)
        return juce::jlimit (kMinTimeSeconds, kMaxTimeSeconds, dsp::tempoSyncSeconds (knob, bpm));

    return dsp::mapLogRange (knob, kMinTimeSeconds, kMaxTimeSeconds);
}

float offsetRatio (float k) noexcept
{
    // Both branches give 1.0 at k = 0.5, and the curve spans 0.7 at k = 0 to about 1.3 at k = 1.
    // For k = 0.75, u = 0.5 gives 1.0375; for k = 0.25 the result is 0.7 + 0.3 x 0.794 = 0.938.
    if (k > 0.5f)
    {
        const float u = 2.0f * k - 1.0f;
        return 1.0f + 0.29999995f * u * u * u;
    }

    return 0.7f + 0.3f * std::pow (2.0f * k, 0.3333f);
}

float signedSquareSign (const juce::dsp::AudioBlock<float>& lanes, int laneIndex, int numSamples) noexcept
{
    // A single sign for the whole block: -1 only when the lane's maximum is below zero, otherwise
    // +1.
    return EffectNode::laneMaximum (lanes, laneIndex, numSamples) < 0.0f ? -1.0f : 1.0f;
}

void addFirstLaneToTimes (const juce::dsp::AudioBlock<float>& lanes, int numSamples, float leftTime,
                          float* t0, float* t1, float maxTime) noexcept
{
    const float sign = signedSquareSign (lanes, 0, numSamples);
    const float* m = laneData (lanes, 0);

    for (int j = 0; j < numSamples; ++j)
    {
        // The squared lane value, in seconds, carries the block's sign: m = 0.1 adds 0.01 s. t0 is
        // rebuilt from leftTime, while t1 adds to the values it already holds, so the caller must
        // fill t1 first.
        const float sq = sign * m[j] * m[j];
        t0[j] = juce::jlimit (kMinTimeSeconds, maxTime, leftTime + sq);
        t1[j] = juce::jlimit (kMinTimeSeconds, maxTime, sq + t1[j]);
    }
}

//==============================================================================
LoopFilter::LoopFilter (dsp::FilterPair& pair) noexcept
    : highpass (pair.highpass), lowpass (pair.lowpass),
      hpG (highpass.G), lpG (lowpass.G),
      hpState { highpass.state[0], highpass.state[1] },
      lpState { lowpass.state[0], lowpass.state[1] }
{
}

void LoopFilter::finish() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        highpass.state[c] = hpState[c];
        lowpass.state[c] = lpState[c];
        // Non-finite values are cleared after the write-back, so a blown-up loop restarts from
        // zero rather than staying non-finite.
        clearIfNotFinite (highpass.state[c]);
        clearIfNotFinite (lowpass.state[c]);
    }
}

//==============================================================================
void TimeGlide::prepare (const juce::dsp::ProcessSpec& spec)
{
    // One channel per delay side, sized for the largest block.
    times.setSize (2, (int) spec.maximumBlockSize);
    times.clear();

    const auto fs = (float) spec.sampleRate;
    // The follower is cleared, then given the same rise and fall coefficients, so lengthening and
    // shortening glide alike.
    follower = {};
    follower.sampleRate = fs;
    follower.riseCoefficient = dsp::SlewFollower::coefficientFor (kGlideSeconds, fs);
    follower.fallCoefficient = dsp::SlewFollower::coefficientFor (kGlideSeconds, fs);

    reference[0] = reference[1] = 0.0f;
}

void TimeGlide::startAt (float time0, float time1) noexcept
{
    // A non-finite start time is stored as 0.
    reference[0] = std::isfinite (time0) ? time0 : 0.0f;
    reference[1] = std::isfinite (time1) ? time1 : 0.0f;
    follower.resetStates();
}

bool TimeGlide::isAtRest (int numSamples) const noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float* data = times.getReadPointer (c);
        // numSamples must be at least 1; glide checks this before calling.
        const float target = data[numSamples - 1];
        // At rest only when the block's last time is finite, non-zero and equal to the reference,
        // and the follower state on that side is zero.
        if (! (std::isfinite (target) && target != 0.0f && target == reference[c] && follower.state[c] == 0.0f))
            return false;

        // Counted without an early exit, so that the loop runs four lanes at a time.
        int differing = 0;
        for (int i = 0; i < numSamples; ++i)
            differing += data[i] != target ? 1 : 0;
        if (differing != 0)
            return false;
    }
    return true;
}

void TimeGlide::glide (int numSamples) noexcept
{
    // standing is true only after the at-rest path below.
    standing = false;
    if (numSamples <= 0)
        return;

    // At rest the follower's recursions would give every time back as it is (its input is
    // zero throughout and its state stays zero): only the flush of its zero state is left.
    if (isAtRest (numSamples))
    {
        follower.state[0] = follower.state[1] = 0.0f;
        standing = true;
        return;
    }

    for (int c = 0; c < 2; ++c)
    {
        float* data = times.getWritePointer (c);
        const float last = data[numSamples - 1];
        const float target = std::isfinite (last) ? last : 0.0f;

        // Measure the follower from where this block heads, keeping the time it stands at.
        if (target != reference[c])
        {
            // The follower state absorbs the jump. With a reference of 0.5 and a new target of
            // 0.3, the state becomes +0.2. The follower then decays it to 0, and adding the
            // reference back gives a glide from 0.5 to 0.3.
            follower.state[c] += reference[c] - target;
            reference[c] = target;
        }

        // The follower sees each time relative to the block's target, so the last sample of its
        // input is zero.
        juce::FloatVectorOperations::add (data, -target, numSamples);
    }

    follower.process (juce::dsp::AudioBlock<float> (times), numSamples);

    // The offset is added back, so times again holds absolute seconds.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::add (times.getWritePointer (c), reference[c], numSamples);
}

//==============================================================================
void RingReader::setTime (float time, float sampleRate, int ringLength) noexcept
{
    // !(y > 0) also catches NaN, which becomes 0. The top clamp keeps the read one sample inside
    // the ring.
    float y = time * sampleRate;
    const auto longest = (float) (ringLength - 1);

    if (! (y > 0.0f))
        y = 0.0f;
    else if (y > longest)
        y = longest;

    const float below = std::floor (y);
    // The whole offset is at least 1: a time of 0.3 samples gives whole 1 and fraction 0.3.
    whole = juce::jmax (1, (int) below);
    fraction = juce::jmin (y - below, 1.0f);
    lastTime = time;
}

//==============================================================================
void DelayRings::prepare (int newRingLength, float newSampleRate)
{
    // Every prepare clears the buffer and rewinds both write positions.
    ringLength = newRingLength;
    sampleRate = newSampleRate;
    line.setSize (2, ringLength);
    line.clear();
    writePos[0] = writePos[1] = 0;
    // Both readers start with a lastTime of -1.
    reader[0].lastTime = reader[1].lastTime = -1.0f;
}
} // namespace mbfx::nodes::delay
