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

void CrossoverSection::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& lowOut,
                                juce::dsp::AudioBlock<float>& highOut, float cutoffHz, int numSamples)
{
    dsp::setTargetIfChanged (cutoff, clampCutoff (cutoffHz));

    if (cutoff.isSmoothing())
        updateCoefficients();

    const int channels = juce::jmin (2, (int) input.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        processChannel (input.getChannelPointer ((size_t) ch), lowOut.getChannelPointer ((size_t) ch),
                        highOut.getChannelPointer ((size_t) ch), ch, numSamples);
}

void CrossoverSection::processChannel (const float* in, float* lowOut, float* highOut, int channel, int numSamples)
{
    float s1 = state[channel][0], s2 = state[channel][1], s3 = state[channel][2];
    const float ca = a, g = G;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = in[i];

        const float h = x - ca * s1;
        const float ap = ca * h + s1;
        s1 = h;

        const float v = (x - s2) * g;
        const float y1 = s2 + v;
        s2 = y1 + v;

        const float u = (y1 - s3) * g;
        const float y2 = s3 + u;
        s3 = y2 + u;

        lowOut[i] = y2;
        highOut[i] = ap - y2;
    }

    dsp::flushStateToZero (s1);
    dsp::flushStateToZero (s2);
    dsp::flushStateToZero (s3);
    state[channel][0] = s1;
    state[channel][1] = s2;
    state[channel][2] = s3;
}

//==============================================================================
void ThreeBandCrossover::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    inverseSampleRate = (float) (1.0 / juce::jmax (newSpec.sampleRate, kMinRate));
    sectionA.prepare (newSpec);
    sectionB.prepare (newSpec);
    sectionC.prepare (newSpec);

    const int n = (int) newSpec.maximumBlockSize;
    work1.setSize (6, n);
    work2.setSize (2, n);
    work3.setSize (4, n);
    work1.clear();
    work2.clear();
    work3.clear();
}

void ThreeBandCrossover::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                                  juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                                  float lowMidHz, float midHighHz, int numSamples)
{
    const auto n = (size_t) numSamples;
    juce::dsp::AudioBlock<float> w1 (work1), w2 (work2), w3 (work3);
    auto lowA = w1.getSubsetChannelBlock (0, 2).getSubBlock (0, n);
    auto lowC = w1.getSubsetChannelBlock (2, 2).getSubBlock (0, n);
    auto highC = w1.getSubsetChannelBlock (4, 2).getSubBlock (0, n);
    auto midB = w2.getSubBlock (0, n);
    auto highA = w3.getSubsetChannelBlock (0, 2).getSubBlock (0, n);
    auto highB = w3.getSubsetChannelBlock (2, 2).getSubBlock (0, n);

    sectionA.process (input, lowA, highA, lowMidHz, numSamples);
    sectionB.process (highA, midB, highB, midHighHz, numSamples);
    sectionC.process (lowA, lowC, highC, midHighHz, numSamples);

    const int channels = juce::jmin (2, (int) input.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto c = (size_t) ch;
        juce::FloatVectorOperations::add (low.getChannelPointer (c), lowC.getChannelPointer (c), highC.getChannelPointer (c),
                                          juce::jmin (numSamples, (int) low.getNumSamples()));
        juce::FloatVectorOperations::copy (mid.getChannelPointer (c), midB.getChannelPointer (c),
                                           juce::jmin (numSamples, (int) mid.getNumSamples()));
        juce::FloatVectorOperations::copy (high.getChannelPointer (c), highB.getChannelPointer (c),
                                           juce::jmin (numSamples, (int) high.getNumSamples()));
    }
}

} // namespace mbfx::engine
