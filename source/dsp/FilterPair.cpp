#include "dsp/FilterPair.h"
#include "dsp/StateFlush.h"

#include "dsp/Mappings.h"
#include "dsp/Ramps.h"
#include "dsp/lanes/Lanes.h"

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

namespace
{
    using namespace lanes;

    // One step of all four lanes: x holds the high-pass inputs in lanes 0 and 1 and the
    // low-pass inputs in lanes 2 and 3; returns the high-pass outputs in lanes 0 and 1 and the
    // low-pass outputs in lanes 2 and 3 (OnePoleTpt::highpassStep and lowpassStep per lane).
    inline F4 laneStep (F4 x, F4& s, F4 g) noexcept
    {
        const F4 v = (x - s) * g;
        const F4 lp = s + v;
        s = lp + v;
        return shuffle<0, 1, 2, 3> (x - lp, lp);
    }

    // The stereo form, n >= 3: the four recursions (high-pass left and right, low-pass left and
    // right) on the four lanes of one SSE register. Each lane does the scalar steps in their
    // order, so the output and the states are those of the steps one after another.
    void processStereoLanes (FilterPair& filters, float* left, float* right, int n) noexcept
    {
        auto& hs = filters.highpass.state;
        auto& ls = filters.lowpass.state;
        const float hg = filters.highpass.G, lg = filters.lowpass.G;

        // The low-pass lanes run two samples behind, so that a high-pass output has a whole step
        // before the low-pass takes it and the lanes wait only on their own recursions. The first
        // two samples go through the high-passes alone.
        float pendingLeft[2], pendingRight[2];
        for (int k = 0; k < 2; ++k)
        {
            pendingLeft[k] = OnePoleTpt::highpassStep (left[k], hs[0], hg);
            pendingRight[k] = OnePoleTpt::highpassStep (right[k], hs[1], hg);
        }

        F4 s = F4::set (hs[0], hs[1], ls[0], ls[1]);
        const F4 g = F4::set (hg, hg, lg, lg);
        F4 before = F4::set (pendingLeft[0], pendingRight[0], 0.0f, 0.0f);
        F4 last = F4::set (pendingLeft[1], pendingRight[1], 0.0f, 0.0f);

        // Four samples a round: samples i..i+3 into the high-passes, i-2..i+1 out of the low-passes.
        int i = 2;
        for (; i + 4 <= n; i += 4)
        {
            const F4 l4 = F4::load (left + i), r4 = F4::load (right + i);
            const F4 low = interleaveLow (l4, r4), high = interleaveHigh (l4, r4);

            const F4 o0 = laneStep (shuffle<0, 1, 0, 1> (low, before), s, g);
            const F4 o1 = laneStep (shuffle<2, 3, 0, 1> (low, last), s, g);
            before = laneStep (shuffle<0, 1, 0, 1> (high, o0), s, g);
            last = laneStep (shuffle<2, 3, 0, 1> (high, o1), s, g);

            const F4 first = shuffle<2, 3, 2, 3> (o0, o1);
            const F4 second = shuffle<2, 3, 2, 3> (before, last);
            shuffle<0, 2, 0, 2> (first, second).store (left + i - 2);
            shuffle<1, 3, 1, 3> (first, second).store (right + i - 2);
        }

        alignas (16) float tails[2][4], states[4];
        before.storeAligned (tails[0]);
        last.storeAligned (tails[1]);
        s.storeAligned (states);
        float h0 = states[0], h1 = states[1], l0 = states[2], l1 = states[3];
        float waitingLeft[2] = { tails[0][0], tails[1][0] }, waitingRight[2] = { tails[0][1], tails[1][1] };

        // The rest one sample at a time, then the last two low-pass steps.
        for (; i < n; ++i)
        {
            left[i - 2] = OnePoleTpt::lowpassStep (waitingLeft[0], l0, lg);
            right[i - 2] = OnePoleTpt::lowpassStep (waitingRight[0], l1, lg);
            waitingLeft[0] = waitingLeft[1];
            waitingRight[0] = waitingRight[1];
            waitingLeft[1] = OnePoleTpt::highpassStep (left[i], h0, hg);
            waitingRight[1] = OnePoleTpt::highpassStep (right[i], h1, hg);
        }
        for (int k = 0; k < 2; ++k)
        {
            left[n - 2 + k] = OnePoleTpt::lowpassStep (waitingLeft[k], l0, lg);
            right[n - 2 + k] = OnePoleTpt::lowpassStep (waitingRight[k], l1, lg);
        }

        hs[0] = h0;
        hs[1] = h1;
        ls[0] = l0;
        ls[1] = l1;

        for (auto* state : { &hs[0], &hs[1], &ls[0], &ls[1] })
            flushStateToZero (*state);
    }
} // namespace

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

    if (channels == 2 && n >= 3)
    {
        // The same four-lane steps built for AVX where the processor has it: a quarter fewer
        // instructions.
        lanes::runWidest (
            true, [] (auto, FilterPair* f, float* l, float* r, int count) { processStereoLanes (*f, l, r, count); },
            this, block.getChannelPointer (0), block.getChannelPointer (1), n);
        return;
    }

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
