/*
 * Runs the block frame shared by every effect node and supplies helpers that nodes use to read
 * their controls. process cuts the block to maxBlock, lets the node update its parameters, then
 * applies the fade-in, the input scale, the node's own samples, the output scale and the output
 * gain in that order. The two node steps do nothing here. laneMaximum and readKnobWithLane turn a
 * knob plus its modulation lane into one value per block. The two knob laws map 0..1 onto decibel
 * ranges.
 */
#include "fxnodes/EffectNode.h"

#include "dsp/Decibels.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes
{

namespace
{
    // The compiler vectorises the loop for the width it is built for: eight lanes on AVX.
    void scaleTwice (float* d, int numSamples, float first, float second) noexcept
    {
        dsp::lanes::runWidest (
            true, [] (auto, float* p, int n, float a, float b) {
                // Multiplying by a first and then by b keeps the rounding of two separate passes,
                // so this fused loop matches scaling by outputScale and then by the gain;
                // multiplying by a * b could differ in the last bit.
                for (int i = 0; i < n; ++i)
                    p[i] = (p[i] * a) * b;
            },
            d, numSamples, first, second);
    }
}

EffectNode::EffectNode() = default;

EffectNode::~EffectNode() = default;

void EffectNode::process (juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::AudioBlock<float>& lanes,
                          const FxNodeParams& params,
                          const bool laneActive[5],
                          int numSamples)
{
    auto& io = context.getOutputBlock();
    // An unprepared node has maxBlock 0, so n is 0 and the block is left alone; a 512-sample block
    // with maxBlock 256 has only its first 256 samples processed.
    const int n = juce::jmin (numSamples, (int) io.getNumSamples(), maxBlock);

    if (n <= 0 || (int) io.getNumChannels() < frame.minChannels)
        return;

    // Parameters are read before any sample is touched, and with the settled length n, so lane
    // maxima cover exactly the samples processed.
    updateParameters (lanes, params, laneActive, n);

    auto block = io.getSubBlock (0, (size_t) n);

    // A finished fade-in rests at 1 and is skipped; while it ramps, each sample takes the next
    // fade value, so the ramp advances n steps per block.
    if (frame.fadeIn != nullptr && frame.fadeIn->isSmoothing())
        block.multiplyBy (*frame.fadeIn);

    if (frame.inputScale != 1.0f)
        block.multiplyBy (frame.inputScale);

    processSamples (block, lanes, laneActive, n);

    // A ramping gain is applied per sample after the scale; this path returns early because the
    // one-pass loop below only handles a gain at rest.
    if (frame.outputGain != nullptr && frame.outputGain->isSmoothing())
    {
        if (frame.outputScale != 1.0f)
            block.multiplyBy (frame.outputScale);
        block.multiplyBy (*frame.outputGain);
        return;
    }

    // The output scale and a standing output gain in one pass, each sample scaled by the one and
    // then the other as two passes would; a factor of exactly 1 changes nothing and is skipped.
    const float scale = frame.outputScale;
    // A gain at rest is read through its target value; a node with no output gain counts as gain
    // 1.
    const float gain = frame.outputGain != nullptr ? frame.outputGain->getTargetValue() : 1.0f;
    if (scale == 1.0f && gain == 1.0f)
        return;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* d = block.getChannelPointer (ch);
        // When one factor is 1, a single vector multiply suffices; with scale 0.5 and gain 2,
        // scaleTwice turns each sample x into (x * 0.5) * 2.
        if (gain == 1.0f)
            juce::FloatVectorOperations::multiply (d, scale, n);
        else if (scale == 1.0f)
            juce::FloatVectorOperations::multiply (d, gain, n);
        else
            scaleTwice (d, n, scale, gain);
    }
}

void EffectNode::updateParameters (const juce::dsp::AudioBlock<float>&, const FxNodeParams&, const bool[5], int)
{
}

void EffectNode::processSamples (const juce::dsp::AudioBlock<float>&, const juce::dsp::AudioBlock<float>&,
                                 const bool[5], int)
{
}

float EffectNode::laneMaximum (const juce::dsp::AudioBlock<float>& lanes, int laneIndex, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, (int) lanes.getNumSamples());

    // A missing lane channel, an empty lane block or a non-positive count gives 0, meaning no
    // modulation.
    if (laneIndex < 0 || laneIndex >= (int) lanes.getNumChannels() || n <= 0)
        return 0.0f;

    const float* data = lanes.getChannelPointer ((size_t) laneIndex);
    // Starting from the first sample rather than from 0 lets an all-negative lane report its true
    // maximum: samples -0.4 and -0.2 give -0.2.
    float maximum = data[0];

    for (int i = 1; i < n; ++i)
        maximum = juce::jmax (maximum, data[i]);

    return maximum;
}

float EffectNode::readKnobWithLane (float knob, const juce::dsp::AudioBlock<float>& lanes,
                                    const bool laneActive[5], int knobIndex, int numSamples,
                                    float low, float high) noexcept
{
    // A null flag array or an index outside 0..4 also falls back to the raw knob.
    if (laneActive == nullptr || knobIndex < 0 || knobIndex >= 5 || ! laneActive[knobIndex])
        return knob;

    // Knob 0.8 with lane samples 0.1, 0.4 and -0.3 gives 1.2, which the clamp below brings down to
    // high when high is 1.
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

float EffectNode::gainKnobToLinear (float v) noexcept
{
    // v = 0.5 gives 6 dB and v = 0 gives 0 dB, so this law only boosts.
    return dsp::gainFromDecibels (12.0f * v);
}

float EffectNode::levelKnobToLinear (float v) noexcept
{
    // v = 0 gives -12 dB and v = 1 gives 0 dB, so this law only attenuates.
    return dsp::gainFromDecibels (12.0f * v - 12.0f);
}

void EffectNode::restartFadeIn (juce::SmoothedValue<float>& fadeIn, double sampleRate) noexcept
{
    // reset alone leaves the value at its old target (1 after a finished fade), so the value is
    // forced to 0 next and only then aimed at 1; at 48 kHz the 0.3 s ramp takes 14400 steps.
    fadeIn.reset (sampleRate, fadeInSeconds);
    fadeIn.setCurrentAndTargetValue (0.0f);
    fadeIn.setTargetValue (1.0f);
}

} // namespace mbfx::nodes
