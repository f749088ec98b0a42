#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/FilterPair.h"
#include "dsp/Ramps.h"
#include "dsp/RingRead.h"
#include "dsp/SlewFollower.h"

#include "dsp/lanes/Lanes.h"

// Pieces shared by the delay nodes (simple, ping-pong, reverse, multi-tap, Haas): time mapping,
// the write-level duck, the tone filter inside a loop, the time glide and the fractional reads
// of a delay ring. All of it runs on the audio thread without allocating.
namespace mbfx::nodes::delay
{
// Shortest and longest delay time of the free and synced time controls, in seconds.
constexpr float kMinTimeSeconds = 0.03f;
constexpr float kMaxTimeSeconds = 1.0f;

// Glide time constant of every delay time (rise and fall), in seconds.
constexpr float kGlideSeconds = 0.35f;

// Level written into the line right after a time change.
constexpr float kDuckLevel = 0.7f;

// Delay time of a knob: free, mapLogRange (knob, 0.03, 1) seconds; synced, the note length
// at the tempo held to 0.03..1 seconds.
float timeFromKnob (float knob, bool synced, float bpm) noexcept;

// Right time over left time for the L-R offset knob: 0.7 at 0, 1 at 0.5, 1.29999995 at 1.
float offsetRatio (float knob) noexcept;

// Sign of a lane's signed square: -1 when the lane stays below 0 for the whole block.
float signedSquareSign (const juce::dsp::AudioBlock<float>& lanes, int laneIndex, int numSamples) noexcept;

// Lane 1 (active) on a pair of delay times: its signed square is added to the left time into
// t0 and to every sample of t1 in place, each held to kMinTimeSeconds..maxTime.
void addFirstLaneToTimes (const juce::dsp::AudioBlock<float>& lanes, int numSamples, float leftTime,
                          float* t0, float* t1, float maxTime) noexcept;

// Samples of lane laneIndex (0-based; callers check that the lane is active).
inline const float* laneData (const juce::dsp::AudioBlock<float>& lanes, int laneIndex) noexcept
{
    return lanes.getChannelPointer ((size_t) laneIndex);
}

//==============================================================================
// The level written into the line: a time change ducks it to 0.7 over the ramp and then
// brings it back to 1 over as many blocks.
struct WriteGain
{
    juce::SmoothedValue<float> gain { 1.0f };

    void duck() noexcept { dsp::setTargetIfChanged (gain, kDuckLevel); }
    void restAtOne() noexcept { gain.setCurrentAndTargetValue (1.0f); }

    // One step per block; once the duck has arrived, heads back to 1.
    float nextForBlock() noexcept
    {
        const float w = gain.getNextValue();
        if (! gain.isSmoothing() && gain.getTargetValue() != 1.0f)
            gain.setTargetValue (1.0f);
        return w;
    }
};

// A filter state that is not finite is cleared after the block, so one bad input sample
// cannot keep the loop silent (or NaN) until the next reset.
inline void clearIfNotFinite (float& state) noexcept
{
    if (! std::isfinite (state))
        state = 0.0f;
}

//==============================================================================
// A tone filter inside a delay loop for one block: the pair's coefficients and states held
// here, every sample through the high-pass and then the low-pass of its channel.
struct LoopFilter
{
    explicit LoopFilter (dsp::FilterPair& pair) noexcept;

    float process (int c, float x) noexcept
    {
        return dsp::OnePoleTpt::lowpassStep (dsp::OnePoleTpt::highpassStep (x, hpState[c], hpG), lpState[c], lpG);
    }

    // process over a stretch of both channels: out0[i] from in0[i] on channel 0, out1[i]
    // from in1[i] on channel 1. The two channels run side by side in the two low lanes of
    // SSE registers, each lane through process's float operations in their order, with the
    // states in registers for the stretch (the outputs may be any memory).
    void processStretch (const float* in0, const float* in1, float* out0, float* out1, int count) noexcept
    {
        using namespace dsp::lanes;
        F4 h = F4::set (hpState[0], hpState[1], 0.0f, 0.0f);
        F4 l = F4::set (lpState[0], lpState[1], 0.0f, 0.0f);
        const F4 hg = F4::splat (hpG), lg = F4::splat (lpG);

        // OnePoleTpt::lowpassStep on both lanes.
        const auto lowpassStep = [] (F4 x, F4& state, F4 coefficient) {
            const F4 v = (x - state) * coefficient;
            const F4 out = state + v;
            state = out + v;
            return out;
        };

        for (int i = 0; i < count; ++i)
        {
            const F4 x = interleaveLow (F4::loadOne (in0 + i), F4::loadOne (in1 + i));
            const F4 y = lowpassStep (x - lowpassStep (x, h, hg), l, lg);
            y.storeOne (out0 + i);
            shuffle<1, 1, 1, 1> (y, y).storeOne (out1 + i);
        }

        alignas (16) float ends[4];
        h.storeAligned (ends);
        hpState[0] = ends[0];
        hpState[1] = ends[1];
        l.storeAligned (ends);
        lpState[0] = ends[0];
        lpState[1] = ends[1];
    }

    // After the block: the states go back to the filters, those that are not finite cleared.
    void finish() noexcept;

    dsp::OnePoleTpt& highpass;
    dsp::OnePoleTpt& lowpass;
    const float hpG, lpG;
    float hpState[2];
    float lpState[2];
};

//==============================================================================
// The glide of the two delay times: the block of target times (one per sample and channel)
// runs through a SlewFollower. The follower runs on the distance to the block's final target
// rather than on the times themselves: in single precision a follower on the absolute time
// stops moving once a step falls below half a unit in the last place, 5 to 20 samples short
// of the target at 44.1 kHz (more at higher rates). On the distance the glide keeps its
// 0.35 s time constant, and the follower's flush of tiny states lands it exactly on the target.
struct TimeGlide
{
    // Times block of the prepared maximum block size, zeroed; the follower at rest with the
    // glide coefficients; references 0, so that the follower starts from a time of 0.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The follower stands at these times, with no glide.
    void startAt (float time0, float time1) noexcept;

    // Glides the target times written into the first numSamples samples of `times` in place.
    void glide (int numSamples) noexcept;

    // Whether the follower stands on the block's times already, so the glide would give them
    // back unchanged: both channels at a finite, non-zero target equal to the reference,
    // follower states at zero, every time of the block on the target.
    bool isAtRest (int numSamples) const noexcept;

    float* channel (int c) noexcept { return times.getWritePointer (c); }

    // Set by glide: whether the block's times came out of it as they went in, each channel
    // one time for the whole block (the follower at rest).
    bool standing = false;

    dsp::SlewFollower follower;
    juce::AudioBuffer<float> times;

    // Times the follower state is measured from.
    float reference[2] = { 0.0f, 0.0f };
};

//==============================================================================
// Fractional read of one channel of a delay ring: the sample written D samples ago and the
// one written D + 1 samples ago, mixed by the fraction. D and the fraction are recomputed only
// when the time changes.
struct RingReader
{
    int whole = 1;
    float fraction = 0.0f;
    float lastTime = -1.0f;

    // ring: ringLength samples; writePos: where the next write goes. D = max(1, floor(t x fs))
    // and fraction = t x fs - floor(t x fs), with t x fs held to ringLength - 1 so that a
    // read never wraps past the oldest sample.
    float read (const float* ring, int ringLength, int writePos, float time, float sampleRate) noexcept
    {
        if (time != lastTime)
            setTime (time, sampleRate, ringLength);

        return dsp::readRingBehind (ring, ringLength, writePos, whole, fraction);
    }

    void setTime (float time, float sampleRate, int ringLength) noexcept;
};

//==============================================================================
// One delay ring per channel with the fractional reader of each: the lines of the simple,
// ping-pong, reverse and Haas delays. A sample's read comes before its write.
struct DelayRings
{
    // Rings of newRingLength samples at the sample rate, zeroed and written from place 0;
    // the readers recompute their delay on the next read.
    void prepare (int newRingLength, float newSampleRate);

    void clear() noexcept { line.clear(); }

    // Channel c's sample `seconds` ago.
    float read (int c, float seconds) noexcept
    {
        return reader[c].read (line.getReadPointer (c), ringLength, writePos[c], seconds, sampleRate);
    }

    // Writes v at channel c's place and advances it.
    void write (int c, float v) noexcept
    {
        line.getWritePointer (c)[writePos[c]] = v;
        if (++writePos[c] >= ringLength)
            writePos[c] = 0;
    }

    juce::AudioBuffer<float> line;
    int ringLength = 0;
    float sampleRate = 44100.0f;
    RingReader reader[2];
    int writePos[2] = { 0, 0 };
};
} // namespace mbfx::nodes::delay
