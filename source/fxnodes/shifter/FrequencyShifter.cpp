/*
 * Shifts the spectrum of up to two channels by a signed number of hertz. Each block, every channel
 * is copied into blockA and blockB and filtered in place by chainA and chainB. The two copies are
 * multiplied by the cosine and the sine of one oscillator shared by all channels, then summed as
 * (A + B) x 0.7, with (A - B) x 0.7 x NSB added for the opposite sideband. The F-Shift knob steps
 * once per block and sets the phase increment, while a separate magnitude ramp eases the
 * oscillator's speed.
 */
#include "fxnodes/shifter/FrequencyShifter.h"

#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"

namespace mbfx::nodes::shifter
{

// States move into locals for the loop and back after it; channel must be 0 or 1, the two state
// slots.
void FrequencyShifter::AllpassSection::process (float* data, int channel, int numSamples) noexcept
{
    float s1 = z1[channel], s2 = z2[channel];

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = data[i];
        const float y = a2 * x + s1;
        s1 = a1 * x - a1 * y + s2;
        s2 = x - a2 * y;
        data[i] = y;
    }

    z1[channel] = s1;
    z2[channel] = s2;
}

float FrequencyShifter::shiftForKnob (float v) noexcept
{
    if (v >= 0.5f)
        return dsp::expCurve01 (2.0f * (v - 0.5f)) * maxShiftHz;

    return -dsp::expCurve01 (1.0f - 2.0f * v) * maxShiftHz;
}

FrequencyShifter::FrequencyShifter()
{
    chainA[0].a1 = -1.94632f;
    chainA[0].a2 = 0.94657f;
    chainA[1].a1 = -0.83774f;
    chainA[1].a2 = 0.06338f;
    chainB[0].a1 = 0.02569f;
    chainB[0].a2 = -0.260502f;
    chainB[1].a1 = -1.8685f;
    chainB[1].a2 = 0.870686f;

    cosineTable.initialise ([] (float x) { return dsp::curveCosine (x); }, 0.0f, 2.0f, 256);
    sineTable.initialise ([] (float x) { return dsp::curveSine (x); }, 0.0f, 2.0f, 256);

    frame.inputScale = inputFactor;
    frame.outputScale = outputFactor;
    frame.outputGain = &outputGain;
}

FrequencyShifter::~FrequencyShifter() = default;

void FrequencyShifter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    oscillator.setSize (2, (int) spec.maximumBlockSize);

    sampleRate = (float) spec.sampleRate;
    invRate = 1.0f / sampleRate;

    magnitude.reset (spec.sampleRate, (double) magnitudeRampSeconds);
    // A new sample rate rescales the increment for the stored shift in hertz.
    phaseIncrement = shiftHz / sampleRate;

    for (auto* chain : { chainA, chainB })
        for (int s = 0; s < 2; ++s)
            chain[s].clear();

    // One allocation holds both halves, each at least one channel and one sample long: blockA
    // takes the first channels channels, blockB the rest.
    const int channels = juce::jmax (1, (int) spec.numChannels);
    const size_t samples = juce::jmax ((size_t) 1, (size_t) spec.maximumBlockSize);
    juce::dsp::AudioBlock<float> both (productStorage, (size_t) (2 * channels), samples);
    both.clear();
    blockA = both.getSubsetChannelBlock (0, (size_t) channels);
    blockB = both.getSubsetChannelBlock ((size_t) channels, (size_t) channels);
    // processSamples writes n samples into the oscillator and both blocks, so n must stay within
    // maxBlock.
    maxBlock = juce::jmin (oscillator.getNumSamples(), (int) blockA.getNumSamples());

    shift.reset (spec.sampleRate, (double) shiftRampSeconds);
    oppositeSideband.reset (spec.sampleRate, (double) sidebandRampSeconds);
    outputGain.reset (spec.sampleRate, (double) gainRampSeconds);
}

void FrequencyShifter::reset()
{
    for (auto* chain : { chainA, chainB })
        for (int s = 0; s < 2; ++s)
            chain[s].clear();
}

void FrequencyShifter::setControls (float shiftKnob, float sidebandKnob, float gainKnob)
{
    shift.setTargetValue (shiftKnob);
    oppositeSideband.setTargetValue (sidebandKnob);
    outputGain.setTargetValue (gainKnobToLinear (gainKnob));
}

void FrequencyShifter::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4>)
{
    setControls (knobValues[Knob::shift], knobValues[Knob::sideband], knobValues[Knob::gain]);
}

void FrequencyShifter::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                         const bool laneActive[5], int numSamples)
{
    setControls (readKnobWithLane (params, lanes, laneActive, Knob::shift, numSamples, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, Knob::sideband, numSamples, knobLow, knobHigh),
                 readKnobWithLane (params, lanes, laneActive, Knob::gain, numSamples, knobLow, knobHigh));
}

void FrequencyShifter::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                       const bool[5], int n)
{
    if (shift.isSmoothing())
    {
        // One shift step per block. The sign takes effect at once while only the magnitude ramps:
        // going from +10 Hz to -10 Hz leaves the magnitude target at 10, so the new increment -10
        // / fs is used from the next sample.
        shiftHz = shiftForKnob (shift.getNextValue());
        negative = shiftHz < 0.0f;
        magnitude.setTargetValue (std::abs (shiftHz));
        phaseIncrement = shiftHz / sampleRate;
    }

    // At most two channels, the number of state pairs in each allpass section.
    const int channels = juce::jmin (2, (int) block.getNumChannels(), (int) blockA.getNumChannels());

    if (referencePath)
    {
        processReference (block, channels, n);
        return;
    }

    float* cosine = oscillator.getWritePointer (0);
    float* sine = oscillator.getWritePointer (1);

    // First pass: the raw phases, stored in the cosine row and turned into table values below.
    for (int i = 0; i < n; ++i)
        cosine[i] = nextPhase();

    for (int i = 0; i < n; ++i)
    {
        // The sine is looked up before the cosine row is overwritten, since both read the same
        // phase.
        sine[i] = sineTable.processSample (cosine[i]);
        cosine[i] = cosineTable.processSample (cosine[i]);
    }

    for (int c = 0; c < channels; ++c)
    {
        float* a = blockA.getChannelPointer ((size_t) c);
        float* b = blockB.getChannelPointer ((size_t) c);
        const float* x = block.getChannelPointer ((size_t) c);

        // Both chains filter in place, so each gets its own copy of the input.
        std::copy (x, x + n, a);
        std::copy (x, x + n, b);

        chainA[0].process (a, c, n);
        chainA[1].process (a, c, n);
        chainB[0].process (b, c, n);
        chainB[1].process (b, c, n);

        // The products stay in blockA and blockB for both sideband sums below.
        juce::FloatVectorOperations::multiply (a, cosine, n);
        juce::FloatVectorOperations::multiply (b, sine, n);
    }

    for (int c = 0; c < channels; ++c)
    {
        const float* a = blockA.getChannelPointer ((size_t) c);
        const float* b = blockB.getChannelPointer ((size_t) c);
        float* out = block.getChannelPointer ((size_t) c);

        for (int i = 0; i < n; ++i)
            out[i] = (a[i] + b[i]) * sidebandGain;
    }

    // The opposite sideband, (A - B) x 0.7 x NSB, one NSB step per sample while it ramps.
    if (oppositeSideband.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            // One NSB step per sample, shared by every channel, so the channel loop sits inside.
            const float nsb = oppositeSideband.getNextValue();
            for (int c = 0; c < channels; ++c)
            {
                const float diff = blockA.getSample (c, i) - blockB.getSample (c, i);
                block.getChannelPointer ((size_t) c)[i] += diff * sidebandGain * nsb;
            }
        }
    }
    else
    {
        const float nsb = oppositeSideband.getCurrentValue();
        for (int c = 0; c < channels; ++c)
        {
            const float* a = blockA.getChannelPointer ((size_t) c);
            const float* b = blockB.getChannelPointer ((size_t) c);
            float* out = block.getChannelPointer ((size_t) c);

            for (int i = 0; i < n; ++i)
                out[i] += (a[i] - b[i]) * sidebandGain * nsb;
        }
    }

    flushStates();
}

float FrequencyShifter::nextPhase() noexcept
{
    // Returns the phase before this step, so a block's first sample uses the phase the last block
    // ended on. Wrapping keeps it in 0..1: 0.98 + 0.05 = 1.03 becomes 0.03, and 0.02 - 0.05
    // becomes 0.97.
    const float current = phase;

    float step = phaseIncrement;
    if (magnitude.isSmoothing())
        step = magnitude.getNextValue() * invRate * (negative ? -1.0f : 1.0f);

    phase += step;
    while (phase > 1.0f)
        phase -= 1.0f;
    while (phase < 0.0f)
        phase += 1.0f;

    return current;
}

void FrequencyShifter::processReference (const juce::dsp::AudioBlock<float>& block, int channels,
                                         int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float p = nextPhase();
        const float cosine = cosineTable.processSample (p);
        const float sine = sineTable.processSample (p);
        const float nsb = oppositeSideband.getNextValue();

        for (int c = 0; c < channels; ++c)
        {
            float* out = block.getChannelPointer ((size_t) c);
            const float x = out[i];
            const float a = chainA[1].step (chainA[0].step (x, c), c) * cosine;
            const float b = chainB[1].step (chainB[0].step (x, c), c) * sine;
            out[i] = (a + b) * sidebandGain;
            // Same sum as the block path: (A + B) x 0.7 plus (A - B) x 0.7 x NSB.
            out[i] += (a - b) * sidebandGain * nsb;
        }
    }

    flushStates();
}

void FrequencyShifter::flushStates() noexcept
{
    for (auto* chain : { chainA, chainB })
    {
        for (int s = 0; s < 2; ++s)
        {
            for (int c = 0; c < 2; ++c)
            {
                dsp::flushStateToZero (chain[s].z1[c]);
                dsp::flushStateToZero (chain[s].z2[c]);
            }
        }
    }
}

} // namespace mbfx::nodes::shifter
