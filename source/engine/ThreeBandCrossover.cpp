#include "engine/ThreeBandCrossover.h"
#include "dsp/StateFlush.h"
#include "dsp/lanes/Lanes.h"

#include <cstdint>
#include <cstring>
#include <limits>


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
    float s[3] = { state[0][channel], state[1][channel], state[2][channel] };
    const float ca = a, g = G;

    for (int i = 0; i < numSamples; ++i)
        step (in[i], s, ca, g, lowOut[i], highOut[i]);

    for (int k = 0; k < 3; ++k)
    {
        dsp::flushStateToZero (s[k]);
        state[k][channel] = s[k];
    }
}

void CrossoverSection::flushStates (int channels) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        for (auto& s : state)
            dsp::flushStateToZero (s[ch]);
}

//==============================================================================
void ThreeBandCrossover::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    inverseSampleRate = (float) (1.0 / juce::jmax (newSpec.sampleRate, kMinRate));
    sectionA.prepare (newSpec);
    sectionB.prepare (newSpec);
    sectionC.prepare (newSpec);
    setUpLowMidHz = setUpMidHighHz = std::numeric_limits<float>::quiet_NaN();
    useAvx = dsp::lanes::cpuHasAvx;
}

void ThreeBandCrossover::process (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& low,
                                  juce::dsp::AudioBlock<float>& mid, juce::dsp::AudioBlock<float>& high,
                                  float lowMidHz, float midHighHz, int numSamples)
{
    // NaN never compares equal: a NaN cutoff, like a running glide, is set up on every block.
    if (lowMidHz != setUpLowMidHz || midHighHz != setUpMidHighHz)
        setUpAndSplit (input, low, mid, high, lowMidHz, midHighHz, numSamples);
    else
        split (input, low, mid, high, numSamples);
}

void ThreeBandCrossover::setUpAndSplit (const Block& input, const Block& low, const Block& mid, const Block& high,
                                        float lowMidHz, float midHighHz, int numSamples)
{
    setUpSections (lowMidHz, midHighHz);
    split (input, low, mid, high, numSamples);
}

inline void ThreeBandCrossover::split (const Block& input, const Block& low, const Block& mid, const Block& high,
                                       int numSamples) noexcept
{
    if (juce::jmin (2, (int) input.getNumChannels()) == 2)
    {
        float* const bands[3][2] = { { low.getChannelPointer (0), low.getChannelPointer (1) },
                                     { mid.getChannelPointer (0), mid.getChannelPointer (1) },
                                     { high.getChannelPointer (0), high.getChannelPointer (1) } };
        splitStereo (input.getChannelPointer (0), input.getChannelPointer (1), bands,
                     juce::jmax (0, splitLength (input, low, mid, high, numSamples)));
    }
    else
    {
        processFewerChannels (input, low, mid, high, numSamples);
    }
}

int ThreeBandCrossover::splitLength (const Block& input, const Block& low, const Block& mid, const Block& high,
                                     int numSamples) noexcept
{
    return juce::jmin (juce::jmin (numSamples, (int) input.getNumSamples()),
                       juce::jmin ((int) low.getNumSamples(), (int) mid.getNumSamples(), (int) high.getNumSamples()));
}

void ThreeBandCrossover::processFewerChannels (const Block& input, const Block& low, const Block& mid,
                                               const Block& high, int numSamples) noexcept
{
    const int n = splitLength (input, low, mid, high, numSamples);
    const int channels = juce::jmin (2, (int) input.getNumChannels());

    if (n > 0 && channels == 1)
        processMono (input.getChannelPointer (0), low.getChannelPointer (0), mid.getChannelPointer (0),
                     high.getChannelPointer (0), n);

    for (auto* section : { &sectionA, &sectionB, &sectionC })
        section->flushStates (channels);
}

// Only the first block after a cutoff change, and the blocks of a glide, come here: one step
// of the glides, and the coefficients copied into the pass's lanes.
void ThreeBandCrossover::setUpSections (float lowMidHz, float midHighHz)
{
    auto& A = sectionA;
    auto& B = sectionB;
    auto& C = sectionC;
    A.beginBlock (lowMidHz);
    B.beginBlock (midHighHz);
    C.beginBlock (midHighHz);
    // While a glide runs, the next block must take its next step.
    const bool gliding = A.cutoff.isSmoothing() || B.cutoff.isSmoothing() || C.cutoff.isSmoothing();
    setUpLowMidHz = gliding ? std::numeric_limits<float>::quiet_NaN() : lowMidHz;
    setUpMidHighHz = midHighHz;

    const float lanes[4][4] = { { A.a, A.a, A.a, A.a }, { A.G, A.G, A.G, A.G }, { B.a, B.a, C.a, C.a }, { B.G, B.G, C.G, C.G } };
    std::memcpy (laneCoefficients, lanes, sizeof (lanes));
}

// All three sections in one pass, so that their recursions overlap instead of running one after
// another. Four lanes: section A on (left, right, -, -); B and C side by side on (B left, B right,
// C left, C right), B fed with A's high output and C with A's low output. Each lane performs the
// scalar step's operations in its order, so the output is the same to the bit.
inline void ThreeBandCrossover::stereoPass (const float* inL, const float* inR, float* lowL, float* lowR, float* midL,
                                            float* midR, float* highL, float* highR, int n) noexcept
{
    auto& A = sectionA;
    auto& B = sectionB;
    auto& C = sectionC;

    using namespace dsp::lanes;

    const F4 aA = F4::loadAligned (laneCoefficients[0]), gA = F4::loadAligned (laneCoefficients[1]);
    const F4 aBC = F4::loadAligned (laneCoefficients[2]), gBC = F4::loadAligned (laneCoefficients[3]);

    // A state's (left, right) pair in lanes 0-1 with lanes 2-3 cleared; B's and C's side by side.
    F4 a1 = F4::loadPair (A.state[0]);
    F4 a2 = F4::loadPair (A.state[1]);
    F4 a3 = F4::loadPair (A.state[2]);
    F4 b1 = F4::loadPair (B.state[0]).withHighPair (C.state[0]);
    F4 b2 = F4::loadPair (B.state[1]).withHighPair (C.state[1]);
    F4 b3 = F4::loadPair (B.state[2]).withHighPair (C.state[2]);

    // Indexed from -n up to 0 from the block's end, so that one register serves as index and loop
    // counter: hidden from the optimiser, which would count up to n again, this saves one
    // instruction per sample (1 % of the default patch).
    inL += n;
    inR += n;
    lowL += n;
    lowR += n;
    midL += n;
    midR += n;
    highL += n;
    highR += n;
    std::ptrdiff_t i = -(std::ptrdiff_t) n;
#if defined(__GNUC__)
    const auto hide = [] (auto& value) { asm(""
                                             : "+r"(value)); };
    hide (inL);
    hide (inR);
    hide (lowL);
    hide (lowR);
    hide (midL);
    hide (midR);
    hide (highL);
    hide (highR);
    hide (i);
#endif

    for (; i != 0; ++i)
    {
        const F4 x = interleaveLow (F4::loadOne (inL + i), F4::loadOne (inR + i)); // (left, right, 0, 0)

        const F4 hA = x - aA * a1;
        const F4 apA = aA * hA + a1;
        a1 = hA;
        const F4 vA = (x - a2) * gA;
        const F4 y1A = a2 + vA;
        a2 = y1A + vA;
        const F4 uA = (y1A - a3) * gA;
        const F4 lowA = a3 + uA;
        a3 = lowA + uA;
        const F4 highA = apA - lowA;

        const F4 xb = lowHalves (highA, lowA);
        const F4 h = xb - aBC * b1;
        const F4 ap = aBC * h + b1;
        b1 = h;
        const F4 v = (xb - b2) * gBC;
        const F4 y1 = b2 + v;
        b2 = y1 + v;
        const F4 u = (y1 - b3) * gBC;
        const F4 lows = b3 + u;
        b3 = lows + u;
        const F4 highs = ap - lows;

        // Mid = B low, high = B high, low = C low + C high.
        const F4 lowSum = lows + highs;
        midL[i] = lows.first();
        midR[i] = lane<1> (lows);
        highL[i] = highs.first();
        highR[i] = lane<1> (highs);
        lowL[i] = lane<2> (lowSum);
        lowR[i] = lane<3> (lowSum);
    }

    // The block-end flush of every state (dsp::flushStateToZero) on all lanes at once.
    const StateFlush flush { Ints<4>::loadAligned (flushConstants[0]), Ints<4>::loadAligned (flushConstants[1]) };
    // A's states hold lanes 0-1 only: its first two go through the flush in one register and
    // land with one store on state[0] and state[1], which lie side by side.
    flush (lowHalves (a1, a2)).store (A.state[0]);
    flush (a3).storePair (A.state[2]);
    b1 = flush (b1);
    b2 = flush (b2);
    b3 = flush (b3);

    b1.storePair (B.state[0]);
    b2.storePair (B.state[1]);
    b3.storePair (B.state[2]);
    b1.storeHighPair (C.state[0]);
    b2.storeHighPair (C.state[1]);
    b3.storeHighPair (C.state[2]);
}

void ThreeBandCrossover::processStereo (const float* inLeft, const float* inRight, float* const (*bands)[2], int numSamples,
                                        float lowMidHz, float midHighHz) noexcept
{
    jassert (numSamples > 0 && inLeft != inRight);
    // As in process: NaN never compares equal, so a running glide sets up every block.
    if (lowMidHz != setUpLowMidHz || midHighHz != setUpMidHighHz)
        setUpAndSplitStereo (inLeft, inRight, bands, numSamples, lowMidHz, midHighHz);
    else
        splitStereo (inLeft, inRight, bands, numSamples);
}

// The same four-lane steps built for AVX where the processor has it (unless turned off): the
// default patch takes 18 % fewer instructions.
inline void ThreeBandCrossover::splitStereo (const float* inLeft, const float* inRight, float* const (*bands)[2],
                                             int numSamples) noexcept
{
    dsp::lanes::runWidest (
        useAvx, [] (auto, ThreeBandCrossover* x, const float* l, const float* r, float* const(*b)[2], int n) {
            x->stereoPass (l, r, b[0][0], b[0][1], b[1][0], b[1][1], b[2][0], b[2][1], n);
        },
        this, inLeft, inRight, bands, numSamples);
}

void ThreeBandCrossover::setUpAndSplitStereo (const float* inLeft, const float* inRight, float* const (*bands)[2],
                                              int numSamples, float lowMidHz, float midHighHz) noexcept
{
    setUpSections (lowMidHz, midHighHz);
    splitStereo (inLeft, inRight, bands, numSamples);
}

void ThreeBandCrossover::processMono (const float* in, float* low, float* mid, float* high, int numSamples) noexcept
{
    float sA[3], sB[3], sC[3];
    for (int k = 0; k < 3; ++k)
    {
        sA[k] = sectionA.state[k][0];
        sB[k] = sectionB.state[k][0];
        sC[k] = sectionC.state[k][0];
    }
    const float aA = sectionA.a, gA = sectionA.G, aB = sectionB.a, gB = sectionB.G, aC = sectionC.a, gC = sectionC.G;

    for (int i = 0; i < numSamples; ++i)
    {
        float lowA, highA, lowB, highB, lowC, highC;
        CrossoverSection::step (in[i], sA, aA, gA, lowA, highA);
        CrossoverSection::step (highA, sB, aB, gB, lowB, highB);
        CrossoverSection::step (lowA, sC, aC, gC, lowC, highC);
        low[i] = lowC + highC;
        mid[i] = lowB;
        high[i] = highB;
    }

    for (int k = 0; k < 3; ++k)
    {
        sectionA.state[k][0] = sA[k];
        sectionB.state[k][0] = sB[k];
        sectionC.state[k][0] = sC[k];
    }
}

} // namespace mbfx::engine
