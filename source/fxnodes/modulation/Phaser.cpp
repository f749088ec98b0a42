#include "fxnodes/modulation/Phaser.h"

#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"
#include "dsp/TanhApprox.h"

namespace mbfx::nodes::modulation
{

namespace
{
    constexpr float kInputFactor = 0.25f;
    constexpr float kOutputFactor = 4.0f;

    constexpr float kRateRampSeconds = 0.0005f;
    constexpr float kDepthRampSeconds = 0.01f;
    constexpr float kWidthRampSeconds = 0.0005f;
    constexpr float kFeedbackRampSeconds = 0.0005f;

    constexpr float kRateMinHz = 0.05f, kRateMaxHz = 10.0f;
    constexpr float kHpMinHz = 250.0f, kHpMaxHz = 1000.0f;
    constexpr float kLpMinHz = 300.0f, kLpTopHz = 13000.0f;
}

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
    widthSmoother.setTargetValue (params.button2.load (std::memory_order_relaxed) > 0.0f ? 0.9f : 0.0f);

    rateSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 0, numSamples, 0.0f, 1.0f));

    if (rateSmoother.isSmoothing() || coefficientsPending)
        setClockRateFromPosition (rateSmoother.getNextValue(), kRateMinHz, kRateMaxHz);

    depthSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 1, numSamples, 0.0f, 1.0f));
    feedbackSmoother.setTargetValue (readKnobWithLane (params, lanes, laneActive, 2, numSamples, 0.001f, 1.0f));

    // The Cutoff position is clamped where it becomes a cutoff, not here.
    float cutoff = params.knob4.load (std::memory_order_relaxed);
    if (laneActive[3])
        cutoff += laneMaximum (lanes, 3, numSamples);

    filters.setTonePosition (cutoff, params.button4.load (std::memory_order_relaxed) > 0.0f);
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
    // rest only the clock's phases are rendered, and the curve and the depth are applied to
    // the phases the loop reads: per read sample the same operations as the full passes.
    const bool sparse = ! depthSmoother.isSmoothing();
    const float depth = depthSmoother.getTargetValue();
    if (sparse)
        renderPhases (n);
    else
    {
        renderModulation (curveTable, n);
        scaleModulation (depthSmoother, n);
    }
    const auto modulationAt = [this, sparse, depth] (const float* channel, int i)
    {
        return sparse ? curveTable.processSample (channel[i]) * depth : channel[i];
    };

    for (auto& channel : stages)
        for (auto& stage : channel)
            dsp::flushStateToZero (stage.s);

    auto& hp = filters.highpass;
    auto& lp = filters.lowpass;
    const float* mod[2] = { modulationChannel (0), modulationChannel (1) };
    const float wSpan = wMax - wMin;

    // Both channels in one loop, so that their feedback loops (six stages, the saturator and
    // two filters: one long chain of dependent steps per sample) overlap. The coefficient
    // countdown is shared: it runs through channel 0's samples of the block and then through
    // channel 1's, so channel 1 starts where channel 0's count ends.
    int count0 = coefficientCountdown;
    int count1 = coefficientCountdown;
    for (int i = 0; i < n; ++i)
        if (--count1 <= 0)
            count1 = coefficientInterval;

    float* io0 = block.getChannelPointer (0);
    float* io1 = block.getChannelPointer (1);
    float s0[numStages], s1[numStages];
    for (int k = 0; k < numStages; ++k)
    {
        s0[k] = stages[0][k].s;
        s1[k] = stages[1][k].s;
    }
    float a0 = stages[0][0].a, a1 = stages[1][0].a;
    bool set0 = false, set1 = false;
    float fb0 = feedback[0], fb1 = feedback[1];
    float hs0 = hp.state[0], hs1 = hp.state[1], ls0 = lp.state[0], ls1 = lp.state[1];
    const float hg = hp.G, lg = lp.G;

    for (int i = 0; i < n; ++i)
    {
        float x0 = io0[i] + fb0;
        float x1 = io1[i] + fb1;

        if (--count0 <= 0)
        {
            count0 = coefficientInterval;
            const float w = wMin + wSpan * modulationAt (mod[0], i);
            a0 = (1.0f - w) / (1.0f + w);
            set0 = true;
        }

        if (--count1 <= 0)
        {
            count1 = coefficientInterval;
            const float w = wMin + wSpan * modulationAt (mod[1], i);
            a1 = (1.0f - w) / (1.0f + w);
            set1 = true;
        }

        for (int k = 0; k < numStages; ++k)
        {
            const float y0 = s0[k] - a0 * x0;
            s0[k] = x0 + a0 * y0;
            x0 = y0;
            const float y1 = s1[k] - a1 * x1;
            s1[k] = x1 + a1 * y1;
            x1 = y1;
        }

        fb0 = dsp::OnePoleTpt::lowpassStep (dsp::OnePoleTpt::highpassStep (dsp::tanhApprox (g * x0), hs0, hg), ls0, lg);
        fb1 = dsp::OnePoleTpt::lowpassStep (dsp::OnePoleTpt::highpassStep (dsp::tanhApprox (g * x1), hs1, hg), ls1, lg);

        io0[i] = x0;
        io1[i] = x1;
    }

    for (int k = 0; k < numStages; ++k)
    {
        stages[0][k].s = s0[k];
        stages[1][k].s = s1[k];
        if (set0)
            stages[0][k].a = a0;
        if (set1)
            stages[1][k].a = a1;
    }
    coefficientCountdown = count1;
    feedback[0] = fb0;
    feedback[1] = fb1;
    hp.state[0] = hs0;
    hp.state[1] = hs1;
    lp.state[0] = ls0;
    lp.state[1] = ls1;

    dsp::flushStateToZero (feedback[0]);
    dsp::flushStateToZero (feedback[1]);
}

void Phaser::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    widthSmoother.setCurrentAndTargetValue (toggleValues[1] > 0.0f ? 0.9f : 0.0f);
    rateSmoother.setCurrentAndTargetValue (knobValues[0]);
    depthSmoother.setCurrentAndTargetValue (knobValues[1]);
    feedbackSmoother.setCurrentAndTargetValue (knobValues[2]);

    const bool highpassMode = toggleValues[3] > 0.0f;
    setClockRateFromPosition (knobValues[0], kRateMinHz, kRateMaxHz);
    filters.setPositionsNow (highpassMode ? knobValues[3] : 0.0f, highpassMode ? 1.0f : knobValues[3]);
}

} // namespace mbfx::nodes::modulation
