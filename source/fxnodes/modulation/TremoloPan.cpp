/*
 * Tremolo and auto-pan processing. updateParameters reads the controls once per block and sets the
 * clock's rate and the filters. processSamples then, when synced, aligns the clock with the host's
 * position, renders the shaped modulation, multiplies each channel by it and runs the filter pair.
 * prepare must come first: it prepares the filters and the clock and sets coefficientsPending, so
 * the first updateParameters sets the rate and the filter coefficients at once.
 */
#include "fxnodes/modulation/TremoloPan.h"

#include "dsp/Mappings.h"
#include "dsp/TempoSync.h"

namespace mbfx::nodes::modulation
{

namespace
{
    // y - floor (y), kept below 1 after rounding to single precision.
    float wrapPhase (double y) noexcept
    {
        // For example, y = 2.3 gives 0.3 and y = -0.25 gives 0.75.
        const float p = (float) (y - std::floor (y));
        return p < 1.0f ? p : 0.0f;
    }
}

TremoloPan::TremoloPan()
    : LfoNodeBase (kInputFactor, kOutputFactor)
{
    curveTables[sinShape].initialise ([] (float x) { return dsp::curveRaisedCosine (x); }, 0.0f, 1.0f, 128);
    curveTables[triShape].initialise ([] (float x) { return dsp::curveClampedSquaredTriangle (x); }, 0.0f, 1.0f, 128);
}

TremoloPan::~TremoloPan() = default;

void TremoloPan::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    filters.prepare (spec, dsp::FilterPair::Ranges::lowpassHeldToNyquist (fs, kHpMinHz, kHpMaxHz, kLpMinHz, kLpTopHz));
    prepareClock();

    rateSmoother.reset (fs, kRateRampSeconds);
    widthSmoother.reset (fs, kWidthRampSeconds);

    // The filters are new: the first block after a prepare derives their coefficients and the
    // clock's rate, as after construction.
    coefficientsPending = true;
}

void TremoloPan::reset()
{
    // Only the clock's phase goes back to 0; the smoothers, the rate and the filter states keep
    // their values.
    clock.phase = 0.0f;
}

float TremoloPan::rateFromPosition (float x) const noexcept
{
    if (syncToTempo)
        return dsp::tempoSyncRateHz (x, bpm);

    return dsp::mapLogRangePrecise (x, kRateMinHz, kRateMaxHz);
}

void TremoloPan::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                   const bool laneActive[5], int numSamples)
{
    // The button value is cast to int, and processSamples treats every index other than triShape
    // as the cosine shape.
    shapeIndex = (int) params.buttonValue (Toggle::shape);
    rateLaneActive = laneActive[Knob::rate];
    syncToTempo = params.buttonValue (Toggle::sync) > 0.0f;

    if (clock.syncToHost != syncToTempo)
        clock.syncToHost = syncToTempo;

    const float x = readKnobWithLane (params, lanes, laneActive, Knob::rate, numSamples, 0.000001f, 0.999999f);
    rateSmoother.setTargetValue (rateFromPosition (x));

    // The clock takes the smoothed rate at most once per block, and only while the smoother moves
    // or right after a prepare; with a steady rate the clock keeps the rate it already has.
    if (rateSmoother.isSmoothing() || coefficientsPending)
        clock.setRateNow (std::abs (rateSmoother.getNextValue()));

    widthSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::width, numSamples, 0.0f, 1.0f));
    filters.update (readKnobWithLane (params, lanes, laneActive, Knob::highpass, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, Knob::lowpass, numSamples, 0.0f, 1.0f),
                    coefficientsPending);
    coefficientsPending = false;
}

void TremoloPan::alignWithHost() noexcept
{
    if (! syncToTempo || ! clock.syncToHost || transport == nullptr)
        return;

    const float beats = transport->playPosition.load (std::memory_order_relaxed);

    // Written this way, the test also rejects NaN, so a negative or undefined play position leaves
    // the phase untouched.
    if (! (beats >= 0.0f))
        return;

    // Expected phase: cycles at rate R since the host's position 0. In double, since the cycle
    // count grows with the song position and only its fraction matters.
    const double cycles = (double) clock.invSampleRate * (double) clock.rate.getCurrentValue()
                          * (double) clock.samplesPerBeat * (double) beats;
    // For example, at 48000 Hz with a rate of 2 Hz, samplesPerBeat 24000 and beats 3.5, cycles = 2
    // / 48000 × 24000 × 3.5 = 3.5, so the expected phase is 0.5.
    const double expected = cycles - std::floor (cycles);

    // Phase error taken the short way round the cycle, so that a clock just before the wrap
    // and a host just after it are close, not a whole cycle apart.
    const double phase = (double) clock.phase;
    double error = expected - phase;
    // For example, expected 0.02 and phase 0.97 give an error of -0.95; floor(-0.45) = -1 turns it
    // into +0.05.
    error -= std::floor (error + 0.5);
    const double distance = std::abs (error);

    if (! std::isfinite (distance))
        return;

    if (rateLaneActive)
    {
        if (distance < kSnapDistanceWithRateLane)
            clock.phase = wrapPhase (expected);
    }
    else if (distance < kSnapDistance)
    {
        clock.phase = wrapPhase (expected);
    }
    else
    {
        // For example, an error of 0.2 moves the phase by 0.006 this block; if clock and host
        // otherwise advance alike, the error shrinks by 3 % per block.
        clock.phase = wrapPhase (phase + kGlideFraction * error);
    }
}

void TremoloPan::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                 const bool[5], int numSamples)
{
    const int n = numSamples;

    // Alignment runs before rendering, so the block's modulation starts from the corrected phase.
    alignWithHost();

    clock.stereoOffset.store (0.5f * widthSmoother.getNextValue());
    renderModulation (curveTables[shapeIndex == triShape ? triShape : sinShape], n);

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) c), modulationChannel (c), n);

    // The triangle curve gets the extra gain after the multiply, so its gain curve reaches up to
    // 1.1 instead of 1.
    if (shapeIndex == triShape)
        block.multiplyBy (kTriGain);

    filters.process (block, n);
}

void TremoloPan::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    // Every value is set at once, without smoothing. syncToTempo is set first because
    // rateFromPosition reads it.
    syncToTempo = toggleValues[Toggle::sync] > 0.0f;
    shapeIndex = (int) toggleValues[Toggle::shape];

    rateSmoother.setCurrentAndTargetValue (rateFromPosition (knobValues[Knob::rate]));
    widthSmoother.setCurrentAndTargetValue (knobValues[Knob::width]);

    clock.syncToHost = syncToTempo;
    clock.setRateNow (std::abs (rateSmoother.getTargetValue()));

    filters.setPositionsNow (knobValues[Knob::highpass], knobValues[Knob::lowpass]);
}

} // namespace mbfx::nodes::modulation
