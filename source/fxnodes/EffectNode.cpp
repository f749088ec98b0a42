#include "fxnodes/EffectNode.h"

namespace mbfx::nodes
{

EffectNode::EffectNode() = default;

EffectNode::~EffectNode() = default;

void EffectNode::delayLinePrepared()
{
    delayBlock.clear();
}

void EffectNode::setLfoTempo (float newBpm) noexcept
{
    bpm = newBpm;

    if (clock != nullptr)
    {
        // Written so that a tempo that is not a number also gets the 10 bpm floor.
        clock->bpm = newBpm >= 10.0f ? newBpm : 10.0f;
        clock->samplesPerBeat = clock->sampleRate * 60.0f / clock->bpm;
    }
}

bool EffectNode::prepareTptFilters (const juce::dsp::ProcessSpec& lowpassSpec)
{
    highpass = std::make_unique<dsp::OnePoleTpt>();
    lowpass = std::make_unique<dsp::OnePoleTpt>();

    highpass->setup (spec);
    lowpass->setup (lowpassSpec);

    return highpass != nullptr && lowpass != nullptr;
}

void EffectNode::setFilterRanges (float hpMin, float hpMax, float lpMin, float lpTop) noexcept
{
    highpassMin = hpMin;
    highpassMax = hpMax;
    lowpassMin = lpMin;
    lowpassMax = juce::jmax (lpMin, juce::jmin (lpTop, (float) spec.sampleRate * 0.5f));
}

void EffectNode::processTptFilters (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    highpass->processHighpass (block, numSamples);
    lowpass->processLowpass (block, numSamples);
}

void EffectNode::resetTptFilterStates() noexcept
{
    if (highpass != nullptr)
        highpass->resetStates();
    if (lowpass != nullptr)
        lowpass->resetStates();
}

bool EffectNode::prepareLfoClock (const juce::dsp::ProcessSpec& blockSpec)
{
    clock = std::make_unique<dsp::PhaseClock>();
    clock->prepare (spec);

    workBlock = juce::dsp::AudioBlock<float> (workStorage, 2, (size_t) blockSpec.maximumBlockSize);

    return clock != nullptr && workBlock.getNumSamples() > 0;
}

bool EffectNode::prepareSlewFollower (const juce::dsp::ProcessSpec& blockSpec,
                                            float riseSeconds, float fallSeconds)
{
    followerBlock = juce::dsp::AudioBlock<float> (followerStorage, 2, (size_t) blockSpec.maximumBlockSize);
    followerBlock.clear();

    follower = std::make_unique<dsp::SlewFollower>();
    follower->sampleRate = (float) spec.sampleRate;
    follower->riseCoefficient = dsp::SlewFollower::coefficientFor (riseSeconds, follower->sampleRate);
    follower->fallCoefficient = dsp::SlewFollower::coefficientFor (fallSeconds, follower->sampleRate);
    follower->resetStates();

    followerBlock.clear();

    return follower != nullptr && followerBlock.getNumSamples() > 0;
}

bool EffectNode::prepareDelayLine (int n)
{
    delayRingLength = n - 1;

    // At least one sample, so that the three pointers always address the line.
    const int length = juce::jmax (1, n);
    delayBlock = juce::dsp::AudioBlock<float> (delayStorage, 2, (size_t) length);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        float* data = delayBlock.getChannelPointer (ch);
        delayFirst[ch] = data;
        delayLast[ch] = data + (length - 1);
        delaySecondLast[ch] = data + juce::jmax (0, length - 2);
    }

    delayLinePrepared();

    return n >= 1 && delayBlock.getNumSamples() > 0;
}

float EffectNode::laneMaximum (const juce::dsp::AudioBlock<float>& lanes, int laneIndex, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, (int) lanes.getNumSamples());

    if (laneIndex < 0 || laneIndex >= (int) lanes.getNumChannels() || n <= 0)
        return 0.0f;

    const float* data = lanes.getChannelPointer ((size_t) laneIndex);
    float maximum = data[0];

    for (int i = 1; i < n; ++i)
        maximum = juce::jmax (maximum, data[i]);

    return maximum;
}

float EffectNode::readKnobWithLane (float knob, const juce::dsp::AudioBlock<float>& lanes,
                                          const bool laneActive[5], int knobIndex, int numSamples,
                                          float low, float high) noexcept
{
    if (laneActive == nullptr || knobIndex < 0 || knobIndex >= 5 || ! laneActive[knobIndex])
        return knob;

    const float v = knob + laneMaximum (lanes, knobIndex, numSamples);

    // A lane sample that is not a number must not reach the node's coefficients.
    if (std::isnan (v))
        return low;

    return juce::jlimit (low, high, v);
}

float EffectNode::readKnobWithLane (const FxNodeParams& params, const juce::dsp::AudioBlock<float>& lanes,
                                          const bool laneActive[5], int knobIndex, int numSamples,
                                          float low, float high) noexcept
{
    return readKnobWithLane (params.knob (knobIndex).load (std::memory_order_relaxed),
                             lanes, laneActive, knobIndex, numSamples, low, high);
}

float EffectNode::decibelsToGainWithFloor (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}

float EffectNode::gainKnobToLinear (float v) noexcept
{
    return decibelsToGainWithFloor (12.0f * v);
}

float EffectNode::levelKnobToLinear (float v) noexcept
{
    return decibelsToGainWithFloor (12.0f * v - 12.0f);
}

void EffectNode::restartFadeIn (juce::SmoothedValue<float>& fadeIn, double sampleRate) noexcept
{
    fadeIn.reset (sampleRate, fadeInSeconds);
    fadeIn.setCurrentAndTargetValue (0.0f);
    fadeIn.setTargetValue (1.0f);
}

float EffectNode::mapFilterPosition (float p, float minHz, float maxHz) noexcept
{
    const float logMin = std::log (minHz);
    return std::exp (logMin + (std::log (maxHz) - logMin) * p);
}

void EffectNode::setHighpassPosition (float p) noexcept
{
    if (highpass != nullptr)
        highpass->setCutoff (mapFilterPosition (juce::jlimit (minFilterPosition, maxFilterPosition, p),
                                                highpassMin, highpassMax));
}

void EffectNode::setLowpassPosition (float p) noexcept
{
    if (lowpass != nullptr)
        lowpass->setCutoff (mapFilterPosition (juce::jlimit (minFilterPosition, maxFilterPosition, p),
                                               lowpassMin, lowpassMax));
}

void EffectNode::setClockRateFromPosition (float v, float minHz, float maxHz) noexcept
{
    if (clock != nullptr)
        clock->setRateNow (std::abs (mapFilterPosition (v, minHz, maxHz)));
}

} // namespace mbfx::nodes
