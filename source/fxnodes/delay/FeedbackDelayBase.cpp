#include "fxnodes/delay/FeedbackDelayBase.h"

#include "dsp/TanhApprox.h"

namespace mbfx::nodes::delay
{

FeedbackDelayBase::~FeedbackDelayBase() = default;

int FeedbackDelayBase::ringSamplesFor (double sampleRate) noexcept
{
    // trunc(fs x 1.3) with 1.3 as the single-precision constant, taken to double.
    const auto nominal = (int) (sampleRate * (double) 1.3f);

    // The longest read needs D + 1 <= ring length with D up to floor(1.3 fs) (+1 for rounding of
    // the time times the ratio); the ring is one sample shorter than the line.
    constexpr int extra = 4;
    return juce::jmax (nominal, 1) + extra;
}

void FeedbackDelayBase::prepareLoop (const juce::dsp::ProcessSpec& newSpec, float hpMin, float hpMax,
                                       float lpMin, float lpTop)
{
    spec = newSpec;
    sampleRateF = (float) spec.sampleRate;

    prepareDelayLine (ringSamplesFor (spec.sampleRate));
    writePos[0] = writePos[1] = 0;

    prepareSlewFollower (spec, delay::kGlideSeconds, delay::kGlideSeconds);
    glide.restart();

    prepareTptFilters (spec);

    delay::prepareSmoother (writeGain.gain, spec.sampleRate, kWriteGainSeconds);
    delay::prepareSmoother (feedback, spec.sampleRate, kControlSeconds);
    delay::prepareSmoother (crossFeedback, spec.sampleRate, kControlSeconds);
    delay::prepareSmoother (tone.highpassPosition, spec.sampleRate, kControlSeconds);
    delay::prepareSmoother (tone.lowpassPosition, spec.sampleRate, kControlSeconds);

    setFilterRanges (hpMin, hpMax, lpMin, lpTop);

    reader[0].lastTime = reader[1].lastTime = -1.0f;
}

void FeedbackDelayBase::resetLoop() noexcept
{
    delayLinePrepared();
    tone.resetToTargets (*this);
    writeGain.restAtOne();
}

void FeedbackDelayBase::storeTimes (float time0, float time1) noexcept
{
    if (time0 != times[0] || time1 != times[1])
    {
        times[0] = time0;
        times[1] = time1;
        writeGain.duck();
    }

    if (coefficientsPending && follower != nullptr)
        glide.startAt (*follower, times[0], times[1]);
}

void FeedbackDelayBase::finishParameterUpdate() noexcept
{
    tone.updateCoefficients (*this, coefficientsPending);
    coefficientsPending = false;
}

void FeedbackDelayBase::glideTimes (int numSamples) noexcept
{
    if (follower != nullptr)
        glide.glide (*follower, followerBlock, numSamples);
}

void FeedbackDelayBase::runDelayLoop (const juce::dsp::AudioBlock<float>& block, int numSamples,
                                        float g, float w, float xf, bool alwaysCrossed) noexcept
{
    const int channels = juce::jmin (2, (int) block.getNumChannels());
    const float* time0 = followerBlock.getChannelPointer (0);
    const float* time1 = followerBlock.getChannelPointer (1);
    float* io0 = block.getChannelPointer (0);
    float* io1 = channels > 1 ? block.getChannelPointer (1) : nullptr;

    delay::LoopFilter filter (*this);
    const float keep = 1.0f - xf;

    for (int j = 0; j < numSamples; ++j)
    {
        const float d0 = readDelayed (0, time0[j]);

        if (io1 != nullptr)
        {
            const float d1 = readDelayed (1, time1[j]);
            const float fb0 = alwaysCrossed ? dsp::tanhApprox (g * d1) : dsp::tanhApprox (g * (keep * d0 + xf * d1));
            const float fb1 = alwaysCrossed ? dsp::tanhApprox (g * d0) : dsp::tanhApprox (g * (keep * d1 + xf * d0));

            writeFiltered (0, (io0[j] + fb0) * w, filter);
            writeFiltered (1, (io1[j] + fb1) * w, filter);
            io0[j] = d0;
            io1[j] = d1;
        }
        else
        {
            writeFiltered (0, (io0[j] + dsp::tanhApprox (g * d0)) * w, filter);
            io0[j] = d0;
        }
    }

    filter.finish();
}

void FeedbackDelayBase::process (juce::dsp::ProcessContextReplacing<float>& context,
                                   const juce::dsp::AudioBlock<float>& lanes,
                                   const FxNodeParams& params,
                                   const bool laneActive[5],
                                   int numSamples)
{
    auto& io = context.getOutputBlock();
    const int n = juce::jmin (numSamples, (int) io.getNumSamples(), (int) followerBlock.getNumSamples());
    if (n <= 0 || follower == nullptr)
        return;

    auto block = io.getSubBlock (0, (size_t) n);

    updateParameters (lanes, params, laneActive, n);
    block.multiplyBy (kInputScale);
    const float w = nextWriteGain();
    processSamples (block, lanes, laneActive, n, w);
    block.multiplyBy (outputScale);
}

void FeedbackDelayBase::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    FxNodeParams params;
    params.storeAll (knobValues, toggleValues);

    const bool noLanes[5] = { false, false, false, false, false };
    updateParameters ({}, params, noLanes, 0);
    settleControls();
}

void FeedbackDelayBase::settleControls() noexcept
{
    feedback.setCurrentAndTargetValue (feedback.getTargetValue());
    crossFeedback.setCurrentAndTargetValue (crossFeedback.getTargetValue());
    writeGain.restAtOne();
    tone.settle (*this);

    if (follower != nullptr)
        glide.startAt (*follower, times[0], times[1]);
}

} // namespace mbfx::nodes::delay
