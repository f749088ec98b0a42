#include "dsp/FilterPair.h"
#include "dsp/StateFlush.h"

#include "dsp/Mappings.h"
#include "dsp/Ramps.h"

namespace mbfx::dsp
{

FilterPair::Ranges FilterPair::Ranges::heldToNyquist (double sampleRate, float highpassBottom, float highpassTop,
                                                      float lowpassBottom, float lowpassTop) noexcept
{
    const float nyquist = (float) sampleRate * 0.5f;

    Ranges r;
    r.highpassMin = highpassBottom;
    r.highpassMax = juce::jmax (juce::jmin (nyquist, highpassTop), highpassBottom);
    r.lowpassMin = lowpassBottom;
    r.lowpassMax = juce::jmax (juce::jmin (nyquist, lowpassTop), lowpassBottom);
    return r;
}

FilterPair::Ranges FilterPair::Ranges::lowpassHeldToNyquist (double sampleRate, float highpassBottom, float highpassTop,
                                                             float lowpassBottom, float lowpassTop) noexcept
{
    Ranges r;
    r.highpassMin = highpassBottom;
    r.highpassMax = highpassTop;
    r.lowpassMin = lowpassBottom;
    r.lowpassMax = juce::jmax (lowpassBottom, juce::jmin (lowpassTop, (float) sampleRate * 0.5f));
    return r;
}

FilterPair::FilterPair() noexcept = default;

void FilterPair::prepare (const juce::dsp::ProcessSpec& spec, const Ranges& newRanges)
{
    highpass = {};
    lowpass = {};
    highpass.setup (spec);
    lowpass.setup (spec);

    ranges = newRanges;

    const int steps = stepCount (spec.sampleRate, rampSeconds);
    highpassPosition.reset (steps);
    lowpassPosition.reset (steps);
}

void FilterPair::restAtTargets() noexcept
{
    highpassPosition.setCurrentAndTargetValue (highpassPosition.getTargetValue());
    lowpassPosition.setCurrentAndTargetValue (lowpassPosition.getTargetValue());

    highpass.setCutoff (mapLogRangePrecise (highpassPosition.getTargetValue(), ranges.highpassMin, ranges.highpassMax));
    lowpass.setCutoff (mapLogRangePrecise (lowpassPosition.getTargetValue(), ranges.lowpassMin, ranges.lowpassMax));
}

void FilterPair::setTargets (float highpassTarget, float lowpassTarget) noexcept
{
    setTargetIfChanged (highpassPosition, highpassTarget);
    setTargetIfChanged (lowpassPosition, lowpassTarget);
}

void FilterPair::setTonePosition (float v, bool highpassMode) noexcept
{
    if (highpassMode)
        setTargets (v, 1.0f);
    else
        setTargets (0.0f, v);
}

float FilterPair::cutoffAt (float position, float minHz, float maxHz) noexcept
{
    return mapLogRangePrecise (juce::jlimit (minPosition, maxPosition, position), minHz, maxHz);
}

void FilterPair::update (bool force) noexcept
{
    if (highpassPosition.isSmoothing() || force)
        highpass.setCutoff (cutoffAt (highpassPosition.getNextValue(), ranges.highpassMin, ranges.highpassMax));

    if (lowpassPosition.isSmoothing() || force)
        lowpass.setCutoff (cutoffAt (lowpassPosition.getNextValue(), ranges.lowpassMin, ranges.lowpassMax));
}

void FilterPair::update (float highpassTarget, float lowpassTarget, bool force) noexcept
{
    setTargets (highpassTarget, lowpassTarget);
    update (force);
}

void FilterPair::setPositionsNow (float newHighpass, float newLowpass) noexcept
{
    highpassPosition.setCurrentAndTargetValue (newHighpass);
    lowpassPosition.setCurrentAndTargetValue (newLowpass);
    update (true);
}

void FilterPair::settle() noexcept
{
    setPositionsNow (highpassPosition.getTargetValue(), lowpassPosition.getTargetValue());
}

void FilterPair::process (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    // Both filters and both channels in one pass, so that the four recursions overlap instead
    // of running one after another; per sample the same steps as the high-pass over the block
    // followed by the low-pass.
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());
    const int channels = juce::jmin (2, (int) block.getNumChannels());
    const float hg = highpass.G, lg = lowpass.G;

    if (channels == 2)
    {
        float* left = block.getChannelPointer (0);
        float* right = block.getChannelPointer (1);
        float h0 = highpass.state[0], h1 = highpass.state[1], l0 = lowpass.state[0], l1 = lowpass.state[1];
        for (int i = 0; i < n; ++i)
        {
            left[i] = OnePoleTpt::lowpassStep (OnePoleTpt::highpassStep (left[i], h0, hg), l0, lg);
            right[i] = OnePoleTpt::lowpassStep (OnePoleTpt::highpassStep (right[i], h1, hg), l1, lg);
        }
        highpass.state[0] = h0;
        highpass.state[1] = h1;
        lowpass.state[0] = l0;
        lowpass.state[1] = l1;
    }
    else if (channels == 1)
    {
        float* data = block.getChannelPointer (0);
        float h0 = highpass.state[0], l0 = lowpass.state[0];
        for (int i = 0; i < n; ++i)
            data[i] = OnePoleTpt::lowpassStep (OnePoleTpt::highpassStep (data[i], h0, hg), l0, lg);
        highpass.state[0] = h0;
        lowpass.state[0] = l0;
    }

    for (auto* s : { &highpass.state[0], &highpass.state[1], &lowpass.state[0], &lowpass.state[1] })
        flushStateToZero (*s);
}

void FilterPair::resetStates() noexcept
{
    highpass.resetStates();
    lowpass.resetStates();
}

} // namespace mbfx::dsp
