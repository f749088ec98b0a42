#pragma once

#include "fxnodes/EffectNode.h"

// Pieces shared by the delay nodes (simple, ping-pong, reverse, multi-tap, Haas): time mapping,
// the write-level duck, the tone filter positions, the time glide and the reads of the base's
// delay ring. All of it runs on the audio thread without allocating.
namespace mbfx::nodes::delay
{
    // Shortest and longest delay time of the free and synced time controls, in seconds.
    constexpr float kMinTimeSeconds = 0.03f;
    constexpr float kMaxTimeSeconds = 1.0f;

    // Glide time constant of every delay time (rise and fall), in seconds.
    constexpr float kGlideSeconds = 0.35f;

    // Level written into the line right after a time change.
    constexpr float kDuckLevel = 0.7f;

    // Ramp length floor(fs x seconds), in double precision from the single-precision constant.
    int rampSteps (double sampleRate, float seconds) noexcept;

    // Gives the smoother its ramp length and brings it to rest at its target.
    void prepareSmoother (juce::SmoothedValue<float>& smoother, double sampleRate, float seconds) noexcept;

    // A new target for the smoother; an unchanged target leaves a running ramp alone.
    inline void setTarget (juce::SmoothedValue<float>& smoother, float target) noexcept
    {
        if (target != smoother.getTargetValue())
            smoother.setTargetValue (target);
    }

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

        void duck() noexcept                 { setTarget (gain, kDuckLevel); }
        void restAtOne() noexcept            { gain.setCurrentAndTargetValue (1.0f); }

        // One step per block; once the duck has arrived, heads back to 1.
        float nextForBlock() noexcept
        {
            const float w = gain.getNextValue();
            if (! gain.isSmoothing() && gain.getTargetValue() != 1.0f)
                gain.setTargetValue (1.0f);
            return w;
        }
    };

    //==============================================================================
    // The tone filter of a delay loop: a high-pass and a low-pass position (0..1) mapped onto
    // the base's two one-pole filters and their cutoff ranges. One of them rests at its end of
    // the range, so the loop is always a band.
    struct ToneFilter
    {
        juce::SmoothedValue<float> highpassPosition { 0.0f };
        juce::SmoothedValue<float> lowpassPosition { 1.0f };

        // Low-pass mode: the high-pass rests at 0 and the low-pass follows v; high-pass mode:
        // the low-pass rests at 1 and the high-pass follows v.
        void setPosition (float v, bool highpassMode) noexcept;

        // Recomputes each filter's coefficient from one step of its position (clamped, through
        // the node base's setHighpassPosition / setLowpassPosition) while that position ramps or
        // when `force` is set (the node's coefficients-pending flag).
        void updateCoefficients (EffectNode& node, bool force) noexcept;

        // Positions jump to their targets, cutoffs follow the targets, filter states become 0.
        void resetToTargets (EffectNode& node) noexcept;

        // Positions jump to their targets and the coefficients follow at once (states kept).
        // Nothing happens while the node's filters do not exist.
        void settle (EffectNode& node) noexcept;
    };

    // A filter state that is not finite is cleared after the block, so one bad input sample
    // cannot keep the loop silent (or NaN) until the next reset.
    inline void clearIfNotFinite (float& state) noexcept
    {
        if (! std::isfinite (state))
            state = 0.0f;
    }

    //==============================================================================
    // The tone filter inside a delay loop for one block: the node base's high-pass and low-pass
    // (both must exist) with their coefficients and states held here, every sample through the
    // high-pass and then the low-pass of its channel.
    struct LoopFilter
    {
        explicit LoopFilter (EffectNode& node) noexcept;

        float process (int c, float x) noexcept
        {
            return dsp::OnePoleTpt::lowpassStep (dsp::OnePoleTpt::highpassStep (x, hpState[c], hpG), lpState[c], lpG);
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
    // The glide of the delay times through the node's SlewFollower. The follower runs on the
    // distance to the block's final target rather than on the times themselves: in single
    // precision a follower on the absolute time stops moving once a step falls below half a unit
    // in the last place, 5 to 20 samples short of the target at 44.1 kHz (more at higher rates).
    // On the distance the glide keeps its 0.35 s time constant, and the follower's flush of tiny
    // states lands it exactly on the target.
    struct TimeGlide
    {
        // Times the follower state is measured from; 0 after prepare, so a fresh follower (state
        // 0) starts from a time of 0 as it would without the offset.
        float reference[2] = { 0.0f, 0.0f };

        void restart() noexcept              { reference[0] = reference[1] = 0.0f; }

        // The follower stands at these times, with no glide.
        void startAt (dsp::SlewFollower& follower, float time0, float time1) noexcept;

        // Glides the target times in the two channels of `times` (numSamples each) in place.
        void glide (dsp::SlewFollower& follower, const juce::dsp::AudioBlock<float>& times, int numSamples) noexcept;
    };

    //==============================================================================
    // Fractional read of one channel of the base's delay ring: the sample written D samples ago
    // and the one written D + 1 samples ago, mixed by the fraction. D and the fraction are
    // recomputed only when the time changes.
    struct RingReader
    {
        int whole = 1;
        float fraction = 0.0f;
        float lastTime = -1.0f;

        // ring: ringLength samples; writePos: where the next write goes (the most recent write is
        // one position back). D = max(1, floor(t x fs)) and fraction = t x fs - floor(t x fs),
        // with t x fs held to ringLength - 1 so that a read never wraps past the oldest sample.
        float read (const float* ring, int ringLength, int writePos, float time, float sampleRate) noexcept
        {
            if (time != lastTime)
                setTime (time, sampleRate, ringLength);

            int ia = writePos - whole;
            if (ia < 0)
                ia += ringLength;
            int ib = ia - 1;
            if (ib < 0)
                ib += ringLength;

            const float a = ring[ia];
            return a + (ring[ib] - a) * fraction;
        }

        void setTime (float time, float sampleRate, int ringLength) noexcept;
    };

    // Writes v at the channel's position and advances it, wrapping at ringLength.
    inline void ringWrite (float* ring, int ringLength, int& writePos, float v) noexcept
    {
        ring[writePos] = v;
        if (++writePos >= ringLength)
            writePos = 0;
    }
} // namespace mbfx::nodes::delay
