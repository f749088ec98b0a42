#include "dsp/PhaseClock.h"
#include "dsp/Ramps.h"
#include "dsp/UnitWrap.h"

namespace mbfx::dsp
{

namespace
{
    // wrapUnit for a sum known to lie in [0, 2).
    inline float wrapSum (float x) noexcept { return x >= 1.0f ? x - 1.0f : x; }

    // render's loop with a standing rate, for a start phase in [0, 1] and a step and offsets in
    // [0, 1): p + step, p + offset and the left phase + stereo then all lie in [0, 2). The
    // right channel, when there is one, takes the left phase where there is no stereo offset.
    template<bool withOffset, bool withStereo>
    void renderSteady (float* left, float* right, int n, float p, float step, float offset, float stereo) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float a = withOffset ? wrapSum (p + offset) : p;
            left[i] = a;

            if (withStereo)
                right[i] = wrapSum (a + stereo);
            else if (right != nullptr)
                right[i] = a;

            p = wrapSum (p + step);
        }
    }
}

bool PhaseClock::stepsInUnitRange (float p, float step, float offset, float stereo) noexcept
{
    return p >= 0.0f && p <= 1.0f && step >= 0.0f && step < 1.0f
           && offset >= 0.0f && offset < 1.0f && stereo >= 0.0f && stereo < 1.0f;
}

float PhaseClock::stepPhase (float p, float step, int numSteps) noexcept
{
    if (stepsInUnitRange (p, step, 0.0f, 0.0f))
    {
        for (int i = 0; i < numSteps; ++i)
            p = wrapSum (p + step);
        return p;
    }

    for (int i = 0; i < numSteps; ++i)
        p = wrapUnit (p + step);
    return p;
}

void PhaseClock::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax ((float) spec.sampleRate, 1000.0f);
    invSampleRate = 1.0f / sampleRate;

    rate.reset (stepCount (sampleRate, rateRampSeconds));

    phase = 0.0f;
    prepared = true;
    samplesPerBeat = sampleRate * 60.0f / bpm;
}

void PhaseClock::setTempo (float newBpm) noexcept
{
    bpm = newBpm >= minBpm ? newBpm : minBpm;
    samplesPerBeat = sampleRate * 60.0f / bpm;
}

bool PhaseClock::rendersInUnitRange() const noexcept
{
    const float hz = rate.getCurrentValue();
    if (rate.isSmoothing() || ! std::isfinite (hz) || ! std::isfinite (rate.getTargetValue()))
        return false;

    return stepsInUnitRange (std::isfinite (phase) ? phase : 0.0f, hz * invSampleRate, phaseOffset,
                             stereoOffset.load (std::memory_order_relaxed));
}

bool PhaseClock::isRateRamping() const noexcept
{
    return rate.isSmoothing() && std::isfinite (rate.getCurrentValue()) && std::isfinite (rate.getTargetValue());
}

void PhaseClock::advance (int numSamples) noexcept
{
    jassert (! isRateRamping());
    if (numSamples <= 0)
        return;

    if (! std::isfinite (rate.getCurrentValue()) || ! std::isfinite (rate.getTargetValue()))
        rate.setCurrentAndTargetValue (0.0f);

    // render's end phase for a block without a ramp.
    const float p0 = std::isfinite (phase) ? phase : 0.0f;
    const float step = rate.getCurrentValue() * invSampleRate;
    phase = wrapUnit ((float) numSamples * step + p0);

    if (! std::isfinite (phase))
        phase = 0.0f;
}

bool PhaseClock::render (const juce::dsp::AudioBlock<float>& out, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, (int) out.getNumSamples());
    const int channels = juce::jmin (2, (int) out.getNumChannels());

    if (n <= 0 || channels <= 0)
        return false;

    // A rate that is not a number would leave the phase undefined for good.
    if (! std::isfinite (rate.getCurrentValue()) || ! std::isfinite (rate.getTargetValue()))
        rate.setCurrentAndTargetValue (0.0f);

    const float p0 = std::isfinite (phase) ? phase : 0.0f;
    const bool ramping = rate.isSmoothing();
    const float offset = phaseOffset;
    const float stereo = stereoOffset.load (std::memory_order_relaxed);

    float* left = out.getChannelPointer (0);
    float* right = channels > 1 ? out.getChannelPointer (1) : nullptr;

    float p = p0;
    float step = 0.0f;

    if (! ramping && stepsInUnitRange (p0, rate.getCurrentValue() * invSampleRate, offset, stereo))
    {
        // Every sum below lies in [0, 2), where wrapUnit is one compare and subtract: the
        // loops write the same values without the range tests and branches.
        step = rate.getCurrentValue() * invSampleRate;

        if (offset == 0.0f && (right == nullptr || stereo == 0.0f))
        {
            renderSteady<false, false> (left, right, n, p, step, offset, stereo);
        }
        else if (offset == 0.0f)
        {
            renderSteady<false, true> (left, right, n, p, step, offset, stereo);
        }
        else if (right == nullptr || stereo == 0.0f)
        {
            renderSteady<true, false> (left, right, n, p, step, offset, stereo);
        }
        else
        {
            renderSteady<true, true> (left, right, n, p, step, offset, stereo);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float a = offset == 0.0f ? p : wrapUnit (p + offset);
            left[i] = a;

            if (right != nullptr)
                right[i] = stereo != 0.0f ? wrapUnit (a + stereo) : a;

            step = (ramping ? rate.getNextValue() : rate.getCurrentValue()) * invSampleRate;
            p = wrapUnit (p + step);
        }
    }

    // Without a ramp the end phase comes from the block start in one step, so rounding does
    // not accumulate sample by sample.
    phase = ramping ? p : wrapUnit ((float) n * step + p0);

    if (! std::isfinite (phase))
        phase = 0.0f;

    return p0 > phase;
}

} // namespace mbfx::dsp
