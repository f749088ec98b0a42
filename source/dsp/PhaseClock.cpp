#include "dsp/PhaseClock.h"
#include "dsp/Ramps.h"
#include "dsp/UnitWrap.h"

namespace mbfx::dsp
{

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

    for (int i = 0; i < n; ++i)
    {
        const float a = offset == 0.0f ? p : wrapUnit (p + offset);
        left[i] = a;

        if (right != nullptr)
            right[i] = stereo != 0.0f ? wrapUnit (a + stereo) : a;

        step = (ramping ? rate.getNextValue() : rate.getCurrentValue()) * invSampleRate;
        p = wrapUnit (p + step);
    }

    // Without a ramp the end phase comes from the block start in one step, so rounding does
    // not accumulate sample by sample.
    phase = ramping ? p : wrapUnit ((float) n * step + p0);

    if (! std::isfinite (phase))
        phase = 0.0f;

    return p0 > phase;
}

} // namespace mbfx::dsp
