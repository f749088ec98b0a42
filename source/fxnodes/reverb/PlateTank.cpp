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

    // The damping filter's states in locals: the line writes cannot alias them.
    float damping0 = damping.state[0], damping1 = damping.state[1];
    const float dampingG = damping.G;

    for (int i = 0; i < n; ++i)
    {
        const float aA = left[i] + feedbackD;
        const float aB = right[i] + feedbackC;

        const float mA = modAllpassA.process (aA);
        const float mB = modAllpassB.process (aB);

        const float a4451 = lineA.tap (4451), a353 = lineA.tap (353), a3623 = lineA.tap (3623), a1987 = lineA.tap (1987);
        lineA.write (mA);
        const float b4217 = lineB.tap (4217), b263 = lineB.tap (263), b2971 = lineB.tap (2971), b2111 = lineB.tap (2111);
        lineB.write (mB);

        const float lA = dsp::OnePoleTpt::lowpassStep (a4451, damping0, dampingG);
        const float lB = dsp::OnePoleTpt::lowpassStep (b4217, damping1, dampingG);

        const float dA = decayAllpassA.process (lA * g);
        const float dB = decayAllpassB.process (lB * g);

        const float c3719 = lineC.tap (3719), c1063 = lineC.tap (1063), c2671 = lineC.tap (2671);
        lineC.write (dA);
        const float d3163 = lineD.tap (3163), d127 = lineD.tap (127), d1997 = lineD.tap (1997);
        lineD.write (dB);

        feedbackC = c3719 * g;
        feedbackD = d3163 * g;

        left[i] = outputTapGain * (b263 + b2971 + d1997 - c1063 - a1987);
        right[i] = outputTapGain * (a353 + a3623 + c2671 - d127 - b2111);
    }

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
