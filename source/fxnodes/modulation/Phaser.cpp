#include "fxnodes/modulation/Phaser.h"

#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"
#include "dsp/TanhApprox.h"
#include "dsp/UnitWrap.h"

#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::modulation
{

Phaser::Phaser()
    : LfoNodeBase (kInputFactor, kOutputFactor)
{
    curveTable.initialise ([] (float x) { return dsp::curveSquaredTriangle (x); }, 0.0f, 1.0f, 128);
}

Phaser::~Phaser() = default;

void Phaser::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    filters.prepare (spec, dsp::FilterPair::Ranges::lowpassHeldToNyquist (fs, kHpMinHz, kHpMaxHz, kLpMinHz, kLpTopHz));
    prepareClock();

    rateSmoother.reset (fs, kRateRampSeconds);
    depthSmoother.reset (fs, kDepthRampSeconds);
    widthSmoother.reset (fs, kWidthRampSeconds);
    feedbackSmoother.reset (fs, kFeedbackRampSeconds);

    const float nyquist = (float) fs * 0.5f;
    wMin = sweepLowHz / nyquist;
    wMax = juce::jmax (sweepHighHz / nyquist, wMin);

    clearStageStates();

    // The filters are new: the first block after a prepare derives their coefficients and the
    // clock's rate, as after construction.
    coefficientsPending = true;
}

void Phaser::reset()
{
    clearStageStates();
    filters.resetStates();
}

void Phaser::clearStageStates() noexcept
{
    for (auto& channel : stages)
        for (auto& stage : channel)
            stage.s = 0.0f;
}

void Phaser::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                               const bool laneActive[5], int numSamples)
{
    widthSmoother.setTargetValue (params.buttonValue (Toggle::width) > 0.0f ? 0.9f : 0.0f);

    rateSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::rate, numSamples, 0.0f, 1.0f));

    if (rateSmoother.isSmoothing() || coefficientsPending)
        setClockRateFromPosition (rateSmoother.getNextValue(), kRateMinHz, kRateMaxHz);

    depthSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::depth, numSamples, 0.0f, 1.0f));
    feedbackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, Knob::feedback, numSamples, 0.001f, 1.0f));

    // The Cutoff position is clamped where it becomes a cutoff, not here.
    float cutoff = params.knobValue (Knob::cutoff);
    if (laneActive[Knob::cutoff])
        cutoff += laneMaximum (lanes, Knob::cutoff, numSamples);

    filters.setTonePosition (cutoff, params.buttonValue (Toggle::highpass) > 0.0f);
    filters.update (coefficientsPending);
    coefficientsPending = false;
}

void Phaser::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                             const bool[5], int numSamples)
{
    const int n = numSamples;

    const float g = 0.3f + 0.697f * std::sqrt (juce::jmax (feedbackSmoother.getNextValue(), 0.0f));

    clock.stereoOffset.store (0.5f * widthSmoother.getNextValue());

    // The loop reads the modulation only every coefficientInterval samples. With the depth at
    // rest the curve and the depth are applied to the phases the loop reads: per read sample
    // the same operations as the full passes. With the clock's rate standing too, the loop
    // moves the clock's phase on itself, as render does, where it waits on the feedback
    // chain anyway, and the clock then takes the block's end phase as render leaves it.
    const bool sparse = ! depthSmoother.isSmoothing() && ! referencePath;
    const float depth = depthSmoother.getTargetValue();
    const bool clockInLoop = sparse && ! clock.isRateRamping();
    if (clockInLoop)
    {
        if (! std::isfinite (clock.rate.getCurrentValue()) || ! std::isfinite (clock.rate.getTargetValue()))
            clock.rate.setCurrentAndTargetValue (0.0f);
    }
    else if (sparse)
        renderPhases (n);
    else
    {
        renderModulation (curveTable, n);
        scaleModulation (depthSmoother, n);
    }

    const float clockStep = clock.rate.getCurrentValue() * clock.invSampleRate;
    const float clockOffset = clock.phaseOffset;
    const float clockStereo = clock.stereoOffset.load (std::memory_order_relaxed);
    float clockPhase = std::isfinite (clock.phase) ? clock.phase : 0.0f;

    // The phase of channel c at sample i: from the rendered block, or from the loop's clock
    // phase (which stands at sample i's) with render's offsets.
    const auto phaseAt = [&] (const float* channel, int c, int i) {
        if (! clockInLoop)
            return channel[i];

        const float left = clockOffset == 0.0f ? clockPhase : dsp::wrapUnit (clockPhase + clockOffset);
        return c == 0 || clockStereo == 0.0f ? left : dsp::wrapUnit (left + clockStereo);
    };
    const auto modulationAt = [this, sparse, depth, &phaseAt] (const float* channel, int c, int i) {
        return sparse ? curveTable.processSample (phaseAt (channel, c, i)) * depth : channel[i];
    };

    for (auto& channel : stages)
        for (auto& stage : channel)
            dsp::flushStateToZero (stage.s);

    auto& hp = filters.highpass;
    auto& lp = filters.lowpass;
    const float* mod[2] = { modulationChannel (0), modulationChannel (1) };
    const float wSpan = wMax - wMin;
    const auto coefficientAt = [&] (int c, int i) {
        const float w = wMin + wSpan * modulationAt (mod[c], c, i);
        return (1.0f - w) / (1.0f + w);
    };

    // The coefficient countdown is shared: it runs through channel 0's samples of the block and
    // then through channel 1's, so channel 1 starts where channel 0's count ends. Each channel
    // takes a new coefficient at these sample indices and every coefficientInterval after.
    const int count1 = countdownAfter (coefficientCountdown, n);
    int next0 = juce::jmax (coefficientCountdown, 1) - 1;
    int next1 = count1 - 1;
    coefficientCountdown = countdownAfter (count1, n);

    // Both channels in the two low lanes of SSE registers, each lane through the scalar
    // recursion's float operations in their order: the feedback loop (six stages, the
    // saturator and two filters) is one long chain of dependent steps per sample, and the two
    // channels' chains run side by side.
    float* io0 = block.getChannelPointer (0);
    float* io1 = block.getChannelPointer (1);
    using namespace dsp::lanes;
    const auto pair = [] (float left, float right) { return F4::set (left, right, 0.0f, 0.0f); };

    F4 s[numStages];
    for (int k = 0; k < numStages; ++k)
        s[k] = pair (stages[0][k].s, stages[1][k].s);

    float a0 = stages[0][0].a, a1 = stages[1][0].a;
    bool set0 = false, set1 = false;
    F4 a = pair (a0, a1);
    F4 fb = pair (feedback[0], feedback[1]);
    F4 hs = pair (hp.state[0], hp.state[1]);
    F4 ls = pair (lp.state[0], lp.state[1]);
    const F4 hg = F4::splat (hp.G), lg = F4::splat (lp.G), gain = F4::splat (g);

    // OnePoleTpt's low-pass step on both lanes.
    const auto lowpassStep = [] (F4 x, F4& state, F4 coefficient) {
        const F4 v = (x - state) * coefficient;
        const F4 out = state + v;
        state = out + v;
        return out;
    };

    for (int i = 0; i < n;)
    {
        if (i == next0 || i == next1)
        {
            if (i == next0)
            {
                a0 = coefficientAt (0, i);
                set0 = true;
                next0 += coefficientInterval;
            }
            if (i == next1)
            {
                a1 = coefficientAt (1, i);
                set1 = true;
                next1 += coefficientInterval;
            }
            a = pair (a0, a1);
        }

        const int end = juce::jmin (n, next0, next1);
        for (; i < end; ++i)
        {
            F4 x = interleaveLow (F4::loadOne (io0 + i), F4::loadOne (io1 + i)) + fb;

            for (int k = 0; k < numStages; ++k)
            {
                const F4 y = s[k] - a * x;
                s[k] = x + a * y;
                x = y;
            }

            const F4 saturated = dsp::tanhApprox (gain * x);
            const F4 highpassed = saturated - lowpassStep (saturated, hs, hg);
            fb = lowpassStep (highpassed, ls, lg);

            x.storeOne (io0 + i);
            shuffle<1, 1, 1, 1> (x, x).storeOne (io1 + i);

            clockPhase = dsp::wrapUnit (clockPhase + clockStep);
        }
    }

    if (clockInLoop)
        clock.advance (n);

    const auto store = [] (F4 v, float& left, float& right) {
        alignas (16) float both[4];
        v.storeAligned (both);
        left = both[0];
        right = both[1];
    };

    for (int k = 0; k < numStages; ++k)
    {
        store (s[k], stages[0][k].s, stages[1][k].s);
        if (set0)
            stages[0][k].a = a0;
        if (set1)
            stages[1][k].a = a1;
    }
    store (fb, feedback[0], feedback[1]);
    store (hs, hp.state[0], hp.state[1]);
    store (ls, lp.state[0], lp.state[1]);

    dsp::flushStateToZero (feedback[0]);
    dsp::flushStateToZero (feedback[1]);
}

int Phaser::countdownAfter (int count, int steps) noexcept
{
    // Each step counts down by one and a count that reaches 0 or less starts again at
    // coefficientInterval; counts of 1 or less behave alike.
    const int behind = (juce::jmax (count, 1) - 1 - steps) % coefficientInterval;
    return (behind < 0 ? behind + coefficientInterval : behind) + 1;
}

void Phaser::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    widthSmoother.setCurrentAndTargetValue (toggleValues[Toggle::width] > 0.0f ? 0.9f : 0.0f);
    rateSmoother.setCurrentAndTargetValue (knobValues[Knob::rate]);
    depthSmoother.setCurrentAndTargetValue (knobValues[Knob::depth]);
    feedbackSmoother.setCurrentAndTargetValue (knobValues[Knob::feedback]);

    const bool highpassMode = toggleValues[Toggle::highpass] > 0.0f;
    setClockRateFromPosition (knobValues[Knob::rate], kRateMinHz, kRateMaxHz);
    filters.setPositionsNow (highpassMode ? knobValues[Knob::cutoff] : 0.0f, highpassMode ? 1.0f : knobValues[Knob::cutoff]);
}

} // namespace mbfx::nodes::modulation
