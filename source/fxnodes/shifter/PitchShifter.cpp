#include "fxnodes/shifter/PitchShifter.h"

#include <algorithm>

#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::shifter
{

namespace
{
    using Shifter = PitchShifter;
    using namespace dsp::lanes;

    // Both channels' taps in four lanes: left tap 1, left tap 2, right tap 1, right tap 2.
    // Each lane runs the operations of one channel's tap in their scalar order; the position
    // and crossfade lanes of a channel hold the same value twice.
    struct StereoTaps
    {
        F4 p1, positions, h, y;
    };

    // One sample of both channels: moves the taps by the steps, reads the lines around
    // `place` (the ring place of the sample before the current one, moved on here) and writes
    // the outputs. A step stays within -2..0.5 samples, so a tap that crosses a window edge
    // comes back inside with one wrap, and at most one of the two wraps applies: adding 0 in
    // the lanes that do not wrap, and -window for a subtraction, gives the same values as the
    // wraps taken one after the other.
    inline void stepStereoTaps (StereoTaps& t, F4 steps, Ints<4>& place, const float* ringL, const float* ringR,
                                float* outL, float* outR) noexcept
    {
        const F4 highest = F4::splat (Shifter::highestPosition);
        const F4 windowDown = F4::splat (-(float) Shifter::window);
        const F4 centre = F4::splat (Shifter::windowCentre);

        const F4 q = t.p1 + steps;
        t.p1 = q + ((lessThan (highest, q) & windowDown) | (lessThan (q, F4::splat (Shifter::lowestPosition)) & F4::splat ((float) Shifter::window)));

        // p1 >= 12 puts tap 2 at 2512 or more: only the upper wrap can apply (and never to the
        // tap 1 lanes, which gain 0).
        F4 taps = t.p1 + F4::set (0.0f, (float) Shifter::halfWindow, 0.0f, (float) Shifter::halfWindow);
        taps = taps + (lessThan (highest, taps) & windowDown);
        t.positions = taps;

        const F4 target = absolute (t.p1 - centre) / centre;
        t.h = t.h + F4::splat (Shifter::crossfadeRate) * (target - t.h);

        // Positions stay within 12..5012 samples, where the truncation is the floor.
        const auto whole = truncate (taps);
        const F4 a = F4::splat (1.0f) - (taps - toFloat (whole));

        // Each tap reads the pair (older, newer) that starts `whole` places before `place`.
        const auto from = place - whole;
        place = place + Ints<4>::splat (1);
        const auto l1 = (unsigned) from.first();
        const auto l2 = (unsigned) lane<1> (from);
        const auto r1 = (unsigned) lane<2> (from);
        const auto r2 = (unsigned) lane<3> (from);

        const F4 pairsL = lowHalves (F4::loadPair (ringL + l1), F4::loadPair (ringL + l2));
        const F4 pairsR = lowHalves (F4::loadPair (ringR + r1), F4::loadPair (ringR + r2));
        const F4 older = shuffle<0, 2, 0, 2> (pairsL, pairsR);
        const F4 newer = shuffle<1, 3, 1, 3> (pairsL, pairsR);

        t.y = a * newer + older - a * t.y;

        // Tap 1 weighs 1 - h (1 + -h, the same value), tap 2 weighs h.
        const F4 weights = (t.h ^ F4::set (-0.0f, 0.0f, -0.0f, 0.0f)) + F4::set (1.0f, 0.0f, 1.0f, 0.0f);
        const F4 weighted = t.y * weights;
        const F4 sums = weighted + shuffle<1, 0, 3, 2> (weighted, weighted);
        *outL = sums.first();
        *outR = highHalves (sums, sums).first();
    }

    // numSamples samples at standing steps; `before` is the ring place of the sample before
    // the first one. Built for AVX where the processor has it: a fifth fewer instructions for the
    // whole pitch shifter.
    void runStereoTapsAtStandingSpeeds (StereoTaps& taps, F4 steps, const float* ringL, const float* ringR,
                                        int before, float* outL, float* outR, int numSamples) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto, StereoTaps* stored, F4 s, const float* l, const float* r, int from, float* oL, float* oR, int n) {
                StereoTaps t = *stored;
                auto place = Ints<4>::splat (from);

                for (int i = 0; i < n; ++i)
                    stepStereoTaps (t, s, place, l, r, oL + i, oR + i);

                *stored = t;
            },
            &taps, steps, ringL, ringR, before, outL, outR, numSamples);
    }
} // namespace

float PitchShifter::ChannelLine::sampleBeforeLatest (int k) const noexcept
{
    return buffer.getSample (0, ringLength + writePos - 1 - k);
}

PitchShifter::PitchShifter()
{
    frame.inputScale = inputFactor;
    frame.outputScale = outputFactor;
    frame.outputGain = &outputGain;
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    for (auto& line : lines)
    {
        if (line.buffer.getNumChannels() != 1 || line.buffer.getNumSamples() != 2 * ChannelLine::ringLength)
            line.buffer.setSize (1, 2 * ChannelLine::ringLength);

        line.buffer.clear();
        line.writePos = 0;
        line.y1 = 0.0f;
        line.y2 = 0.0f;
    }

    for (auto& s : speed)
        s.reset (spec.sampleRate, (double) speedRampSeconds);

    maxBlock = anyBlockLength;
    outputGain.reset (spec.sampleRate, (double) gainRampSeconds);
}

void PitchShifter::reset() {}

void PitchShifter::setParametersNow (std::array<float, 5>, std::array<float, 4>) {}

void PitchShifter::reseedInterpolators (int channel) noexcept
{
    // At a whole-sample read position the interpolator's coefficient is 1 and its pole sits
    // at half the sample rate: any mismatch left in its state would ring there for good. Seed
    // the state with the output of a clean integer delay so that none remains.
    const float next1 = position1[channel];
    float next2 = next1 + (float) halfWindow;
    while (next2 > highestPosition)
        next2 -= (float) window;

    auto& line = lines[channel];

    if (line.buffer.getNumSamples() == 2 * ChannelLine::ringLength)
    {
        line.y1 = line.sampleBeforeLatest ((int) next1);
        line.y2 = line.sampleBeforeLatest ((int) next2);
    }
}

void PitchShifter::setChannelSpeed (int channel, float v, bool detune, bool laneIsActive)
{
    const float s = detune ? detuneScale : 1.0f;
    float target = 0.0f;

    if (v < 0.5f)
    {
        target = juce::jmin (0.5f, 0.5f - v) * s;
    }
    else if (v > 0.5f)
    {
        target = -4.0f * (v - 0.5f) * s;
    }
    else if (! laneIsActive)
    {
        // Taps return to the window centre.
        position1[channel] = windowCentre;
        reseedInterpolators (channel);
    }

    speed[channel].setTargetValue (target);
}

void PitchShifter::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                     const bool laneActive[5], int numSamples)
{
    for (int c = 0; c < 2; ++c)
    {
        const bool detune = params.buttonValue (Toggle::leftDetune + c) > 0.5f;
        const float v = readKnobWithLane (params, lanes, laneActive, Knob::leftShift + c, numSamples, knobLow, knobHigh);
        setChannelSpeed (c, v, detune, laneActive != nullptr && laneActive[Knob::leftShift + c]);
    }

    const float gain = readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, knobLow, knobHigh);
    outputGain.setTargetValue (gainKnobToLinear (gain));
}

void PitchShifter::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                   const bool[5], int numSamples)
{
    const int channels = juce::jmin (2, (int) block.getNumChannels());

    // Mono blocks move only the left line on; the lines then run apart and each goes alone.
    if (channels == 2 && lines[0].writePos == lines[1].writePos)
    {
        processStereo (block.getChannelPointer (0), block.getChannelPointer (1), numSamples);
        return;
    }

    for (int c = 0; c < channels; ++c)
        processChannel (c, block.getChannelPointer ((size_t) c), numSamples);
}

void PitchShifter::processChannel (int channel, float* samples, int numSamples) noexcept
{
    auto& line = lines[channel];
    auto& step = speed[channel];
    float* const ring = line.buffer.getWritePointer (0);

    float p1 = position1[channel];
    float p2 = position2[channel];
    float h = crossfade[channel];
    float y1 = line.y1;
    float y2 = line.y2;

    for (int start = 0; start < numSamples;)
    {
        const int w = line.writePos;
        const int n = std::min ({ numSamples - start, ChannelLine::maxStretch, ChannelLine::ringLength - w });
        float* const out = samples + start;

        std::copy (out, out + n, ring + w);
        std::copy (out, out + n, ring + ChannelLine::ringLength + w);

        // base[i] is the stretch's sample i; base[i - d] the one written d samples before it.
        const float* const base = ring + ChannelLine::ringLength + w;

        const auto tick = [&] (int i, float s) noexcept {
            p1 += s;
            while (p1 > highestPosition)
                p1 -= (float) window;
            while (p1 < lowestPosition)
                p1 += (float) window;

            // p1 >= 12 puts p2 at 2512 or more: only the upper wrap can apply.
            p2 = p1 + (float) halfWindow;
            while (p2 > highestPosition)
                p2 -= (float) window;

            h = h + crossfadeRate * (std::abs (p1 - windowCentre) / windowCentre - h);

            // Positions stay within 12..5012 samples, where the truncation is the floor.
            const int d1 = (int) p1;
            const float a1 = 1.0f - (p1 - (float) d1);
            y1 = a1 * base[i - d1] + base[i - d1 - 1] - a1 * y1;

            const int d2 = (int) p2;
            const float a2 = 1.0f - (p2 - (float) d2);
            y2 = a2 * base[i - d2] + base[i - d2 - 1] - a2 * y2;

            out[i] = y1 * (1.0f - h) + y2 * h;
        };

        // The speed glides only for a few hundred samples after a change; past that its step
        // stands at the target.
        int i = 0;
        for (; i < n && step.isSmoothing(); ++i)
            tick (i, step.getNextValue());

        const float standing = step.getTargetValue();
        for (; i < n; ++i)
            tick (i, standing);

        line.writePos = w + n == ChannelLine::ringLength ? 0 : w + n;
        start += n;
    }

    position1[channel] = p1;
    position2[channel] = p2;
    crossfade[channel] = h;
    line.y1 = y1;
    line.y2 = y2;
}

void PitchShifter::processStereo (float* left, float* right, int numSamples) noexcept
{
    const float* const ringL = lines[0].buffer.getWritePointer (0);
    const float* const ringR = lines[1].buffer.getWritePointer (0);

    StereoTaps taps;
    taps.p1 = F4::set (position1[0], position1[0], position1[1], position1[1]);
    taps.positions = F4::set (position1[0], position2[0], position1[1], position2[1]);
    taps.h = F4::set (crossfade[0], crossfade[0], crossfade[1], crossfade[1]);
    taps.y = F4::set (lines[0].y1, lines[0].y2, lines[1].y1, lines[1].y2);

    for (int start = 0; start < numSamples;)
    {
        const int w = lines[0].writePos;
        const int n = std::min ({ numSamples - start, ChannelLine::maxStretch, ChannelLine::ringLength - w });
        float* const outL = left + start;
        float* const outR = right + start;

        std::copy (outL, outL + n, lines[0].buffer.getWritePointer (0) + w);
        std::copy (outL, outL + n, lines[0].buffer.getWritePointer (0) + ChannelLine::ringLength + w);
        std::copy (outR, outR + n, lines[1].buffer.getWritePointer (0) + w);
        std::copy (outR, outR + n, lines[1].buffer.getWritePointer (0) + ChannelLine::ringLength + w);

        // The ring place (in the second copy) of the sample before the stretch's first one.
        const int before = ChannelLine::ringLength + w - 1;

        // The speeds glide only for a few hundred samples after a change; past that their
        // steps stand at the targets.
        int i = 0;
        auto place = Ints<4>::splat (before);
        for (; i < n && (speed[0].isSmoothing() || speed[1].isSmoothing()); ++i)
        {
            const float sL = speed[0].getNextValue();
            const float sR = speed[1].getNextValue();
            stepStereoTaps (taps, F4::set (sL, sL, sR, sR), place, ringL, ringR, outL + i, outR + i);
        }

        if (i < n)
            runStereoTapsAtStandingSpeeds (taps, F4::set (speed[0].getTargetValue(), speed[0].getTargetValue(), speed[1].getTargetValue(), speed[1].getTargetValue()),
                                           ringL, ringR, before + i, outL + i, outR + i, n - i);

        const int next = w + n == ChannelLine::ringLength ? 0 : w + n;
        lines[0].writePos = next;
        lines[1].writePos = next;
        start += n;
    }

    alignas (16) float v[4];
    taps.p1.storeAligned (v);
    position1[0] = v[0];
    position1[1] = v[2];
    taps.positions.storeAligned (v);
    position2[0] = v[1];
    position2[1] = v[3];
    taps.h.storeAligned (v);
    crossfade[0] = v[0];
    crossfade[1] = v[2];
    taps.y.storeAligned (v);
    lines[0].y1 = v[0];
    lines[0].y2 = v[1];
    lines[1].y1 = v[2];
    lines[1].y2 = v[3];
}

} // namespace mbfx::nodes::shifter
