/*
 * Runs four fractional delay lines per channel in series: the first three stage outputs are mixed
 * as the wet signal, and the fourth returns through tanhApprox and the tone filter into the head
 * of the chain. updateParameters sets time, spread, feedback and tone once per block.
 * processSamples then renders per-sample times through the glide and runs either the per-sample
 * loop or standingStereoLoop, which computes the same values in stretches. chainInput carries the
 * first line's next input across samples and blocks.
 */
#include "fxnodes/delay/MultiTapDelay.h"

#include <cmath>

#include "dsp/StateFlush.h"
#include "dsp/TanhApprox.h"

namespace mbfx::nodes::delay
{

MultiTapDelay::MultiTapDelay()
{
    frame.inputScale = kInputScale;
    frame.outputScale = kOutputScale;
}

MultiTapDelay::~MultiTapDelay() = default;

int MultiTapDelay::ringSamplesFor (float lineSampleRate) noexcept
{
    // (int) sr holds delays up to sr - 1 samples; a read of one second (the longest time) needs
    // D = sr, so two more samples keep it from wrapping around the ring.
    return (int) lineSampleRate + 2;
}

float MultiTapDelay::spreadRatio (float k) noexcept
{
    return 0.25f + 0.65f * std::pow (1.0f - k, 1.378f);
}

void MultiTapDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    glide.prepare (spec);
    maxBlock = glide.times.getNumSamples();
    tone.prepare (spec, dsp::FilterPair::Ranges::lowpassHeldToNyquist (fs, kHighpassMin, kHighpassMax, kLowpassMin, kLowpassTop));

    writeGain.gain.reset (fs, kWriteGainSeconds);
    spread.reset (fs, kSpreadSeconds);
    feedback.reset (fs, kControlSeconds);

    // Holding the rate to at least 1000 keeps each ring at 1002 samples or more even for a zero or
    // tiny reported rate; the lines still get the real fs.
    const float lineRate = juce::jmax ((float) fs, 1000.0f);
    for (auto& l : lines)
        l.prepare (fs, ringSamplesFor (lineRate));
}

void MultiTapDelay::reset()
{
    for (auto& l : lines)
        l.clear();

    tone.restAtTargets();
    tone.resetStates();
    writeGain.restAtOne();
}

void MultiTapDelay::updateDelayTimes (const FxNodeParams& params) noexcept
{
    const bool synced = params.buttonValue (Toggle::sync) > 0.5f;
    width = params.buttonValue (Toggle::width) > 0.5f;

    const float t = timeFromKnob (params.knobValue (Knob::time), synced, bpm);
    const float t2 = width ? t * kWidthRatio : t;

    // A change of either time, including a width toggle that moves only rightTime, ducks the write
    // gain, whose w scales both chain input and feedback.
    if (t != time || t2 != rightTime)
    {
        time = t;
        rightTime = t2;
        writeGain.duck();
    }

    // This reads coefficientsPending before updateParameters clears it, so on a pending update the
    // glide jumps straight to the new times instead of gliding.
    if (coefficientsPending)
        glide.startAt (time, rightTime);
}

void MultiTapDelay::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                      const bool laneActive[5], int numSamples)
{
    updateDelayTimes (params);

    const float k = readKnobWithLane (params, lanes, laneActive, Knob::spread, numSamples, 0.0001f, 0.999999f);
    dsp::setTargetIfChanged (spread, spreadRatio (k));

    const float fb = juce::jlimit (0.0001f, 0.999999f,
                                   readKnobWithLane (params, lanes, laneActive, Knob::feedback, numSamples, 0.0001f, 0.999999f));
    dsp::setTargetIfChanged (feedback, fb);

    const float v = readKnobWithLane (params, lanes, laneActive, Knob::cutoff, numSamples, 0.0001f, 0.9999f);
    tone.setTonePosition (v, params.buttonValue (Toggle::highpass) > 0.5f);

    tone.update (coefficientsPending);
    coefficientsPending = false;
}

void MultiTapDelay::renderDelayTimes (const juce::dsp::AudioBlock<float>& lanes, const bool laneActive[5],
                                      int numSamples) noexcept
{
    float* t0 = glide.channel (0);
    float* t1 = glide.channel (1);

    // Lane 1 moves both times by its signed square.
    juce::FloatVectorOperations::fill (t1, rightTime, numSamples);

    if (laneActive[Knob::time])
        addFirstLaneToTimes (lanes, numSamples, time, t0, t1, kLaneTimeMax);
    else
        juce::FloatVectorOperations::fill (t0, time, numSamples);

    glide.glide (numSamples);
}

void MultiTapDelay::processSamples (const juce::dsp::AudioBlock<float>& block,
                                    const juce::dsp::AudioBlock<float>& lanes,
                                    const bool laneActive[5], int numSamples)
{
    const float w = writeGain.nextForBlock();
    // feedback advances one smoothing step per block. g runs from about 0.08 at f = 0.0001 through
    // 0.60 at f = 0.5 to about 1.05 at f near 1.
    const float f = feedback.getNextValue();
    const float g = 0.08f + 0.97f * std::pow (f, 0.9f);

    renderDelayTimes (lanes, laneActive, numSamples);

    // On a mono block io[1] is null and every channel loop stops at channel 0.
    const int channels = juce::jmin (2, (int) block.getNumChannels());
    const float* times[2] = { glide.times.getReadPointer (0), glide.times.getReadPointer (1) };
    float* io[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };

    LoopFilter filter (tone);

    // The fast path needs stereo, both glided times standing and the spread settled, so each line
    // keeps one delay for the block; the reference path always takes the per-sample loop.
    if (channels == 2 && glide.standing && ! spread.isSmoothing() && ! referencePath)
    {
        standingStereoLoop (io[0], io[1], times[0][0], times[1][0], g, w, filter, numSamples);
    }
    else
    {
        for (int j = 0; j < numSamples; ++j)
        {
            const float s = spread.getNextValue();
            const float s2 = s * s;
            const float s3 = s2 * s;
            float out[2] = { 0.0f, 0.0f };
            float fb[2] = { 0.0f, 0.0f };

            for (int c = 0; c < channels; ++c)
            {
                const float t = times[c][j];
                // Each line delays the previous line's output, so delays add up: with t = 0.8 s
                // and s = 0.5 the taps sound 0.1, 0.3 and 0.7 s after the chain input and tap3
                // returns after 1.5 s.
                const float tap0 = lines[0].readWrite (c, t * s3, chainInput[c]);
                const float tap1 = lines[1].readWrite (c, t * s2, tap0);
                const float tap2 = lines[2].readWrite (c, t * s, tap1);
                const float tap3 = lines[3].readWrite (c, t, tap2);
                // Taps are weighted 0.7735, 0.819 and 0.8645; tap3 is heard only through the
                // feedback.
                out[c] = 0.91f * (0.85f * tap0 + 0.9f * tap1 + 0.95f * tap2);
                fb[c] = tap3 * g * w;
            }

            if (! width)
            {
                // w multiplies fb a second time here: with w = 0.5 and g = 1, tap3 reaches the
                // saturator at 0.25.
                for (int c = 0; c < channels; ++c)
                    chainInput[c] = filter.process (c, dsp::tanhApprox ((io[c][j] + fb[c]) * w));
            }
            else if (channels == 2)
            {
                // Width stereo: each channel takes 0.78 of the other channel's feedback minus 0.33
                // of its own.
                const float u0 = (io[0][j] + kCrossFeedback * fb[1] - kSelfFeedback * fb[0]) * w;
                const float u1 = (io[1][j] + kCrossFeedback * fb[0] - kSelfFeedback * fb[1]) * w;
                chainInput[0] = filter.process (0, dsp::tanhApprox (u0));
                chainInput[1] = filter.process (1, dsp::tanhApprox (u1));
            }
            else
            {
                // Width on a mono block lands here, where the feedback is added without
                // tanhApprox.
                chainInput[0] = filter.process (0, (io[0][j] + fb[0]) * w);
            }

            // The wet output overwrites io only after the dry sample was read above, since the
            // block is processed in place.
            for (int c = 0; c < channels; ++c)
                io[c][j] = out[c];
        }
    }

    filter.finish();

    dsp::flushStateToZero (chainInput[0]);
    dsp::flushStateToZero (chainInput[1]);
}

void MultiTapDelay::standingStereoLoop (float* io0, float* io1, float time0, float time1, float g, float w,
                                        LoopFilter& filter, int numSamples) noexcept
{
    // The per-sample loop's steps with the spread and both times standing, so every line reads
    // at one delay for the block. In stretches no longer than the shortest of them, every read
    // comes from samples written before the stretch: the reads, the taps' mix and the saturated
    // feedback run as whole-stretch passes (four lanes at a time) and only the tone filter's
    // recursion runs sample by sample. Each value takes the per-sample loop's float operations
    // in their order.
    const float s = spread.getTargetValue();
    const float s2 = s * s;
    const float s3 = s2 * s;
    float* io[2] = { io0, io1 };
    const float timeOf[2] = { time0, time1 };

    for (int c = 0; c < 2; ++c)
    {
        // Set once for the block, these match the per-sample loop's delays t * s^3, t * s^2, t * s
        // and t.
        lines[0].setDelay (c, timeOf[c] * s3);
        lines[1].setDelay (c, timeOf[c] * s2);
        lines[2].setDelay (c, timeOf[c] * s);
        lines[3].setDelay (c, timeOf[c]);
    }

    float taps[2][kNumLines][kStretchSamples];
    float chain[2][kStretchSamples];
    float firstLineInput[2][kStretchSamples + 1];

    for (int j = 0; j < numSamples;)
    {
        int run = juce::jmin (numSamples - j, kStretchSamples);
        for (auto& line : lines)
            run = juce::jmin (run, line.stretchLimit (0), line.stretchLimit (1));

        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < kNumLines; ++k)
                lines[k].readStretch (c, taps[c][k], run);

            float* fb = taps[c][3];
            for (int i = 0; i < run; ++i)
                fb[i] = fb[i] * g * w;
        }

        // The saturator's input of every sample, then the saturator on four lanes at a time.
        const float* fb0 = taps[0][3];
        const float* fb1 = taps[1][3];
        if (! width)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < run; ++i)
                    chain[c][i] = (io[c][j + i] + taps[c][3][i]) * w;
        }
        else
        {
            for (int i = 0; i < run; ++i)
            {
                chain[0][i] = (io0[j + i] + kCrossFeedback * fb1[i] - kSelfFeedback * fb0[i]) * w;
                chain[1][i] = (io1[j + i] + kCrossFeedback * fb0[i] - kSelfFeedback * fb1[i]) * w;
            }
        }

        // vectorRun rounds down to a multiple of four: a run of 13 saturates 12 samples in vector
        // lanes and 1 in the scalar loop.
        const int vectorRun = run & ~3;
        for (int c = 0; c < 2; ++c)
        {
            float* u = chain[c];
            for (int i = 0; i < vectorRun; i += 4)
                dsp::tanhApprox (dsp::lanes::F4::load (u + i)).store (u + i);
            for (int i = vectorRun; i < run; ++i)
                u[i] = dsp::tanhApprox (u[i]);
        }

        // The first line takes the chain input ahead of each sample; the sample's saturated
        // input through the tone filter becomes the next one.
        filter.processStretch (chain[0], chain[1], firstLineInput[0] + 1, firstLineInput[1] + 1, run);

        for (int c = 0; c < 2; ++c)
        {
            // Entry 0 is the previous chainInput and entries 1..run the filtered outputs: with run
            // = 3 it holds prev, y0, y1, y2, so the first line writes prev, y0, y1 and y2 becomes
            // the new chainInput.
            firstLineInput[c][0] = chainInput[c];
            chainInput[c] = firstLineInput[c][run];

            lines[0].writeStretch (c, firstLineInput[c], run);
            lines[1].writeStretch (c, taps[c][0], run);
            lines[2].writeStretch (c, taps[c][1], run);
            lines[3].writeStretch (c, taps[c][2], run);

            for (int i = 0; i < run; ++i)
                io[c][j + i] = 0.91f * (0.85f * taps[c][0][i] + 0.9f * taps[c][1][i] + 0.95f * taps[c][2][i]);
        }

        j += run;
    }
}

void MultiTapDelay::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    FxNodeParams params;
    params.storeAll (knobValues, toggleValues);

    // All lanes are off, so only the knob and toggle values set the targets.
    const bool noLanes[5] = { false, false, false, false, false };
    updateParameters ({}, params, noLanes, 0);

    // The smoothed values jump to their targets and the write gain rests at one, so the next block
    // starts without a ramp.
    feedback.setCurrentAndTargetValue (feedback.getTargetValue());
    spread.setCurrentAndTargetValue (spread.getTargetValue());
    writeGain.restAtOne();
    tone.settle();
    // startAt runs unconditionally here, since updateParameters starts the glide only while
    // coefficientsPending is set.
    glide.startAt (time, rightTime);
}

} // namespace mbfx::nodes::delay
