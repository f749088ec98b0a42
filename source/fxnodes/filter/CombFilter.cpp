#include "fxnodes/filter/CombFilter.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::filter
{

CombFilter::CombFilter()
{
    fb.setCurrentAndTargetValue (0.5f);
    tone.setCurrentAndTargetValue (0.5f);
}

CombFilter::~CombFilter() = default;

void CombFilter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    invSampleRate = 1.0f / juce::jmax ((float) spec.sampleRate, 1.0f);

    prepareSlewFollower (spec, followerSeconds, followerSeconds);
    prepareTptFilters (spec);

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
        float* control = followerBlock.getChannelPointer ((size_t) c);
        juce::FloatVectorOperations::fill (control, knobs[c], numSamples);

        if (laneActive != nullptr && laneActive[c] && c < (int) lanes.getNumChannels())
            juce::FloatVectorOperations::add (control, lanes.getChannelPointer ((size_t) c), numSamples);

        // A lane sample that is not a number falls to the bottom of the range.
        for (int i = 0; i < numSamples; ++i)
            control[i] = control[i] > delayControlLow ? juce::jmin (control[i], delayControlHigh) : delayControlLow;
    }

    follower->process (followerBlock, numSamples);

    const float newFb = readKnobWithLane (params, lanes, laneActive, 2, numSamples, fbLaneLow, fbLaneHigh);
    if (newFb != fb.getTargetValue())
        fb.setTargetValue (newFb);

    const float w = toneLow + 0.79999995f * params.knob4.load (std::memory_order_relaxed);
    const float newTone = readKnobWithLane (w, lanes, laneActive, 3, numSamples, toneLow, toneHigh);
    if (newTone != tone.getTargetValue())
        tone.setTargetValue (newTone);
}

void CombFilter::processSamples (const juce::dsp::AudioBlock<float>& block, int numSamples)
{
    // Every block; OnePoleTpt keeps both cutoffs below Nyquist (the 12 kHz low-pass would sit
    // at or above it at 24 kHz and below, where the loop runs away).
    highpass->setCutoff (loopHighpassHz);
    lowpass->setCutoff (loopLowpassHz);

    const float g = feedbackGainFor (fb.getNextValue());
    const float a = tone.getNextValue();

    const int channels = juce::jmin (2, (int) block.getNumChannels());
    float* data[2] = { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    const float* delay1 = followerBlock.getChannelPointer (0);
    const float* delay2 = followerBlock.getChannelPointer (1);

    auto& hp = *highpass;
    auto& lp = *lowpass;

    counter = 0;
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
            const float y1 = lp.processLowpassSample (c, hp.processHighpassSample (c, delayed));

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
        resetTptFilterStates();
        nextLine1[0] = nextLine1[1] = nextLine2[0] = nextLine2[1] = 0.0f;
    }

    for (int c = 0; c < 2; ++c)
    {
        dsp::flushStateToZero (highpass->state[c]);
        dsp::flushStateToZero (lowpass->state[c]);
        dsp::flushStateToZero (nextLine1[c]);
        dsp::flushStateToZero (nextLine2[c]);
    }
}

void CombFilter::process (juce::dsp::ProcessContextReplacing<float>& context,
                             const juce::dsp::AudioBlock<float>& lanes,
                             const FxNodeParams& params,
                             const bool laneActive[5],
                             int numSamples)
{
    if (follower == nullptr || highpass == nullptr || lowpass == nullptr
        || numSamples <= 0 || numSamples > (int) followerBlock.getNumSamples())
        return;

    updateParameters (lanes, params, laneActive, numSamples);

    auto block = context.getOutputBlock().getSubBlock (0, (size_t) numSamples);
    block.multiplyBy (0.5f);
    processSamples (block, numSamples);
    block.multiplyBy (2.0f);
}

void CombFilter::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    crossFeedback = toggleValues[2] > 0.5f;

    if (follower != nullptr)
        for (int c = 0; c < 2; ++c)
            follower->state[c] = juce::jlimit (delayControlLow, delayControlHigh, knobValues[(size_t) c]);

    fb.setCurrentAndTargetValue (knobValues[2]);
    tone.setCurrentAndTargetValue (toneLow + 0.79999995f * knobValues[3]);
}

} // namespace mbfx::nodes::filter
