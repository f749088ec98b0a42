#include "fxnodes/modulation/Chorus.h"

#include "dsp/Mappings.h"
#include "dsp/RingRead.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::modulation
{

namespace
{
    constexpr float kInputFactor = 0.25f;
    constexpr float kOutputFactor = 4.05f;

    constexpr float kSweepSeconds = 0.015f;    // S = 0.015 x fs samples at full modulation
    constexpr float kOffsetSeconds = 0.007f;   // O = 0.007 x fs samples, the shortest delay

    constexpr float kRateRampSeconds = 0.0005f;
    constexpr float kDepthRampSeconds = 0.09f;
    constexpr float kWidthRampSeconds = 0.001f;

    constexpr float kRateMinHz = 0.1f, kRateMaxHz = 2.05f;
    constexpr float kHpMinHz = 50.0f, kHpMaxHz = 1000.0f;
    constexpr float kLpMinHz = 300.0f, kLpTopHz = 17000.0f;
    constexpr float kCrossFeedbackHz = 23.0f;
    constexpr float kCrossFeedbackGain = -0.12f;
}

Chorus::Chorus()
    : LfoNodeBase (kInputFactor, kOutputFactor)
{
    curveTable.initialise ([] (float x) { return dsp::curveSquaredTriangle (x); }, 0.0f, 1.0f, 128);
}

Chorus::~Chorus() = default;

void Chorus::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    line.setSize (2, ringLength);
    line.clear();
    filters.prepare (spec, dsp::FilterPair::Ranges::lowpassHeldToNyquist (fs, kHpMinHz, kHpMaxHz, kLpMinHz, kLpTopHz));
    prepareClock();

    crossFeedbackHighpass.cutoff = kCrossFeedbackHz;
    crossFeedbackHighpass.setup (spec);
    crossFeedbackHighpass.resetStates();

    sweepSamples = kSweepSeconds * (float) fs;
    offsetSamples = kOffsetSeconds * (float) fs;

    rateSmoother.reset (fs, kRateRampSeconds);
    depthSmoother.reset (fs, kDepthRampSeconds);
    widthSmoother.reset (fs, kWidthRampSeconds);

    // The filters are new: the first block after a prepare derives their coefficients and the
    // clock's rate, as after construction.
    coefficientsPending = true;
    rateApplyPending = true;
}

void Chorus::reset()
{
    line.clear();
    filters.resetStates();
}

void Chorus::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                        const bool laneActive[5], int numSamples)
{
    widthSmoother.setTargetValue (params.button2.load (std::memory_order_relaxed) > 0.0f ? 0.9f : 0.1f);

    rateSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 0, numSamples, 0.0001f, 0.9999f));

    const float depth = readKnobWithLane (params, lanes, laneActive, 1, numSamples, 0.0001f, 0.9999f);
    depthSmoother.setTargetValue (0.15f + 0.6f * dsp::expCurve01 (depth));

    filters.update (readKnobWithLane (params, lanes, laneActive, 2, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, 3, numSamples, 0.0f, 1.0f),
                    coefficientsPending);
    coefficientsPending = false;
}

void Chorus::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                             const bool[5], int numSamples)
{
    const int n = numSamples;

    const float w = widthSmoother.getNextValue();
    clock.stereoOffset.store (0.5f * w);

    if (rateApplyPending || rateSmoother.isSmoothing())
    {
        setClockRateFromPosition (rateSmoother.getNextValue(), kRateMinHz, kRateMaxHz);
        rateApplyPending = false;
    }

    renderModulation (curveTable, n);
    scaleModulation (depthSmoother, n);
    filters.process (block, n);

    const float sweep = sweepSamples;
    const float offset = offsetSamples;
    float* ring[2] = { line.getWritePointer (0), line.getWritePointer (1) };
    float* io[2] = { block.getChannelPointer (0), block.getChannelPointer (1) };
    const float* mod[2] = { modulationChannel (0), modulationChannel (1) };

    // The longest read (the sample before the tap) must stay inside the ring at any rate.
    constexpr int maxWhole = ringLength - 2;

    // The cross-feedback filter's states in locals: the ring writes cannot alias them.
    float highpass0 = crossFeedbackHighpass.state[0], highpass1 = crossFeedbackHighpass.state[1];
    const float highpassG = crossFeedbackHighpass.G;

    for (int i = 0; i < n; ++i)
    {
        if (--tapCountdown <= 0)
        {
            tapCountdown = tapInterval;

            for (int c = 0; c < 2; ++c)
            {
                const float d = mod[c][i] * sweep + offset;
                const float whole = std::floor (d);
                tapWhole[c] = juce::jlimit (1, maxWhole, (int) whole);
                tapFraction[c] = juce::jmin (d - whole, 1.0f);
            }
        }

        float tap[2];

        for (int c = 0; c < 2; ++c)
            tap[c] = dsp::readRingBehind (ring[c], ringLength, writePosition, tapWhole[c], tapFraction[c]);

        const float f0 = dsp::OnePoleTpt::highpassStep (kCrossFeedbackGain * tap[1], highpass0, highpassG);
        const float f1 = dsp::OnePoleTpt::highpassStep (kCrossFeedbackGain * tap[0], highpass1, highpassG);

        ring[0][writePosition] = io[0][i] + f0;
        ring[1][writePosition] = io[1][i] + f1;

        if (++writePosition >= ringLength)
            writePosition = 0;

        io[0][i] = tap[0];
        io[1][i] = tap[1];
    }

    crossFeedbackHighpass.state[0] = highpass0;
    crossFeedbackHighpass.state[1] = highpass1;

    if (! std::isfinite (crossFeedbackHighpass.state[0]) || ! std::isfinite (crossFeedbackHighpass.state[1]))
        clearLoopAfterBadSample();

    dsp::flushStateToZero (crossFeedbackHighpass.state[0]);
    dsp::flushStateToZero (crossFeedbackHighpass.state[1]);
}

void Chorus::clearLoopAfterBadSample() noexcept
{
    // A sample that is not finite has reached the cross-feedback: left in the ring it would
    // circulate between the channels for good.
    line.clear();
    crossFeedbackHighpass.resetStates();
}

void Chorus::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    widthSmoother.setCurrentAndTargetValue (toggleValues[1] > 0.0f ? 0.9f : 0.1f);
    rateSmoother.setCurrentAndTargetValue (knobValues[0]);
    depthSmoother.setCurrentAndTargetValue (0.15f + 0.6f * dsp::expCurve01 (knobValues[1]));

    setClockRateFromPosition (knobValues[0], kRateMinHz, kRateMaxHz);
    filters.setPositionsNow (knobValues[2], knobValues[3]);
}

} // namespace mbfx::nodes::modulation
