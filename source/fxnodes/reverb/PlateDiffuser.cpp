#include "fxnodes/reverb/PlateDiffuser.h"

#include "dsp/Mappings.h"
#include "dsp/RingRead.h"
#include "dsp/StateFlush.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::reverb
{

namespace
{
    using dsp::lanes::F4;

    // One sample through a fixed allpass whose ring place is z: u = x - g z stored, y = z + g u.
    inline float allpassSample (float x, float& z, float g) noexcept
    {
        const float old = z;
        const float u = x - g * old;
        z = u;
        return old + g * u;
    }
}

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
        const auto half = F4::splat (0.5f);
        int i = 0;
        for (const int vectorEnd = referencePath ? 0 : n; i + 4 <= vectorEnd; i += 4)
            ((F4::load (mono + i) + F4::load (right + i)) * half).store (mono + i);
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

    lowpassAndAllpasses (mono, n);

    auto monoBlock = block.getSingleChannelBlock (0);

    for (int ch = 1; ch < juce::jmin (channels, 2); ++ch)
        block.getSingleChannelBlock ((size_t) ch).copyFrom (monoBlock);
}

void PlateDiffuser::lowpassAndAllpasses (float* mono, int n) noexcept
{
    // The band-limiting low-pass (OnePoleTpt's recursion on its channel-0 state) and the four
    // allpasses in one pass: in a stretch in which no allpass wraps, each reads only places the
    // stretch has not written, so four low-passed samples at a time go through the allpasses on
    // SSE lanes, each lane doing one sample's operations in their order.
    float s = bandwidth.state[0];
    const float G = bandwidth.G;
    auto lowpass = [&s, G] (float x) noexcept { return dsp::OnePoleTpt::lowpassStep (x, s, G); };

    PlateAllpass& ap0 = allpasses[0];
    PlateAllpass& ap1 = allpasses[1];
    PlateAllpass& ap2 = allpasses[2];
    PlateAllpass& ap3 = allpasses[3];
    const auto g0 = F4::splat (ap0.g), g1 = F4::splat (ap1.g), g2 = F4::splat (ap2.g), g3 = F4::splat (ap3.g);

    for (int i = 0; i < n;)
    {
        int span = juce::jmin (n - i, ap0.length - ap0.writePos, ap1.length - ap1.writePos);
        span = juce::jmin (span, ap2.length - ap2.writePos, ap3.length - ap3.writePos);

        float* const io = mono + i;
        float* const r0 = ap0.buffer.data() + ap0.writePos;
        float* const r1 = ap1.buffer.data() + ap1.writePos;
        float* const r2 = ap2.buffer.data() + ap2.writePos;
        float* const r3 = ap3.buffer.data() + ap3.writePos;

        int j = 0;
        for (const int vectorEnd = referencePath ? 0 : span; j + 4 <= vectorEnd; j += 4)
        {
            const float l0 = lowpass (io[j]);
            const float l1 = lowpass (io[j + 1]);
            const float l2 = lowpass (io[j + 2]);
            const float l3 = lowpass (io[j + 3]);
            auto x = F4::set (l0, l1, l2, l3);
            x = PlateAllpass::processFour (x, r0 + j, g0);
            x = PlateAllpass::processFour (x, r1 + j, g1);
            x = PlateAllpass::processFour (x, r2 + j, g2);
            x = PlateAllpass::processFour (x, r3 + j, g3);
            x.store (io + j);
        }

        for (; j < span; ++j)
        {
            float x = lowpass (io[j]);
            x = allpassSample (x, r0[j], ap0.g);
            x = allpassSample (x, r1[j], ap1.g);
            x = allpassSample (x, r2[j], ap2.g);
            x = allpassSample (x, r3[j], ap3.g);
            io[j] = x;
        }

        for (auto& ap : allpasses)
            ap.advance (span);

        i += span;
    }

    // As the low-pass's own block call leaves its states.
    bandwidth.state[0] = s;
    dsp::flushStateToZero (bandwidth.state[0]);
    dsp::flushStateToZero (bandwidth.state[1]);
}

void PlateDiffuser::reset()
{
    std::fill (preDelayLine.begin(), preDelayLine.end(), 0.0f);
    bandwidth.resetStates();

    for (auto& ap : allpasses)
        ap.clear();
}

} // namespace mbfx::nodes::reverb
