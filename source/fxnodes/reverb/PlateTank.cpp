#include "fxnodes/reverb/PlateTank.h"

#include "dsp/StateFlush.h"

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
    float damping0 = damping.state[0], damping1 = damping.state[1];
    const float dampingG = damping.G;
    float fbC = feedbackC, fbD = feedbackD;
    const float modGA = modAllpassA.g, modGB = modAllpassB.g;
    const float decayGA = decayAllpassA.g, decayGB = decayAllpassB.g;

    // The tap offsets below are the lines' lengths.
    jassert (lineA.length == lineSamplesA && lineB.length == lineSamplesB
             && lineC.length == lineSamplesC && lineD.length == lineSamplesD);

    // The block runs in stretches in which no write position wraps and the modulated allpasses'
    // delays stand; every sample does the same operations in the same order as one at a time.
    for (int start = 0; start < n;)
    {
        modAllpassA.stepControl();
        modAllpassB.stepControl();

        int span = juce::jmin (n - start, modAllpassA.countdown, modAllpassB.countdown);
        span = juce::jmin (span, lineA.length - lineA.writePos, lineB.length - lineB.writePos);
        span = juce::jmin (span, lineC.length - lineC.writePos, lineD.length - lineD.writePos);
        span = juce::jmin (span, modAllpassA.ringLength - modAllpassA.writePos,
                           modAllpassB.ringLength - modAllpassB.writePos);
        span = juce::jmin (span, decayAllpassA.length - decayAllpassA.writePos,
                           decayAllpassB.length - decayAllpassB.writePos);

        float* const inL = left + start;
        float* const inR = right + start;
        float* const rA = lineA.readBase();
        float* const rB = lineB.readBase();
        float* const rC = lineC.readBase();
        float* const rD = lineD.readBase();
        float* const modWriteA = modAllpassA.buffer.data() + modAllpassA.writePos;
        float* const modWriteB = modAllpassB.buffer.data() + modAllpassB.writePos;
        const int modRingA = modAllpassA.ringLength, modRingB = modAllpassB.ringLength;
        const float* const modReadA = modAllpassA.newestRead();
        const float* const modReadB = modAllpassB.newestRead();
        const float fractionA = modAllpassA.fraction, fractionB = modAllpassB.fraction;
        float* const decayA = decayAllpassA.buffer.data() + decayAllpassA.writePos;
        float* const decayB = decayAllpassB.buffer.data() + decayAllpassB.writePos;

        for (int i = 0; i < span; ++i)
        {
            const float aA = inL[i] + fbD;
            const float aB = inR[i] + fbC;

            const float nA = modReadA[i];
            const float vA = nA + (modReadA[i - 1] - nA) * fractionA;
            const float uA = aA + modGA * vA;
            modWriteA[i] = uA;
            modWriteA[i + modRingA] = uA;
            const float mA = vA - modGA * uA;

            const float nB = modReadB[i];
            const float vB = nB + (modReadB[i - 1] - nB) * fractionB;
            const float uB = aB + modGB * vB;
            modWriteB[i] = uB;
            modWriteB[i + modRingB] = uB;
            const float mB = vB - modGB * uB;

            const float a4451 = rA[i - 4451], a353 = rA[i - 353], a3623 = rA[i - 3623], a1987 = rA[i - 1987];
            rA[i - lineSamplesA] = mA;
            rA[i] = mA;
            const float b4217 = rB[i - 4217], b263 = rB[i - 263], b2971 = rB[i - 2971], b2111 = rB[i - 2111];
            rB[i - lineSamplesB] = mB;
            rB[i] = mB;

            const float lA = dsp::OnePoleTpt::lowpassStep (a4451, damping0, dampingG);
            const float lB = dsp::OnePoleTpt::lowpassStep (b4217, damping1, dampingG);

            const float xA = lA * g;
            const float zA = decayA[i];
            const float wA = xA - decayGA * zA;
            decayA[i] = wA;
            const float dA = zA + decayGA * wA;

            const float xB = lB * g;
            const float zB = decayB[i];
            const float wB = xB - decayGB * zB;
            decayB[i] = wB;
            const float dB = zB + decayGB * wB;

            const float c3719 = rC[i - 3719], c1063 = rC[i - 1063], c2671 = rC[i - 2671];
            rC[i - lineSamplesC] = dA;
            rC[i] = dA;
            const float d3163 = rD[i - 3163], d127 = rD[i - 127], d1997 = rD[i - 1997];
            rD[i - lineSamplesD] = dB;
            rD[i] = dB;

            fbC = c3719 * g;
            fbD = d3163 * g;

            inL[i] = outputTapGain * (b263 + b2971 + d1997 - c1063 - a1987);
            inR[i] = outputTapGain * (a353 + a3623 + c2671 - d127 - b2111);
        }

        lineA.advance (span);
        lineB.advance (span);
        lineC.advance (span);
        lineD.advance (span);
        modAllpassA.advance (span);
        modAllpassB.advance (span);
        decayAllpassA.advance (span);
        decayAllpassB.advance (span);
        modAllpassA.advanceClock (span - 1);
        modAllpassB.advanceClock (span - 1);
        start += span;
    }

    feedbackC = fbC;
    feedbackD = fbD;
    damping.state[0] = damping0;
    damping.state[1] = damping1;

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
