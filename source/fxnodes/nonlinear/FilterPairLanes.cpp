#include "fxnodes/nonlinear/FilterPairLanes.h"

#include "dsp/StateFlush.h"
#include "dsp/VectorClones.h"

#include <emmintrin.h>

namespace mbfx::nodes::nonlinear
{

namespace
{
    using dsp::OnePoleTpt;

    // One step of all four lanes: x holds the high-pass inputs in lanes 0 and 1 and the
    // low-pass inputs in lanes 2 and 3; returns the high-pass outputs in lanes 0 and 1 and the
    // low-pass outputs in lanes 2 and 3 (OnePoleTpt::highpassStep and lowpassStep per lane).
    inline __m128 step (__m128 x, __m128& s, __m128 g) noexcept
    {
        const __m128 v = _mm_mul_ps (_mm_sub_ps (x, s), g);
        const __m128 lp = _mm_add_ps (s, v);
        s = _mm_add_ps (lp, v);
        return _mm_shuffle_ps (_mm_sub_ps (x, lp), lp, _MM_SHUFFLE (3, 2, 1, 0));
    }
}

// The AVX build runs the same SSE operations on the same lanes, in the three-operand encoding
// that needs no register copies.
VO_AVX_CLONES void processFilterPairLanes (dsp::FilterPair& filters, const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, (int) block.getNumSamples());

    if (block.getNumChannels() < 2 || n < 3)
    {
        filters.process (block, numSamples);
        return;
    }

    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);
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

    __m128 s = _mm_setr_ps (hs[0], hs[1], ls[0], ls[1]);
    const __m128 g = _mm_setr_ps (hg, hg, lg, lg);
    __m128 before = _mm_setr_ps (pendingLeft[0], pendingRight[0], 0.0f, 0.0f);
    __m128 last = _mm_setr_ps (pendingLeft[1], pendingRight[1], 0.0f, 0.0f);

    // Four samples a round: samples i..i+3 into the high-passes, i-2..i+1 out of the low-passes.
    int i = 2;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 l4 = _mm_loadu_ps (left + i), r4 = _mm_loadu_ps (right + i);
        const __m128 low = _mm_unpacklo_ps (l4, r4), high = _mm_unpackhi_ps (l4, r4);

        const __m128 o0 = step (_mm_shuffle_ps (low, before, _MM_SHUFFLE (1, 0, 1, 0)), s, g);
        const __m128 o1 = step (_mm_shuffle_ps (low, last, _MM_SHUFFLE (1, 0, 3, 2)), s, g);
        before = step (_mm_shuffle_ps (high, o0, _MM_SHUFFLE (1, 0, 1, 0)), s, g);
        last = step (_mm_shuffle_ps (high, o1, _MM_SHUFFLE (1, 0, 3, 2)), s, g);

        const __m128 first = _mm_shuffle_ps (o0, o1, _MM_SHUFFLE (3, 2, 3, 2));
        const __m128 second = _mm_shuffle_ps (before, last, _MM_SHUFFLE (3, 2, 3, 2));
        _mm_storeu_ps (left + i - 2, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + i - 2, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    alignas (16) float lanes[2][4], states[4];
    _mm_store_ps (lanes[0], before);
    _mm_store_ps (lanes[1], last);
    _mm_store_ps (states, s);
    float h0 = states[0], h1 = states[1], l0 = states[2], l1 = states[3];
    float waitingLeft[2] = { lanes[0][0], lanes[1][0] }, waitingRight[2] = { lanes[0][1], lanes[1][1] };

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
        dsp::flushStateToZero (*state);
}

} // namespace mbfx::nodes::nonlinear
