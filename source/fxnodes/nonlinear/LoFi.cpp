#include "fxnodes/nonlinear/LoFi.h"

#include "dsp/Mappings.h"
#include "dsp/StateFlush.h"
#include "dsp/FastRounding.h"
#include "dsp/lanes/Lanes.h"

#include <algorithm>

namespace mbfx::nodes::nonlinear
{

namespace
{
    // Plain mode turns anything quieter than this into silence.
    constexpr float kPlainSilenceBelow = 0.01f;

    inline float signOf (float x) noexcept { return (float) ((x > 0.0f) - (x < 0.0f)); }

    // Quantizer steps per unit: 2^(b - 1), at least 2.
    inline float stepsFor (float bitDepth) noexcept
    {
        return juce::jmax (std::pow (2.0f, bitDepth - 1.0f), 2.0f);
    }
}

LoFi::LoFi()
{
    frame.inputScale = kInputScale;
    frame.outputScale = kOutputScale;
    frame.fadeIn = &fadeIn;
}

LoFi::~LoFi() = default;

void LoFi::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    filters.prepare (spec, dsp::FilterPair::Ranges::heldToNyquist (fs, kHighpassBottomHz, kHighpassTopHz, kLowpassBottomHz, kLowpassTopHz));
    filters.restAtTargets();
    bits.reset (fs, kBitsRampSeconds);
    hold.reset (fs, kHoldRampSeconds);

    restartFadeIn (fadeIn, fs);

    rateMax = (float) fs;
    rateMin = juce::jmin ((float) (kMinRateFraction * fs), rateMax);

    noise.setSize (1, (int) spec.maximumBlockSize);
    noise.clear();
    maxBlock = noise.getNumSamples();
}

void LoFi::reset()
{
    for (int ch = 0; ch < 2; ++ch)
        accumulator[ch] = lastOutput[ch] = held[ch] = 0.0f;
}

void LoFi::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                             const bool laneActive[5], int numSamples)
{
    const float bitKnob = readKnobWithLane (params, lanes, laneActive, Knob::bitDepth, numSamples, 0.0f, 1.0f);
    bits.setTargetValue (2.0f + 14.0f * bitKnob * bitKnob);

    float rate;
    const float rateKnob = params.knobValue (Knob::sampleRate);

    if (laneActive != nullptr && laneActive[Knob::sampleRate])
    {
        // With modulation the rate moves on a logarithmic scale and the hold stays on.
        const float v = readKnobWithLane (rateKnob, lanes, laneActive, Knob::sampleRate, numSamples, 0.0f, 1.0f);
        rate = dsp::mapLogRangePrecise (v, rateMin, rateMax);
        rateReduction = true;
    }
    else
    {
        rate = rateMin + (rateMax - rateMin) * rateKnob * rateKnob;
        rateReduction = rateKnob < 1.0f;
    }

    hold.setTargetValue ((float) spec.sampleRate / rate);

    filters.update (readKnobWithLane (params, lanes, laneActive, Knob::highpass, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, Knob::lowpass, numSamples, 0.0f, 1.0f),
                    coefficientsPending);
    coefficientsPending = false;

    noiseShaped = params.buttonValue (Toggle::noiseShaped) > 0.0f;
}

float LoFi::holdStep (float y, float& heldSample, int reload) noexcept
{
    if (! rateReduction)
        return y;

    if (--holdCounter <= 0)
    {
        heldSample = y;
        holdCounter = reload;
    }

    return heldSample;
}

void LoFi::fillNoise (int numSamples) noexcept
{
    numSamples = juce::jmin (numSamples, noise.getNumSamples());
    if (numSamples <= 0)
        return;

    float* data = noise.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        data[i] = 2.0f * random.nextFloat() - 1.0f;

    juce::FloatVectorOperations::multiply (data, noiseAmplitude, numSamples);
}

void LoFi::quantizeShaped (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    // The noise buffer holds one prepared maximum block.
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples(), noise.getNumSamples());
    if (numSamples <= 0)
        return;

    const float q = stepsFor (bits.getNextValue());
    const int reload = (int) hold.getNextValue();
    const float invQ = 1.0f / q;

    fillNoise (numSamples);
    const float* shapingNoise = noise.getReadPointer (0);
    const int channels = juce::jmin (2, (int) block.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = block.getChannelPointer ((size_t) ch);
        float a = accumulator[ch], e = lastOutput[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            // First-order error feedback: the accumulator carries the quantization error on.
            const float o = data[i] - e + a;
            a = o;
            const float r = dsp::roundHalfAway (std::abs (o) * q + shapingNoise[i]);
            const float y = r * invQ * signOf (o);
            e = y;
            data[i] = holdStep (y, held[ch], reload);
        }

        dsp::flushStateToZero (a);
        dsp::flushStateToZero (e);
        accumulator[ch] = a;
        lastOutput[ch] = e;
    }
}

namespace
{
    // The plain quantizer of one sample: silence below kPlainSilenceBelow, then q steps per unit
    // rounded half away from zero.
    inline float quantizePlainSample (float x, float q, float invQ) noexcept
    {
        if (x > -kPlainSilenceBelow && x < kPlainSilenceBelow)
            x = 0.0f;

        return dsp::roundHalfAway (std::abs (x) * q) * invQ * signOf (x);
    }

}

namespace
{
    // quantizePlainSample on groups of W samples from i on; a group with a lane too large for the
    // lanes' rounding (or not a number) goes one by one. Returns where the whole groups end.
    template<int W>
    int quantizePlainLanes (float* data, int i, int numSamples, float q, float invQ) noexcept
    {
        using namespace dsp::lanes;
        using L = Lanes<W>;
        const L qW = L::splat (q), invQW = L::splat (invQ), zero = L::zero(), one = L::splat (1.0f);

        for (; i + W <= numSamples; i += W)
        {
            L x = L::load (data + i);
            const L quiet = greaterThan (x, L::splat (-kPlainSilenceBelow)) & lessThan (x, L::splat (kPlainSilenceBelow));
            x = andNot (quiet, x);

            const L scaled = absolute (x) * qW;
            if (! allRoundable (scaled))
            {
                for (int j = i; j < i + W; ++j)
                    data[j] = quantizePlainSample (data[j], q, invQ);
                continue;
            }

            const L sign = (greaterThan (x, zero) & one) - (lessThan (x, zero) & one);
            (roundHalfAway (scaled) * invQW * sign).store (data + i);
        }

        return i;
    }

    // quantizePlainSample over a channel, eight samples at a time on processors with AVX (where
    // allowed), else four.
    void quantizePlainChannel (float* data, int numSamples, float q, float invQ, bool wideLanes) noexcept
    {
        int i = dsp::lanes::runWidest (
            wideLanes, [] (auto width, float* d, int n, float qq, float inverse) {
                if constexpr (decltype (width)::value == 8)
                    return quantizePlainLanes<8> (d, 0, n, qq, inverse);
                else
                    return 0;
            },
            data, numSamples, q, invQ);

        i = quantizePlainLanes<4> (data, i, numSamples, q, invQ);

        for (; i < numSamples; ++i)
            data[i] = quantizePlainSample (data[i], q, invQ);
    }
}

void LoFi::quantizePlain (const juce::dsp::AudioBlock<float>& block, int numSamples, bool wideLanes) noexcept
{
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

    const float q = stepsFor (bits.getNextValue());
    const int reload = (int) hold.getNextValue();
    const float invQ = 1.0f / q;
    const int channels = juce::jmin (2, (int) block.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = block.getChannelPointer ((size_t) ch);

        if (referencePath)
        {
            for (int i = 0; i < numSamples; ++i)
                data[i] = holdStep (quantizePlainSample (data[i], q, invQ), held[ch], reload);
            continue;
        }

        if (! rateReduction)
        {
            quantizePlainChannel (data, numSamples, q, invQ, wideLanes);
            continue;
        }

        holdPlain (data, numSamples, q, invQ, reload, held[ch], wideLanes);
    }
}

void LoFi::holdPlain (float* data, int numSamples, float q, float invQ, int reload, float& heldSample, bool wideLanes) noexcept
{
    // holdStep sample by sample, with the shared counter in a local. The plain quantizer holds no
    // state, so only the samples where the counter runs out need it: from the first of them on
    // that is every `step` samples, which are gathered, quantized together and spread over their
    // stretches.
    const int step = juce::jmax (reload, 1);
    int counter = holdCounter;
    int i = 0;

    while (i < numSamples)
    {
        if (counter > 1)
        {
            // The counter stays above 0 for counter - 1 samples.
            const int run = juce::jmin (counter - 1, numSamples - i);
            std::fill (data + i, data + i + run, heldSample);
            counter -= run;
            i += run;
            continue;
        }

        if (step == 1)
        {
            // A hold of one sample keeps every sample: the samples quantized in place.
            quantizePlainChannel (data + i, numSamples - i, q, invQ, wideLanes);
            heldSample = data[numSamples - 1];
            counter = reload;
            break;
        }

        const int points = juce::jmin (maxHoldPoints, 1 + (numSamples - 1 - i) / step);
        for (int k = 0; k < points; ++k)
            holdInputs[k] = data[i + k * step];
        quantizePlainChannel (holdInputs, points, q, invQ, wideLanes);

        // Stretches in whole stores of four where those stay within the samples gathered (a
        // store may run into the next stretches, which are written after it), the rest one by one.
        const int last = i + (points - 1) * step;
        const int end = juce::jmin (last + step, numSamples);
        const int width = (step + 3) & ~3;
        const int whole = end - i >= width ? juce::jmin (points, (end - width - i) / step + 1) : 0;
        int k = 0;
        if (width == 4)
        {
            // Holds of up to four samples: one store a stretch.
            for (float* stretch = data + i; k < whole; ++k, stretch += step)
                dsp::lanes::F4::splat (holdInputs[k]).store (stretch);
        }
        for (; k < whole; ++k)
        {
            const auto y4 = dsp::lanes::F4::splat (holdInputs[k]);
            float* stretch = data + i + k * step;
            for (int j = 0; j < width; j += 4)
                y4.store (stretch + j);
        }
        for (; k < points; ++k)
        {
            const int from = i + k * step;
            std::fill (data + from, data + juce::jmin (from + step, end), holdInputs[k]);
        }

        heldSample = holdInputs[points - 1];
        counter = reload - (end - last - 1);
        i = end;
    }

    holdCounter = counter;
}

void LoFi::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                           const bool[5], int numSamples)
{
    if (noiseShaped)
        quantizeShaped (block, numSamples);
    else
        quantizePlain (block, numSamples);

    filters.process (block, numSamples);
}

void LoFi::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    juce::ignoreUnused (toggleValues); // the quantizer mode follows the block's params

    const float bitKnob = knobValues[Knob::bitDepth];
    bits.setCurrentAndTargetValue (2.0f + 14.0f * bitKnob * bitKnob);

    const float rateKnob = knobValues[Knob::sampleRate];
    if (rateMin > 0.0f)
    {
        const float rate = rateMin + (rateMax - rateMin) * rateKnob * rateKnob;
        hold.setCurrentAndTargetValue ((float) spec.sampleRate / rate);
    }
    rateReduction = rateKnob < 1.0f;

    filters.setPositionsNow (knobValues[Knob::highpass], knobValues[Knob::lowpass]);
}

} // namespace mbfx::nodes::nonlinear
