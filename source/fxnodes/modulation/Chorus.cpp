#include "fxnodes/modulation/Chorus.h"

#include "dsp/Mappings.h"
#include "dsp/RingRead.h"
#include "dsp/StateFlush.h"
#include "dsp/UnitWrap.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::modulation
{

namespace
{
    constexpr float kInputFactor = 0.25f;
    constexpr float kOutputFactor = 4.05f;

    constexpr float kSweepSeconds = 0.015f;  // S = 0.015 x fs samples at full modulation
    constexpr float kOffsetSeconds = 0.007f; // O = 0.007 x fs samples, the shortest delay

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
    widthSmoother.setTargetValue (params.buttonValue (Toggle::width) > 0.0f ? 0.9f : 0.1f);

    rateSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::rate, numSamples, 0.0001f, 0.9999f));

    const float depth = readKnobWithLane (params, lanes, laneActive, Knob::depth, numSamples, 0.0001f, 0.9999f);
    depthSmoother.setTargetValue (0.15f + 0.6f * dsp::expCurve01 (depth));

    filters.update (readKnobWithLane (params, lanes, laneActive, Knob::highpass, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, Knob::lowpass, numSamples, 0.0f, 1.0f),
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

    // The loop reads the modulation only where the taps move (one sample in tapInterval), so
    // the curve and the depth are applied to those samples' phases alone: per read sample the
    // same operations as the full block's passes. With the clock's rate standing (the rate is
    // always set at once here) the loop steps the clock's phase itself, as render steps it,
    // and the clock then takes the block's end phase as render leaves it.
    const bool clockInLoop = ! clock.isRateRamping() && ! referencePath;
    if (clockInLoop)
    {
        if (! std::isfinite (clock.rate.getCurrentValue()) || ! std::isfinite (clock.rate.getTargetValue()))
            clock.rate.setCurrentAndTargetValue (0.0f);
    }
    else if (! referencePath)
        renderPhases (n);
    else
    {
        // The straightforward form: the whole block's modulation, curve and depth applied to
        // every sample, of which the tap moves read their samples.
        renderModulation (curveTable, n);
        scaleModulation (depthSmoother, n);
    }

    const float clockStep = clock.rate.getCurrentValue() * clock.invSampleRate;
    const float clockOffset = clock.phaseOffset;
    const float clockStereo = clock.stereoOffset.load (std::memory_order_relaxed);
    float clockPhase = std::isfinite (clock.phase) ? clock.phase : 0.0f;
    int clockAt = 0;

    // The depth smoother steps once per sample of the block, as scaleModulation steps it.
    const bool depthMoving = depthSmoother.isSmoothing() && ! referencePath;
    float depth = depthSmoother.getTargetValue();
    int depthSteps = 0;

    // The rendered phases, or on the reference path the whole modulation.
    const float* rendered[2] = { modulationChannel (0), modulationChannel (1) };
    const float sweep = sweepSamples;
    const float offset = offsetSamples;

    // The longest read (the sample before the tap) must stay inside the ring at any rate.
    constexpr int maxWhole = ringLength - 2;

    const auto moveTaps = [&] (int i) {
        float scaled[2]; // the curve times the depth, per channel
        if (referencePath)
        {
            scaled[0] = rendered[0][i];
            scaled[1] = rendered[1][i];
        }
        else
        {
            float phase[2];
            if (clockInLoop)
            {
                clockPhase = dsp::PhaseClock::stepPhase (clockPhase, clockStep, i - clockAt);
                clockAt = i;
                phase[0] = clockOffset == 0.0f ? clockPhase : dsp::wrapUnit (clockPhase + clockOffset);
                phase[1] = clockStereo != 0.0f ? dsp::wrapUnit (phase[0] + clockStereo) : phase[0];
            }
            else
            {
                phase[0] = rendered[0][i];
                phase[1] = rendered[1][i];
            }

            if (depthMoving)
                for (; depthSteps <= i; ++depthSteps)
                    depth = depthSmoother.getNextValue();

            scaled[0] = curveTable.processSample (phase[0]) * depth;
            scaled[1] = curveTable.processSample (phase[1]) * depth;
        }

        for (int c = 0; c < 2; ++c)
        {
            const float d = scaled[c] * sweep + offset;
            const float whole = std::floor (d);
            tapWhole[c] = juce::jlimit (1, maxWhole, (int) whole);
            tapFraction[c] = juce::jmin (d - whole, 1.0f);
        }
    };

    filters.process (block, n);

    float* ring[2] = { line.getWritePointer (0), line.getWritePointer (1) };
    float* io[2] = { block.getChannelPointer (0), block.getChannelPointer (1) };

    // The cross-feedback filter's states in locals: the ring writes cannot alias them.
    float highpass0 = crossFeedbackHighpass.state[0], highpass1 = crossFeedbackHighpass.state[1];
    const float highpassG = crossFeedbackHighpass.G;

    // Samples before the next tap move (0: at the current sample).
    int untilTap = juce::jmax (tapCountdown, 1) - 1;

    for (int i = 0; i < n;)
    {
        if (untilTap == 0)
        {
            moveTaps (i);
            untilTap = tapInterval;
        }

        // A stretch with standing taps, within the block and the ring's end.
        const int wp = writePosition;
        int len = juce::jmin (untilTap, n - i, ringLength - wp);
        const int newer0 = dsp::ringIndexBehind (wp, tapWhole[0], ringLength);
        const int newer1 = dsp::ringIndexBehind (wp, tapWhole[1], ringLength);

        if (newer0 >= 1 && newer1 >= 1 && tapWhole[0] >= len && tapWhole[1] >= len && ! referencePath)
        {
            // No read index wraps in the stretch, and every read sits at least a stretch
            // behind the writes, so all the stretch's reads can come first: they are the
            // values the sample-by-sample loop reads. The interpolation runs four samples at
            // a time, each lane with the scalar operations.
            len = juce::jmin (len, ringLength - newer0, ringLength - newer1);
            using namespace dsp::lanes;

            // The taps, and the cross-feedback inputs with both channels side by side per
            // sample: channel 0 takes channel 1's tap and channel 1 channel 0's.
            alignas (16) float tap[2][tapInterval];
            alignas (16) float fed[2 * tapInterval];
            const float* newer[2] = { ring[0] + newer0, ring[1] + newer1 };
            const float fraction0 = tapFraction[0], fraction1 = tapFraction[1];
            const F4 fraction4[2] = { F4::splat (fraction0), F4::splat (fraction1) };
            const F4 gain4 = F4::splat (kCrossFeedbackGain);
            const auto interpolate4 = [&] (int c, int k) {
                const F4 a = F4::load (newer[c] + k);
                const F4 b = F4::load (newer[c] + k - 1);
                return a + (b - a) * fraction4[c];
            };

            int k = 0;
            for (; k + 4 <= len; k += 4)
            {
                const F4 t0 = interpolate4 (0, k), t1 = interpolate4 (1, k);
                t0.storeAligned (tap[0] + k);
                t1.storeAligned (tap[1] + k);
                (gain4 * interleaveLow (t1, t0)).storeAligned (fed + 2 * k);
                (gain4 * interleaveHigh (t1, t0)).storeAligned (fed + 2 * k + 4);
            }
            for (; k < len; ++k)
            {
                tap[0][k] = newer[0][k] + (newer[0][k - 1] - newer[0][k]) * fraction0;
                tap[1][k] = newer[1][k] + (newer[1][k - 1] - newer[1][k]) * fraction1;
                fed[2 * k] = kCrossFeedbackGain * tap[1][k];
                fed[2 * k + 1] = kCrossFeedbackGain * tap[0][k];
            }

            // The two high-pass recursions in the low lanes of one register, each lane through
            // OnePoleTpt's steps in their order; the results replace their inputs.
            F4 state = F4::set (highpass0, highpass1, 0.0f, 0.0f);
            const F4 g = F4::splat (highpassG);
            for (k = 0; k < len; ++k)
            {
                const F4 x = F4::zero().withLowPair (fed + 2 * k);
                const F4 v = (x - state) * g;
                const F4 lowpassed = state + v;
                state = lowpassed + v;
                (x - lowpassed).storePair (fed + 2 * k);
            }

            alignas (16) float states[4];
            state.storeAligned (states);
            highpass0 = states[0];
            highpass1 = states[1];

            // The ring writes (input plus the fed-back sample) and the output, the taps.
            float* r0 = ring[0] + wp;
            float* r1 = ring[1] + wp;
            float* x0 = io[0] + i;
            float* x1 = io[1] + i;
            for (k = 0; k + 4 <= len; k += 4)
            {
                const F4 a = F4::loadAligned (fed + 2 * k), b = F4::loadAligned (fed + 2 * k + 4);
                (F4::load (x0 + k) + shuffle<0, 2, 0, 2> (a, b)).store (r0 + k);
                (F4::load (x1 + k) + shuffle<1, 3, 1, 3> (a, b)).store (r1 + k);
                F4::loadAligned (tap[0] + k).store (x0 + k);
                F4::loadAligned (tap[1] + k).store (x1 + k);
            }
            for (; k < len; ++k)
            {
                r0[k] = x0[k] + fed[2 * k];
                r1[k] = x1[k] + fed[2 * k + 1];
                x0[k] = tap[0][k];
                x1[k] = tap[1][k];
            }

            writePosition = wp + len == ringLength ? 0 : wp + len;
        }
        else
        {
            // Sample by sample where a read wraps or reaches into the stretch.
            for (int k = i; k < i + len; ++k)
            {
                float tap[2];

                for (int c = 0; c < 2; ++c)
                    tap[c] = dsp::readRingBehind (ring[c], ringLength, writePosition, tapWhole[c], tapFraction[c]);

                const float f0 = dsp::OnePoleTpt::highpassStep (kCrossFeedbackGain * tap[1], highpass0, highpassG);
                const float f1 = dsp::OnePoleTpt::highpassStep (kCrossFeedbackGain * tap[0], highpass1, highpassG);

                ring[0][writePosition] = io[0][k] + f0;
                ring[1][writePosition] = io[1][k] + f1;

                if (++writePosition >= ringLength)
                    writePosition = 0;

                io[0][k] = tap[0];
                io[1][k] = tap[1];
            }
        }

        i += len;
        untilTap -= len;
    }

    tapCountdown = untilTap + 1;

    if (depthMoving)
        for (; depthSteps < n; ++depthSteps)
            depthSmoother.getNextValue();

    if (clockInLoop)
        clock.advance (n);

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
    widthSmoother.setCurrentAndTargetValue (toggleValues[Toggle::width] > 0.0f ? 0.9f : 0.1f);
    rateSmoother.setCurrentAndTargetValue (knobValues[Knob::rate]);
    depthSmoother.setCurrentAndTargetValue (0.15f + 0.6f * dsp::expCurve01 (knobValues[Knob::depth]));

    setClockRateFromPosition (knobValues[Knob::rate], kRateMinHz, kRateMaxHz);
    filters.setPositionsNow (knobValues[Knob::highpass], knobValues[Knob::lowpass]);
}

} // namespace mbfx::nodes::modulation
