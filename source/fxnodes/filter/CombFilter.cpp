#include "fxnodes/filter/CombFilter.h"
#include "dsp/Ramps.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::filter
{

CombFilter::CombFilter()
{
    fb.setCurrentAndTargetValue (0.5f);
    tone.setCurrentAndTargetValue (0.5f);

    frame.inputScale = 0.5f;
    frame.outputScale = 2.0f;
}

CombFilter::~CombFilter() = default;

void CombFilter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    delayControls.setSize (2, (int) spec.maximumBlockSize);
    delayControls.clear();
    maxBlock = delayControls.getNumSamples();

    const auto fs = (float) spec.sampleRate;
    delayFollower = {};
    delayFollower.sampleRate = fs;
    delayFollower.riseCoefficient = dsp::SlewFollower::coefficientFor (followerSeconds, fs);
    delayFollower.fallCoefficient = dsp::SlewFollower::coefficientFor (followerSeconds, fs);

    loopHighpass = {};
    loopLowpass = {};
    loopHighpass.setup (spec);
    loopLowpass.setup (spec);

    const float sr = juce::jmax ((float) spec.sampleRate, 1000.0f);
    const int ringSize = (int) (lineSeconds * sr);
    line1.prepare (sr, ringSize);
    line2.prepare (sr, ringSize);

    fb.reset (spec.sampleRate, smootherSeconds);
    tone.reset (spec.sampleRate, smootherSeconds);
}

void CombFilter::reset()
{
    line1.clear();
    line2.clear();
}

void CombFilter::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples)
{
    crossFeedback = params.buttonValue (Toggle::crossFeedback) > 0.5f;

    // The two delay controls per sample: knob plus lane, clipped, then slewed.
    const float knobs[2] = { params.knobValue (Knob::delay1),
                             params.knobValue (Knob::delay2) };

    const float rise = delayFollower.riseCoefficient;
    const float fall = delayFollower.fallCoefficient;

    for (int c = 0; c < 2; ++c)
    {
        float* control = delayControls.getWritePointer (c);
        const bool laneOn = laneActive != nullptr && laneActive[c] && c < (int) lanes.getNumChannels();
        float s = delayFollower.state[c];

        // A lane sample that is not a number falls to the bottom of the range.
        const auto clip = [] (float x) { return x > delayControlLow ? juce::jmin (x, delayControlHigh) : delayControlLow; };

        if (! laneOn)
        {
            // A follower whose next step on a steady control leaves it where it is stays there
            // for the whole block.
            const float x = clip (knobs[c]);
            if (s + (x - s) * (s < x ? rise : fall) == s)
            {
                juce::FloatVectorOperations::fill (control, s, numSamples);
                delayFollower.state[c] = s;
                continue;
            }

            juce::FloatVectorOperations::fill (control, x, numSamples);
        }
        else
        {
            juce::FloatVectorOperations::fill (control, knobs[c], numSamples);
            juce::FloatVectorOperations::add (control, lanes.getChannelPointer ((size_t) c), numSamples);

            for (int i = 0; i < numSamples; ++i)
                control[i] = clip (control[i]);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = control[i];
            s = s + (x - s) * (s < x ? rise : fall);
            control[i] = s;
        }

        delayFollower.state[c] = s;
    }

    dsp::flushStateToZero (delayFollower.state[0]);
    dsp::flushStateToZero (delayFollower.state[1]);

    dsp::setTargetIfChanged (fb, readKnobWithLane (params, lanes, laneActive, Knob::feedback, numSamples, fbLaneLow, fbLaneHigh));

    const float w = toneLow + 0.79999995f * params.knobValue (Knob::tone);
    dsp::setTargetIfChanged (tone, readKnobWithLane (w, lanes, laneActive, Knob::tone, numSamples, toneLow, toneHigh));
}

void CombFilter::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                 const bool[5], int numSamples)
{
    // Every block; OnePoleTpt keeps both cutoffs below Nyquist (the 12 kHz low-pass would sit
    // at or above it at 24 kHz and below, where the loop runs away).
    loopHighpass.setCutoff (loopHighpassHz);
    loopLowpass.setCutoff (loopLowpassHz);

    const float g = feedbackGainFor (fb.getNextValue());
    const float a = tone.getNextValue();

    const int channels = juce::jmin (2, (int) block.getNumChannels());
    float* data[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    const float* delay1 = delayControls.getReadPointer (0);
    const float* delay2 = delayControls.getReadPointer (1);

    // Filter and loop states in locals for the block.
    const float gHigh = loopHighpass.G, gLow = loopLowpass.G;
    float highState[2] = { loopHighpass.state[0], loopHighpass.state[1] };
    float lowState[2] = { loopLowpass.state[0], loopLowpass.state[1] };
    float next1[2] = { nextLine1[0], nextLine1[1] };
    float next2[2] = { nextLine2[0], nextLine2[1] };

    float loopSum = 0.0f; // stays finite unless something that is not a number entered the loop

    // Every read comes from at least one whole delay (ten milliseconds) back, so a stretch no
    // longer than that reads only samples written before it: the rings are read for the whole
    // stretch, the loop runs on the values, and its writes go in afterwards. The delay times
    // hold for controlInterval samples from the block's start.
    float read1[2][controlInterval], read2[2][controlInterval];
    float write1[2][controlInterval], write2[2][controlInterval];

    for (int j0 = 0; j0 < numSamples;)
    {
        if (j0 % controlInterval == 0)
        {
            t1 = delaySecondsFor (delay1[j0]);
            t2 = delaySecondsFor (delay2[j0]);

            for (int c = 0; c < channels; ++c)
            {
                const bool detuned = crossFeedback && c == 1;
                line1.setDelay (c, detuned ? t1 * crossRightLine1 : t1);
                line2.setDelay (c, detuned ? t2 * crossRightLine2 : t2);
            }
        }

        int count = juce::jmin (numSamples - j0, controlInterval - j0 % controlInterval);
        for (int c = 0; c < channels; ++c)
            count = juce::jmin (count, line1.stretchLimit (c), line2.stretchLimit (c));
        if (referencePath)
            count = 1; // read, step and write one sample at a time

        for (int c = 0; c < channels; ++c)
        {
            line1.readStretch (c, read1[c], count);
            line2.readStretch (c, read2[c], count);
        }

        for (int i = 0; i < count; ++i)
        {
            const int j = j0 + i;

            for (int c = 0; c < channels; ++c)
            {
                // Uncrossed, each channel writes what it stored in the previous sample; crossed,
                // channel 0 writes what channel 1 stored in the previous sample, channel 1 what
                // channel 0 stored in this one.
                const int from = crossFeedback ? 1 - c : c;
                write1[c][i] = next1[from];
                write2[c][i] = next2[from];

                const float x = data[c][j];

                const float delayed = g * read1[c][i];
                const float y1 = dsp::OnePoleTpt::lowpassStep (dsp::OnePoleTpt::highpassStep (delayed, highState[c], gHigh),
                                                               lowState[c], gLow);

                const float y2 = read2[c][i];
                const float u = y1 - a * y2;
                next2[c] = u;
                const float w = a * u + y2;
                const float v = x + w;
                next1[c] = v;
                loopSum += v + u;

                data[c][j] = inputShare * v + w;
            }
        }

        for (int c = 0; c < channels; ++c)
        {
            line1.writeStretch (c, write1[c], count);
            line2.writeStretch (c, write2[c], count);
        }

        j0 += count;
    }

    for (int c = 0; c < 2; ++c)
    {
        loopHighpass.state[c] = highState[c];
        loopLowpass.state[c] = lowState[c];
        nextLine1[c] = next1[c];
        nextLine2[c] = next2[c];
    }

    // A sample that is not a number would circulate in the rings for good: start the loop
    // afresh instead.
    if (! std::isfinite (loopSum))
    {
        line1.clear();
        line2.clear();
        loopHighpass.resetStates();
        loopLowpass.resetStates();
        nextLine1[0] = nextLine1[1] = nextLine2[0] = nextLine2[1] = 0.0f;
    }

    for (int c = 0; c < 2; ++c)
    {
        dsp::flushStateToZero (loopHighpass.state[c]);
        dsp::flushStateToZero (loopLowpass.state[c]);
        dsp::flushStateToZero (nextLine1[c]);
        dsp::flushStateToZero (nextLine2[c]);
    }
}

void CombFilter::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    crossFeedback = toggleValues[Toggle::crossFeedback] > 0.5f;

    for (int c = 0; c < 2; ++c)
        delayFollower.state[c] = juce::jlimit (delayControlLow, delayControlHigh, knobValues[(size_t) (Knob::delay1 + c)]);

    fb.setCurrentAndTargetValue (knobValues[Knob::feedback]);
    tone.setCurrentAndTargetValue (toneLow + 0.79999995f * knobValues[Knob::tone]);
}

} // namespace mbfx::nodes::filter
