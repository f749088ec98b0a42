#include "fxnodes/reverb/PlateDiffuser.h"

#include "dsp/Mappings.h"
#include "dsp/RingRead.h"

namespace mbfx::nodes::reverb
{

PlateDiffuser::PlateDiffuser()
{
    bandwidth.cutoff = bandwidthHz;
    bandwidth.setup (juce::dsp::ProcessSpec { 44100.0, 512, 2 });
}

PlateDiffuser::~PlateDiffuser() = default;

void PlateDiffuser::prepare (const juce::dsp::ProcessSpec& spec)
{
    const float fs = (float) spec.sampleRate;

    bandwidth.cutoff = bandwidthHz;
    bandwidth.setup (spec);

    for (auto& ap : allpasses)
    {
        if (ap.sampleRate != fs)
        {
            ap.sampleRate = fs;
            ap.setup();
        }
        ap.clear();
    }

    sampleRate = fs;

    preDelaySmoother.reset (spec.sampleRate, (double) preDelayRampSeconds);
    preDelaySmoother.setCurrentAndTargetValue (preDelaySmoother.getTargetValue());

    preDelayLine.assign ((size_t) juce::jmax (1, (int) fs), 0.0f);
    preDelayWritePos = 0;
    preDelayChanged = true;

    // Lengths are truncations of fs x (N / fs) in single precision.
    for (int k = 0; k < 4; ++k)
    {
        allpasses[k].delaySeconds = (float) allpassSamples[k] / fs;
        allpasses[k].g = allpassCoefficients[k];
        allpasses[k].setup();
    }

    reset();
}

void PlateDiffuser::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();
    const int channels = (int) block.getNumChannels();

    if (preDelaySmoother.isSmoothing())
    {
        const float p = juce::jmax (preDelaySmoother.getNextValue(), 0.0f);
        preDelaySeconds = juce::jmax (dsp::expCurve01 (p) * maxPreDelaySeconds, 0.0f);
        preDelayChanged = true;
    }

    if (channels < 1 || n < 1)
        return;

    float* mono = block.getChannelPointer (0);

    if (channels >= 2)
    {
        const float* right = block.getChannelPointer (1);
        for (int i = 0; i < n; ++i)
            mono[i] = (mono[i] + right[i]) * 0.5f;
    }

    const int lineSize = (int) preDelayLine.size();

    if (preDelayChanged)
    {
        // The line holds one second; the longest pre-delay needs a quarter of it.
        preDelayLength = juce::jlimit (0, juce::jmax (0, lineSize - 1), (int) (preDelaySeconds * sampleRate));
        preDelayChanged = false;
    }

    if (lineSize > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            preDelayLine[(size_t) preDelayWritePos] = mono[i];

            if (preDelayLength > 0)
                mono[i] = preDelayLine[(size_t) dsp::ringIndexBehind (preDelayWritePos, preDelayLength, lineSize)];

            if (++preDelayWritePos >= lineSize)
                preDelayWritePos = 0;
        }
    }

    auto monoBlock = block.getSingleChannelBlock (0);
    bandwidth.processLowpass (monoBlock, n);

    for (auto& ap : allpasses)
        for (int i = 0; i < n; ++i)
            mono[i] = ap.process (mono[i]);

    for (int ch = 1; ch < juce::jmin (channels, 2); ++ch)
        block.getSingleChannelBlock ((size_t) ch).copyFrom (monoBlock);
}

void PlateDiffuser::reset()
{
    std::fill (preDelayLine.begin(), preDelayLine.end(), 0.0f);
    bandwidth.resetStates();

    for (auto& ap : allpasses)
        ap.clear();
}

} // namespace mbfx::nodes::reverb
