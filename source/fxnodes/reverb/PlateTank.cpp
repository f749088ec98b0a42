#include "fxnodes/reverb/PlateTank.h"

#include "dsp/StateFlush.h"

#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::reverb
{

namespace
{
    using namespace dsp::lanes;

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
        const F4 gain = F4::splat (g);
        int j = 0;
        for (; j + 4 <= count; j += 4)
            (F4::load (in + j) + F4::load (ring + j) * gain).store (out + j);
        for (; j < count; ++j)
            out[j] = in[j] + ring[j] * g;
    }

    // The modulated allpass: v read between read[j] and read[j - 1], u = x + g v stored in both
    // copies of its ring, y = v - g u stored in both copies of the next line.
    void modulatedAllpass (const float* x, const float* read, float fraction, float g, float* ring, int ringLength,
                           float* line, int lineLength, int count) noexcept
    {
        const F4 gain = F4::splat (g), frac = F4::splat (fraction);
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const F4 a = F4::load (read + j);
            const F4 v = a + (F4::load (read + j - 1) - a) * frac;
            const F4 u = F4::load (x + j) + gain * v;
            u.store (ring + j);
            u.store (ring + j + ringLength);
            const F4 y = v - gain * u;
            y.store (line + j);
            y.store (line + j - lineLength);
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
        const F4 coefficient = F4::splat (G), gain = F4::splat (g);
        F4 s = interleaveLow (F4::one (states[0]), F4::one (states[1]));

        for (int j = 0; j < count; ++j)
        {
            const F4 x = interleaveLow (F4::loadOne (tapA + j), F4::loadOne (tapB + j));
            const F4 v = (x - s) * coefficient;
            const F4 lp = s + v;
            s = lp + v;
            (lp * gain).storePair (interleaved + 2 * j);
        }

        states[0] = s.first();
        states[1] = shuffle<1, 1, 1, 1> (s, s).first();
    }

    // One decay allpass (u = x - g z stored, y = z + g u) into both copies of the next line.
    inline void decayAllpassStep (F4 x, float* ring, F4 gain, float* line, int lineLength) noexcept
    {
        const F4 z = F4::load (ring);
        const F4 u = x - gain * z;
        u.store (ring);
        const F4 y = z + gain * u;
        y.store (line);
        y.store (line - lineLength);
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
        const F4 gainA = F4::splat (gA), gainB = F4::splat (gB);
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const F4 first = F4::load (interleaved + 2 * j), second = F4::load (interleaved + 2 * j + 4);
            decayAllpassStep (shuffle<0, 2, 0, 2> (first, second), ringA + j, gainA, lineA + j, lengthA);
            decayAllpassStep (shuffle<1, 3, 1, 3> (first, second), ringB + j, gainB, lineB + j, lengthB);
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
        const F4 k = F4::splat (gain);
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const F4 sum = F4::load (p1 + j) + F4::load (p2 + j) + F4::load (p3 + j) - F4::load (m1 + j) - F4::load (m2 + j);
            (k * sum).store (out + j);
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

    if (referencePath)
    {
        for (int i = 0; i < n; ++i)
            step (left[i], right[i], g);

        flushStates();
        return;
    }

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

    flushStates();
}

void PlateTank::step (float& left, float& right, float g) noexcept
{
    // Every tap is read before the sample's writes; tap L of a line of L places is the place the
    // sample then writes.
    const float inA = left + feedbackD;
    const float inB = right + feedbackC;
    feedbackC = lineC.tap (3719) * g;
    feedbackD = lineD.tap (3163) * g;

    const float dampedA = dsp::OnePoleTpt::lowpassStep (lineA.tap (4451), damping.state[0], damping.G) * g;
    const float dampedB = dsp::OnePoleTpt::lowpassStep (lineB.tap (4217), damping.state[1], damping.G) * g;

    left = outputTapGain
           * (lineB.tap (263) + lineB.tap (2971) + lineD.tap (1997) - lineC.tap (1063) - lineA.tap (1987));
    right = outputTapGain
            * (lineA.tap (353) + lineA.tap (3623) + lineC.tap (2671) - lineD.tap (127) - lineB.tap (2111));

    lineA.write (modAllpassA.process (inA));
    lineB.write (modAllpassB.process (inB));
    lineC.write (decayAllpassA.process (dampedA));
    lineD.write (decayAllpassB.process (dampedB));
}

void PlateTank::flushStates() noexcept
{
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
