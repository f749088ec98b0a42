#include "fxnodes/reverb/PlateTank.h"

#include "dsp/StateFlush.h"

#include <emmintrin.h>

namespace mbfx::nodes::reverb
{

namespace
{
    constexpr float constructionSampleRate = 44100.0f;
    constexpr float constructionDampingHz = 6500.0f;

    void setupDecayAllpass (PlateAllpass& ap, int samples, float fs)
    {
        ap.sampleRate = fs;
        ap.delaySeconds = (float) samples / fs;
        ap.g = PlateTank::decayAllpassCoefficient;
        ap.setup();
    }

    // The stages of the tank over a stretch, each on four SSE lanes with a scalar tail; every
    // lane does one sample's operations in their order.

    // out = in + ring x g
    void addFeedback (float* out, const float* in, const float* ring, float g, int count) noexcept
    {
        const __m128 gain = _mm_set1_ps (g);
        int j = 0;
        for (; j + 4 <= count; j += 4)
            _mm_storeu_ps (out + j, _mm_add_ps (_mm_loadu_ps (in + j), _mm_mul_ps (_mm_loadu_ps (ring + j), gain)));
        for (; j < count; ++j)
            out[j] = in[j] + ring[j] * g;
    }

    // The modulated allpass: v read between read[j] and read[j - 1], u = x + g v stored in both
    // copies of its ring, y = v - g u stored in both copies of the next line.
    void modulatedAllpass (const float* x, const float* read, float fraction, float g, float* ring, int ringLength,
                           float* line, int lineLength, int count) noexcept
    {
        const __m128 gain = _mm_set1_ps (g), frac = _mm_set1_ps (fraction);
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const __m128 a = _mm_loadu_ps (read + j);
            const __m128 v = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (read + j - 1), a), frac));
            const __m128 u = _mm_add_ps (_mm_loadu_ps (x + j), _mm_mul_ps (gain, v));
            _mm_storeu_ps (ring + j, u);
            _mm_storeu_ps (ring + j + ringLength, u);
            const __m128 y = _mm_sub_ps (v, _mm_mul_ps (gain, u));
            _mm_storeu_ps (line + j, y);
            _mm_storeu_ps (line + j - lineLength, y);
        }
        for (; j < count; ++j)
        {
            const float a = read[j];
            const float v = a + (read[j - 1] - a) * fraction;
            const float u = x[j] + g * v;
            ring[j] = u;
            ring[j + ringLength] = u;
            const float y = v - g * u;
            line[j] = y;
            line[j - lineLength] = y;
        }
    }

    // The damping low-pass of both branches on two lanes of one register (lane 0 branch A, lane
    // 1 branch B), times the decay gain g, stored interleaved: A, B, A, B, ...
    void dampBothBranches (const float* tapA, const float* tapB, float* interleaved, float* states, float G, float g,
                           int count) noexcept
    {
        const __m128 coefficient = _mm_set1_ps (G), gain = _mm_set1_ps (g);
        __m128 s = _mm_unpacklo_ps (_mm_set_ss (states[0]), _mm_set_ss (states[1]));

        for (int j = 0; j < count; ++j)
        {
            const __m128 x = _mm_unpacklo_ps (_mm_load_ss (tapA + j), _mm_load_ss (tapB + j));
            const __m128 v = _mm_mul_ps (_mm_sub_ps (x, s), coefficient);
            const __m128 lp = _mm_add_ps (s, v);
            s = _mm_add_ps (lp, v);
            _mm_storel_pi (reinterpret_cast<__m64*> (interleaved + 2 * j), _mm_mul_ps (lp, gain));
        }

        states[0] = _mm_cvtss_f32 (s);
        states[1] = _mm_cvtss_f32 (_mm_shuffle_ps (s, s, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // One decay allpass (u = x - g z stored, y = z + g u) into both copies of the next line.
    inline void decayAllpassStep (__m128 x, float* ring, __m128 gain, float* line, int lineLength) noexcept
    {
        const __m128 z = _mm_loadu_ps (ring);
        const __m128 u = _mm_sub_ps (x, _mm_mul_ps (gain, z));
        _mm_storeu_ps (ring, u);
        const __m128 y = _mm_add_ps (z, _mm_mul_ps (gain, u));
        _mm_storeu_ps (line, y);
        _mm_storeu_ps (line - lineLength, y);
    }

    inline float decayAllpassStep (float x, float* ring, float g, float* line, int lineLength) noexcept
    {
        const float z = *ring;
        const float u = x - g * z;
        *ring = u;
        const float y = z + g * u;
        *line = y;
        *(line - lineLength) = y;
        return y;
    }

    // Both branches' decay allpasses from the interleaved damped samples.
    void decayAllpasses (const float* interleaved, float* ringA, float gA, float* lineA, int lengthA,
                         float* ringB, float gB, float* lineB, int lengthB, int count) noexcept
    {
        const __m128 gainA = _mm_set1_ps (gA), gainB = _mm_set1_ps (gB);
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const __m128 first = _mm_loadu_ps (interleaved + 2 * j), second = _mm_loadu_ps (interleaved + 2 * j + 4);
            decayAllpassStep (_mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)), ringA + j, gainA, lineA + j, lengthA);
            decayAllpassStep (_mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)), ringB + j, gainB, lineB + j, lengthB);
        }
        for (; j < count; ++j)
        {
            decayAllpassStep (interleaved[2 * j], ringA + j, gA, lineA + j, lengthA);
            decayAllpassStep (interleaved[2 * j + 1], ringB + j, gB, lineB + j, lengthB);
        }
    }

    // out = gain x (p1 + p2 + p3 - m1 - m2)
    void mixTaps (float* out, const float* p1, const float* p2, const float* p3, const float* m1, const float* m2,
                  float gain, int count) noexcept
    {
        const __m128 k = _mm_set1_ps (gain);
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const __m128 sum = _mm_sub_ps (_mm_sub_ps (_mm_add_ps (_mm_add_ps (_mm_loadu_ps (p1 + j), _mm_loadu_ps (p2 + j)),
                                                                   _mm_loadu_ps (p3 + j)),
                                                       _mm_loadu_ps (m1 + j)),
                                           _mm_loadu_ps (m2 + j));
            _mm_storeu_ps (out + j, _mm_mul_ps (k, sum));
        }
        for (; j < count; ++j)
            out[j] = gain * (p1[j] + p2[j] + p3[j] - m1[j] - m2[j]);
    }
}

PlateTank::PlateTank()
{
    // Placeholder set-up for 44.1 kHz until the first prepare.
    modAllpassA.setup (688, constructionSampleRate, modAllpassCoefficient);
    modAllpassB.setup (908, constructionSampleRate, modAllpassCoefficient);
    setupDecayAllpass (decayAllpassA, decayAllpassSamplesA, constructionSampleRate);
    setupDecayAllpass (decayAllpassB, decayAllpassSamplesB, constructionSampleRate);
    allocateLines();

    damping.cutoff = constructionDampingHz;
    damping.setup (spec);
}

PlateTank::~PlateTank() = default;

void PlateTank::allocateLines()
{
    lineA.allocate (lineSamplesA);
    lineB.allocate (lineSamplesB);
    lineC.allocate (lineSamplesC);
    lineD.allocate (lineSamplesD);
}

void PlateTank::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const float fs = (float) spec.sampleRate;

    modAllpassA.setup (modAllpassSamplesA, fs, modAllpassCoefficient);
    modAllpassB.setup (modAllpassSamplesB, fs, modAllpassCoefficient);
    setupDecayAllpass (decayAllpassA, decayAllpassSamplesA, fs);
    setupDecayAllpass (decayAllpassB, decayAllpassSamplesB, fs);
    allocateLines();

    damping.setup (spec);

    decay.reset (spec.sampleRate, (double) decayRampSeconds);
    decay.setCurrentAndTargetValue (decay.getTargetValue());
    dampingPosition.reset (spec.sampleRate, (double) dampingRampSeconds);
    dampingPosition.setCurrentAndTargetValue (dampingPosition.getTargetValue());

    reset();
}

void PlateTank::setDecay (float knob)
{
    decay.setTargetValue (std::sqrt (juce::jmax (knob, 0.0f)) * 0.8995f + 0.1f);
}

void PlateTank::setDamping (float knob)
{
    static const float ln8 = std::log (8.0f);
    dampingPosition.setTargetValue ((juce::dsp::FastMathApproximations::exp (ln8 * (1.0f - knob)) - 1.0f) / 7.0f);
}

void PlateTank::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();

    if (block.getNumChannels() < 2 || n < 1)
        return;

    if (dampingPosition.isSmoothing())
    {
        const float delta = dampingPosition.getNextValue();
        const float fs = damping.sampleRate;
        // Below 30 kHz the top is Nyquist itself; OnePoleTpt holds a cutoff there just under
        // it, so the damping filter stays stable while every lower cutoff is used as given.
        const float top = juce::jmin (fs * 0.5f, dampingMaxHz);
        damping.setCutoff (dampingMinHz + (top - dampingMinHz) * delta);
    }

    const float g = decay.getNextValue();

    float* left = block.getChannelPointer (0);
    float* right = block.getChannelPointer (1);

    // States in locals: the ring writes cannot alias them.
    float dampingStates[2] = { damping.state[0], damping.state[1] };
    const float dampingG = damping.G;
    float fbC = feedbackC, fbD = feedbackD;

    // The tap offsets below are the lines' lengths.
    jassert (lineA.length == lineSamplesA && lineB.length == lineSamplesB
             && lineC.length == lineSamplesC && lineD.length == lineSamplesD);

    // The block runs in stretches in which no write position wraps and the modulated allpasses'
    // delays stand. A stretch is no longer than the shortest way round any loop (the modulated
    // delays, the shortest tap), so every sample in it reads only samples written before it
    // started, except tap 4451 and tap 3719 (and 4217, 3163), which read the place the same
    // sample then writes; those are read before the stretch writes its lines. That lets each
    // stage run over the whole stretch; only the damping low-pass goes sample by sample.
    constexpr int maxStretch = PlateModAllpass::controlInterval;
    static_assert (maxStretch <= 127, "a stretch must not reach the shortest tap");
    alignas (16) float branchA[maxStretch], branchB[maxStretch], damped[2 * maxStretch];

    for (int start = 0; start < n;)
    {
        modAllpassA.stepControl();
        modAllpassB.stepControl();

        int span = juce::jmin (n - start, modAllpassA.countdown, modAllpassB.countdown, maxStretch);
        span = juce::jmin (span, modAllpassA.whole, modAllpassB.whole);
        span = juce::jmin (span, lineA.length - lineA.writePos, lineB.length - lineB.writePos);
        span = juce::jmin (span, lineC.length - lineC.writePos, lineD.length - lineD.writePos);
        span = juce::jmin (span, modAllpassA.ringLength - modAllpassA.writePos,
                           modAllpassB.ringLength - modAllpassB.writePos);
        span = juce::jmin (span, decayAllpassA.length - decayAllpassA.writePos,
                           decayAllpassB.length - decayAllpassB.writePos);

        float* const outL = left + start;
        float* const outR = right + start;
        float* const rA = lineA.readBase();
        float* const rB = lineB.readBase();
        float* const rC = lineC.readBase();
        float* const rD = lineD.readBase();

        // Inputs plus the cross feedback: the first sample takes the stored feedback, sample
        // j > 0 the tap its predecessor read.
        branchA[0] = outL[0] + fbD;
        branchB[0] = outR[0] + fbC;
        addFeedback (branchA + 1, outL + 1, rD - 3163, g, span - 1);
        addFeedback (branchB + 1, outR + 1, rC - 3719, g, span - 1);
        fbC = rC[span - 1 - 3719] * g;
        fbD = rD[span - 1 - 3163] * g;

        // The damping low-pass reads taps 4451 and 4217 before the modulated allpasses write
        // those places.
        dampBothBranches (rA - 4451, rB - 4217, damped, dampingStates, dampingG, g, span);

        modulatedAllpass (branchA, modAllpassA.newestRead(), modAllpassA.fraction, modAllpassA.g,
                          modAllpassA.buffer.data() + modAllpassA.writePos, modAllpassA.ringLength,
                          rA, lineSamplesA, span);
        modulatedAllpass (branchB, modAllpassB.newestRead(), modAllpassB.fraction, modAllpassB.g,
                          modAllpassB.buffer.data() + modAllpassB.writePos, modAllpassB.ringLength,
                          rB, lineSamplesB, span);

        decayAllpasses (damped, decayAllpassA.buffer.data() + decayAllpassA.writePos, decayAllpassA.g, rC, lineSamplesC,
                        decayAllpassB.buffer.data() + decayAllpassB.writePos, decayAllpassB.g, rD, lineSamplesD, span);

        mixTaps (outL, rB - 263, rB - 2971, rD - 1997, rC - 1063, rA - 1987, outputTapGain, span);
        mixTaps (outR, rA - 353, rA - 3623, rC - 2671, rD - 127, rB - 2111, outputTapGain, span);

        lineA.advance (span);
        lineB.advance (span);
        lineC.advance (span);
        lineD.advance (span);
        modAllpassA.advance (span);
        modAllpassB.advance (span);
        decayAllpassA.advance (span);
        decayAllpassB.advance (span);
        // The two clocks start together at the same rate, so one run of steps serves both.
        const bool clocksTogether = modAllpassA.phase == modAllpassB.phase && modAllpassA.increment == modAllpassB.increment;
        modAllpassA.advanceClock (span - 1);

        if (clocksTogether)
        {
            modAllpassB.phase = modAllpassA.phase;
            modAllpassB.countdown -= span - 1;
        }
        else
        {
            modAllpassB.advanceClock (span - 1);
        }
        start += span;
    }

    feedbackC = fbC;
    feedbackD = fbD;
    damping.state[0] = dampingStates[0];
    damping.state[1] = dampingStates[1];

    dsp::flushStateToZero (feedbackC);
    dsp::flushStateToZero (feedbackD);
    dsp::flushStateToZero (damping.state[0]);
    dsp::flushStateToZero (damping.state[1]);
}

void PlateTank::reset()
{
    feedbackC = feedbackD = 0.0f;
    modAllpassA.clear();
    modAllpassB.clear();
    decayAllpassA.clear();
    decayAllpassB.clear();
    lineA.clear();
    lineB.clear();
    lineC.clear();
    lineD.clear();
    damping.resetStates();
}

} // namespace mbfx::nodes::reverb
