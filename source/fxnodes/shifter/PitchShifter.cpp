#include "fxnodes/shifter/PitchShifter.h"

#include "dsp/RingRead.h"

namespace mbfx::nodes::shifter
{

float PitchShifter::TapLine::sampleBeforeLatest (int k) const noexcept
{
    return buffer.getSample (0, dsp::ringIndexBehind (writePos, k + 1, ringPositions));
}

inline float PitchShifter::readFractionalDelay (TapLine& line, float x, float position) noexcept
{
    float* data = line.buffer.getWritePointer (0);
    const int w = line.writePos;
    data[w] = x;

    // Positions stay within 12..5012 samples, where the truncation is the floor: no library call.
    const int d = (int) position;
    const float frac = position - (position >= 0.0f ? (float) d : std::floor (position));
    const float a = 1.0f - frac;

    const int ip = dsp::ringIndexBehind (w, d, TapLine::ringPositions);
    const int iq = dsp::ringIndexBehind (ip, 1, TapLine::ringPositions);

    line.y = a * data[ip] + data[iq] - a * line.y;

    if (++line.writePos >= TapLine::ringPositions)
        line.writePos = 0;

    return line.y;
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

    for (auto& channelLines : lines)
    {
        for (auto& line : channelLines)
        {
            if (line.buffer.getNumChannels() != 1 || line.buffer.getNumSamples() != TapLine::bufferSamples)
                line.buffer.setSize (1, TapLine::bufferSamples);

            line.buffer.clear();
            line.writePos = TapLine::initialWritePos;
            line.y = 0.0f;
        }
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

    auto& line1 = lines[channel][0];
    auto& line2 = lines[channel][1];

    if (line1.buffer.getNumSamples() == TapLine::bufferSamples)
        line1.y = line1.sampleBeforeLatest ((int) next1);
    if (line2.buffer.getNumSamples() == TapLine::bufferSamples)
        line2.y = line2.sampleBeforeLatest ((int) next2);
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
    float* data[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            const float step = speed[c].getNextValue();

            float p1 = position1[c] + step;
            while (p1 > highestPosition) p1 -= (float) window;
            while (p1 < lowestPosition)  p1 += (float) window;

            float p2 = p1 + (float) halfWindow;
            while (p2 > highestPosition) p2 -= (float) window;
            while (p2 < lowestPosition)  p2 += (float) window;

            position1[c] = p1;
            position2[c] = p2;

            float h = crossfade[c];
            h = h + crossfadeRate * (std::abs (p1 - windowCentre) / windowCentre - h);
            crossfade[c] = h;

            const float x = data[c][i];
            data[c][i] = readFractionalDelay (lines[c][0], x, p1) * (1.0f - h)
                       + readFractionalDelay (lines[c][1], x, p2) * h;
        }
    }
}

} // namespace mbfx::nodes::shifter
