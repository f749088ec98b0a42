/*
 * Runs the feedback loop shared by the simple, ping-pong and reverse delays. Each block,
 * processSamples takes one step of the write level, the feedback gain and the cross-feedback. It
 * lets the derived delay render and glide its times, then runLoop reads each ring, adds saturated
 * feedback, sends the sum through the tone filter and the write level back into the ring, and
 * outputs the delayed samples. When the glide reports standing times on a stereo block,
 * standingStereoLoop does the same work in stretches with vector passes. prepare must run first,
 * and a parameter update ends with finishParameterUpdate, which clears coefficientsPending.
 */
#include "fxnodes/delay/FeedbackDelayBase.h"
#include "dsp/RingRead.h"

#include <algorithm>
#include "dsp/TanhApprox.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::delay
{

using dsp::lanes::F4;

// The loop runs at a quarter of the input level; the node's outputScale brings the output back up.
FeedbackDelayBase::FeedbackDelayBase (const LoopSettings& settingsToUse) noexcept
    : settings (settingsToUse)
{
    frame.inputScale = kInputScale;
    frame.outputScale = settings.outputScale;
}

FeedbackDelayBase::~FeedbackDelayBase() = default;

int FeedbackDelayBase::ringSamplesFor (double sampleRate) noexcept
{
    // trunc(fs x 1.3) with 1.3 as the single-precision constant, taken to double.
    const auto nominal = (int) (sampleRate * (double) 1.3f);

    // The longest read needs D + 1 <= ring length with D up to floor(1.3 fs) (+1 for rounding of
    // the time times the ratio), and one place to spare.
    constexpr int extra = 3;
    // At 48 kHz, 48000 x 1.3f is just under 62400 and truncates to 62399, so the ring holds 62402
    // samples; jmax keeps at least 4 for a zero rate.
    return juce::jmax (nominal, 1) + extra;
}

void FeedbackDelayBase::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    rings.prepare (ringSamplesFor (spec.sampleRate), (float) spec.sampleRate);

    glide.prepare (spec);
    // glide.prepare sizes its times buffer to the spec's maximum block, so that length is the
    // largest block this node takes.
    maxBlock = glide.times.getNumSamples();

    const auto& r = settings.toneRanges;
    tone.prepare (spec, dsp::FilterPair::Ranges::lowpassHeldToNyquist (spec.sampleRate, r.highpassMin, r.highpassMax,
                                                                       r.lowpassMin, r.lowpassMax));

    // These smoothers step once per block, not per sample, so at 48 kHz the write gain ramps over
    // 48 blocks and the two controls over 24.
    writeGain.gain.reset (spec.sampleRate, kWriteGainSeconds);
    feedback.reset (spec.sampleRate, kControlSeconds);
    crossFeedback.reset (spec.sampleRate, kControlSeconds);
}

// Feedback, cross-feedback and the glide are left as they are; only the line, tone and write level
// restart.
void FeedbackDelayBase::reset()
{
    rings.clear();
    tone.restAtTargets();
    tone.resetStates();
    writeGain.restAtOne();
}

void FeedbackDelayBase::storeTimes (float time0, float time1) noexcept
{
    // Only a real change ducks the write level, so repeated updates with unchanged times do not
    // keep restarting the duck.
    if (time0 != times[0] || time1 != times[1])
    {
        times[0] = time0;
        times[1] = time1;
        writeGain.duck();
    }

    // While coefficientsPending is set (first update), the glide jumps to the times instead of
    // gliding up from its prepared reference of 0.
    if (coefficientsPending)
        glide.startAt (times[0], times[1]);
}

void FeedbackDelayBase::setFeedbackTarget (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                           const bool laneActive[5], int numSamples, float laneLow, float laneHigh,
                                           float knobLow, float knobHigh) noexcept
{
    const float knob = params.knobValue (Knob::feedback);
    // setTargetIfChanged leaves the ramp alone when the value repeats.
    const float f = laneActive[Knob::feedback] ? readKnobWithLane (knob, lanes, laneActive, Knob::feedback, numSamples, laneLow, laneHigh)
                                               : juce::jlimit (knobLow, knobHigh, knob);
    dsp::setTargetIfChanged (feedback, f);
}

void FeedbackDelayBase::finishParameterUpdate() noexcept
{
    // The pending flag lets the first update compute coefficients even though no position is
    // ramping; clearing it afterwards makes later updates ramp.
    tone.update (coefficientsPending);
    coefficientsPending = false;
}

float FeedbackDelayBase::nextFeedbackGain() noexcept
{
    // For example, f = 0.5 gives 0.5^0.8, about 0.574, times feedbackTop.
    return settings.feedbackTop * std::pow (feedback.getNextValue(), 0.8f);
}

void FeedbackDelayBase::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                                        const bool laneActive[5], int numSamples)
{
    // Both values hold for the whole block.
    const float w = writeGain.nextForBlock();
    const float g = nextFeedbackGain();

    renderDelayTimes (lanes, laneActive, numSamples);

    const float xf = crossFeedback.getNextValue();
    runLoop (block, numSamples, g, w, xf);
}

void FeedbackDelayBase::runLoop (const juce::dsp::AudioBlock<float>& block, int numSamples, float g, float w, float xf) noexcept
{
    const float* time0 = glide.times.getReadPointer (0);
    const float* time1 = glide.times.getReadPointer (1);
    float* io0 = block.getChannelPointer (0);
    // LoopFilter takes the tone filter's states for the block; finish must run after whichever
    // path below, or the states are lost.
    LoopFilter filter (tone);

    if (block.getNumChannels() > 1)
    {
        float* io1 = block.getChannelPointer (1);

        // The stretch path needs non-empty stereo blocks with standing times and referencePath
        // off.
        if (glide.standing && numSamples > 0 && ! referencePath)
        {
            standingStereoLoop (io0, io1, time0[0], time1[0], g, w, xf, filter, numSamples);
        }
        else
        {
            // Times may differ per sample here; each io sample is read as input before the delayed
            // value replaces it.
            for (int j = 0; j < numSamples; ++j)
                stereoLoopStep (io0[j], io1[j], time0[j], time1[j], g, w, xf, settings.alwaysCrossed, filter, io0[j], io1[j]);
        }
    }
    else
    {
        // Mono blocks use ring 0 and their own feedback only.
        for (int j = 0; j < numSamples; ++j)
            io0[j] = monoLoopStep (io0[j], time0[j], g, w, filter);
    }

    filter.finish();
}

void FeedbackDelayBase::standingStereoLoop (float* io0, float* io1, float time0, float time1, float g, float w,
                                            float xf, LoopFilter& filter, int numSamples) noexcept
{
    // stereoLoopStep's reads, feedback and writes with the read distances fixed for the block,
    // in stretches no longer than the shorter distance and without a wrap of any ring place:
    // every read of a stretch then comes from samples written before it, so the reads and the
    // saturated feedback run as whole-stretch passes (four lanes at a time) and only the tone
    // filter's recursion runs sample by sample. Each value takes the same float operations in
    // the same order as in stereoLoopStep.
    auto& reader0 = rings.reader[0];
    auto& reader1 = rings.reader[1];
    const int length = rings.ringLength;
    // As in RingReader::read, whole and fraction are recomputed only when the time differs from
    // the last one.
    if (time0 != reader0.lastTime)
        reader0.setTime (time0, rings.sampleRate, length);
    if (time1 != reader1.lastTime)
        reader1.setTime (time1, rings.sampleRate, length);

    float* ring0 = rings.line.getWritePointer (0);
    float* ring1 = rings.line.getWritePointer (1);
    const float f0 = reader0.fraction, f1 = reader1.fraction;
    const float keep = 1.0f - xf;
    const bool crossed = settings.alwaysCrossed;
    // With a whole of 100, a 128-sample stretch would at i = 100 read the place written at i = 0
    // of the same stretch, so runs stop at 100.
    const int longestRun = juce::jmin (kStretchSamples, reader0.whole, reader1.whole);

    float d0[kStretchSamples], d1[kStretchSamples], u0[kStretchSamples], u1[kStretchSamples];

    for (int j = 0; j < numSamples;)
    {
        const int write0 = rings.writePos[0], write1 = rings.writePos[1];
        // newer is D places behind the write place, older D + 1, the two neighbours mixed by the
        // fraction.
        const int newer0 = dsp::ringIndexBehind (write0, reader0.whole, length);
        const int newer1 = dsp::ringIndexBehind (write1, reader1.whole, length);
        const int older0 = dsp::ringIndexBehind (newer0, 1, length);
        const int older1 = dsp::ringIndexBehind (newer1, 1, length);
        // No index plus i may pass the ring's end. With a length of 62402 and write0 at 62400, the
        // run is at most 2, and the next stretch starts at place 0.
        const int run = juce::jmin (juce::jmin (numSamples - j, longestRun, length - write0, length - write1),
                                    juce::jmin (length - newer0, length - newer1),
                                    juce::jmin (length - older0, length - older1));

        for (int i = 0; i < run; ++i)
        {
            const float a0 = ring0[newer0 + i];
            d0[i] = a0 + (ring0[older0 + i] - a0) * f0;
            const float a1 = ring1[newer1 + i];
            d1[i] = a1 + (ring1[older1 + i] - a1) * f1;
        }

        const float* in0 = io0 + j;
        const float* in1 = io1 + j;
        // A run of 7 gives 4 samples in one vector pass and 3 in the scalar tail.
        const int vectorRun = run & ~3;
        const F4 gain = F4::splat (g), level = F4::splat (w);
        const F4 keepLane = F4::splat (keep), crossLane = F4::splat (xf);
        for (int i = 0; i < vectorRun; i += 4)
        {
            const F4 x0 = F4::load (d0 + i), x1 = F4::load (d1 + i);
            const F4 fb0 = dsp::tanhApprox (crossed ? gain * x1 : gain * (keepLane * x0 + crossLane * x1));
            const F4 fb1 = dsp::tanhApprox (crossed ? gain * x0 : gain * (keepLane * x1 + crossLane * x0));
            ((F4::load (in0 + i) + fb0) * level).store (u0 + i);
            ((F4::load (in1 + i) + fb1) * level).store (u1 + i);
        }
        for (int i = vectorRun; i < run; ++i)
        {
            const float fb0 = crossed ? dsp::tanhApprox (g * d1[i]) : dsp::tanhApprox (g * (keep * d0[i] + xf * d1[i]));
            const float fb1 = crossed ? dsp::tanhApprox (g * d0[i]) : dsp::tanhApprox (g * (keep * d1[i] + xf * d0[i]));
            u0[i] = (in0[i] + fb0) * w;
            u1[i] = (in1[i] + fb1) * w;
        }

        // The filtered values go straight into the rings at their write places.
        filter.processStretch (u0, u1, ring0 + write0, ring1 + write1, run);

        // io is overwritten only now, after u0 and u1 have taken the input samples.
        std::copy (d0, d0 + run, io0 + j);
        std::copy (d1, d1 + run, io1 + j);

        // A run never passes the ring's end, so reaching it wraps exactly to 0.
        rings.writePos[0] = write0 + run >= length ? 0 : write0 + run;
        rings.writePos[1] = write1 + run >= length ? 0 : write1 + run;
        j += run;
    }
}

void FeedbackDelayBase::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    FxNodeParams params;
    params.storeAll (knobValues, toggleValues);

    const bool noLanes[5] = { false, false, false, false, false };
    // Empty lanes and zero samples: only the knob values and toggles feed the update.
    updateParameters ({}, params, noLanes, 0);
    settleControls();
}

void FeedbackDelayBase::settleControls() noexcept
{
    // Every smoother jumps to its target, so the next block starts without any ramp or glide.
    feedback.setCurrentAndTargetValue (feedback.getTargetValue());
    crossFeedback.setCurrentAndTargetValue (crossFeedback.getTargetValue());
    writeGain.restAtOne();
    tone.settle();
    glide.startAt (times[0], times[1]);
}

} // namespace mbfx::nodes::delay
