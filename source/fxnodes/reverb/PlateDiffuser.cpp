#include "fxnodes/reverb/PlateDiffuser.h"

#include "dsp/Mappings.h"
#include "dsp/RingRead.h"

#include <emmintrin.h>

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
        const __m128 half = _mm_set1_ps (0.5f);
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (mono + i, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (mono + i), _mm_loadu_ps (right + i)), half));
        for (; i < n; ++i)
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
        // In chunks no longer than lineSize - preDelayLength, no write of a chunk lands where a
        // read of the same chunk comes later, so writing the whole chunk before reading it gives
        // what writing and reading sample by sample gives.
        const int chunkLimit = lineSize - preDelayLength;
        float* const line = preDelayLine.data();

        for (int done = 0; done < n;)
        {
            const int chunk = juce::jmin (n - done, chunkLimit);
            const int readPos = dsp::ringIndexBehind (preDelayWritePos, preDelayLength, lineSize);

            const int firstWrite = juce::jmin (chunk, lineSize - preDelayWritePos);
            std::copy (mono + done, mono + done + firstWrite, line + preDelayWritePos);
            std::copy (mono + done + firstWrite, mono + done + chunk, line);

            if (preDelayLength > 0)
            {
                const int firstRead = juce::jmin (chunk, lineSize - readPos);
                std::copy (line + readPos, line + readPos + firstRead, mono + done);
                std::copy (line, line + (chunk - firstRead), mono + done + firstRead);
            }

            preDelayWritePos += chunk;
            if (preDelayWritePos >= lineSize)
                preDelayWritePos -= lineSize;
            done += chunk;
        }
    }

    auto monoBlock = block.getSingleChannelBlock (0);
    bandwidth.processLowpass (monoBlock, n);

    for (auto& ap : allpasses)
        ap.processInPlace (mono, n);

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
