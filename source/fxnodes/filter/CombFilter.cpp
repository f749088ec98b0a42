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
    crossFeedback = params.button3.load (std::memory_order_relaxed) > 0.5f;

    // The two delay controls per sample: knob plus lane, clipped, then slewed.
    const float knobs[2] = { params.knob1.load (std::memory_order_relaxed),
                             params.knob2.load (std::memory_order_relaxed) };

    for (int c = 0; c < 2; ++c)
    {
        float* control = delayControls.getWritePointer (c);
        juce::FloatVectorOperations::fill (control, knobs[c], numSamples);

        if (laneActive != nullptr && laneActive[c] && c < (int) lanes.getNumChannels())
            juce::FloatVectorOperations::add (control, lanes.getChannelPointer ((size_t) c), numSamples);

        // A lane sample that is not a number falls to the bottom of the range.
        for (int i = 0; i < numSamples; ++i)
            control[i] = control[i] > delayControlLow ? juce::jmin (control[i], delayControlHigh) : delayControlLow;
    }

    delayFollower.process (juce::dsp::AudioBlock<float> (delayControls), numSamples);

    dsp::setTargetIfChanged (fb, readKnobWithLane (params, lanes, laneActive, 2, numSamples, fbLaneLow, fbLaneHigh));

    const float w = toneLow + 0.79999995f * params.knob4.load (std::memory_order_relaxed);
    dsp::setTargetIfChanged (tone, readKnobWithLane (w, lanes, laneActive, 3, numSamples, toneLow, toneHigh));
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

    int counter = 0;
    float loopSum = 0.0f;   // stays finite unless something that is not a number entered the loop

    for (int j = 0; j < numSamples; ++j)
    {
        if (--counter <= 0)
        {
            counter = controlInterval;
            t1 = delaySecondsFor (delay1[j]);
            t2 = delaySecondsFor (delay2[j]);
        }

        for (int c = 0; c < channels; ++c)
        {
            float tau1 = t1, tau2 = t2;
            float write1 = nextLine1[c], write2 = nextLine2[c];

            if (crossFeedback)
            {
                if (c == 1)
                {
                    tau1 = t1 * crossRightLine1;
                    tau2 = t2 * crossRightLine2;
                }

                // Channel 0 writes what channel 1 stored in the previous sample, channel 1 what
                // channel 0 stored in this one.
                write1 = nextLine1[1 - c];
                write2 = nextLine2[1 - c];
            }

            const float x = data[c][j];

            const float delayed = g * line1.readWrite (c, tau1, write1);
            const float y1 = loopLowpass.processLowpassSample (c, loopHighpass.processHighpassSample (c, delayed));

            const float y2 = line2.readWrite (c, tau2, write2);
            const float u = y1 - a * y2;
            nextLine2[c] = u;
            const float w = a * u + y2;
            const float v = x + w;
            nextLine1[c] = v;
            loopSum += v + u;

            data[c][j] = inputShare * v + w;
        }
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
    crossFeedback = toggleValues[2] > 0.5f;

    for (int c = 0; c < 2; ++c)
        delayFollower.state[c] = juce::jlimit (delayControlLow, delayControlHigh, knobValues[(size_t) c]);

    fb.setCurrentAndTargetValue (knobValues[2]);
    tone.setCurrentAndTargetValue (toneLow + 0.79999995f * knobValues[3]);
}

} // namespace mbfx::nodes::filter
