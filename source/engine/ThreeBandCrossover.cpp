#include "engine/ThreeBandCrossover.h"
#include "dsp/StateFlush.h"


namespace mbfx::engine
{

namespace
{
    constexpr float kPi = 3.1415927f;
    constexpr double kDefaultRate = 44100.0;
    constexpr double kMinRate = 1000.0;
}

CrossoverSection::CrossoverSection()
{
    glideSteps = dsp::stepCount (kDefaultRate, kGlideSeconds);
    cutoff.reset (glideSteps);
    cutoff.setCurrentAndTargetValue (kInitialCutoffHz);
    spec.sampleRate = kDefaultRate;
    inverseSampleRate = (float) (1.0 / kDefaultRate);
    computeCoefficients (kInitialCutoffHz);
}

float CrossoverSection::clampCutoff (float hz) const
{
    const float maxHz = kMaxCutoffRatio * (float) juce::jmax (spec.sampleRate, kMinRate);
    return juce::jmin (hz, maxHz);
}

void CrossoverSection::computeCoefficients (float fc)
{
    omega = (fc + fc) * kPi * inverseSampleRate;
    a = (juce::dsp::FastMathApproximations::sin (omega) - 1.0f) / juce::dsp::FastMathApproximations::cos (omega);
    // At a quarter of the sample rate the quotient is 0/0; its limit there is 0.
    if (! std::isfinite (a))
        a = 0.0f;
    G = (a + 1.0f) * 0.5f;
}

void CrossoverSection::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    inverseSampleRate = (float) (1.0 / juce::jmax (newSpec.sampleRate, kMinRate));
    glideSteps = dsp::stepCount (newSpec.sampleRate, kGlideSeconds);
    const float target = clampCutoff (cutoff.getTargetValue());
    cutoff.reset (glideSteps);
    cutoff.setCurrentAndTargetValue (target);
    std::memset (state, 0, sizeof (state));
    // A new sample rate needs new coefficients even when no cutoff moves.
    computeCoefficients (target);
}

void CrossoverSection::updateCoefficients()
{
    computeCoefficients (cutoff.getNextValue());
}

void CrossoverSection::beginBlock (float cutoffHz)
{
    dsp::setTargetIfChanged (cutoff, clampCutoff (cutoffHz));

    if (cutoff.isSmoothing())
        updateCoefficients();
}

void CrossoverSection::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& lowOut,
                                juce::dsp::AudioBlock<float>& highOut, float cutoffHz, int numSamples)
{
    beginBlock (cutoffHz);

    const int channels = juce::jmin (2, (int) input.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        processChannel (input.getChannelPointer ((size_t) ch), lowOut.getChannelPointer ((size_t) ch),
                        highOut.getChannelPointer ((size_t) ch), ch, numSamples);
}

void CrossoverSection::processChannel (const float* in, float* lowOut, float* highOut, int channel, int numSamples)
{
    float* s = state[channel];
    const float ca = a, g = G;

    for (int i = 0; i < numSamples; ++i)
        step (in[i], s, ca, g, lowOut[i], highOut[i]);

    for (int k = 0; k < 3; ++k)
        dsp::flushStateToZero (s[k]);
}

void CrossoverSection::flushStates (int channels) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        for (auto& s : state[ch])
            dsp::flushStateToZero (s);
}

//==============================================================================
void ThreeBandCrossover::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    inverseSampleRate = (float) (1.0 / juce::jmax (newSpec.sampleRate, kMinRate));
    sectionA.prepare (newSpec);
    sectionB.prepare (newSpec);
    sectionC.prepare (newSpec);
}

void ThreeBandCrossover::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                                  juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                                  float lowMidHz, float midHighHz, int numSamples)
{
    struct NothingPerSample
    {
        void operator() (int) const noexcept {}
    };
    process (input, low, mid, high, lowMidHz, midHighHz, numSamples, NothingPerSample {});
}

} // namespace mbfx::engine
