#include "fxnodes/shifter/PitchShifter.h"

#include <algorithm>

namespace mbfx::nodes::shifter
{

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
        const bool detune = params.button (c).load (std::memory_order_relaxed) > 0.5f;
        const float v = readKnobWithLane (params, lanes, laneActive, c, numSamples, knobLow, knobHigh);
        setChannelSpeed (c, v, detune, laneActive != nullptr && laneActive[c]);
    }

    const float gain = readKnobWithLane (params, lanes, laneActive, 2, numSamples, knobLow, knobHigh);
    outputGain.setTargetValue (gainKnobToLinear (gain));
}

void PitchShifter::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                   const bool[5], int numSamples)
{
    const int channels = juce::jmin (2, (int) block.getNumChannels());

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

        const auto tick = [&] (int i, float s) noexcept
        {
            p1 += s;
            while (p1 > highestPosition) p1 -= (float) window;
            while (p1 < lowestPosition)  p1 += (float) window;

            // p1 >= 12 puts p2 at 2512 or more: only the upper wrap can apply.
            p2 = p1 + (float) halfWindow;
            while (p2 > highestPosition) p2 -= (float) window;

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

} // namespace mbfx::nodes::shifter
