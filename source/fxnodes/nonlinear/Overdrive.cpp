/*
 * Runs the overdrive node: prepare sets up the filter pair, the drive and level smoothers and the
 * fade-in. Once per block, updateParameters sets targets for drive, the two filter positions and
 * level, from the knobs or from the lanes. processSamples then takes one drive value, shapes each
 * channel in place through a wrapped fast sine times a compensation factor, and filters the block.
 * shapeChannel works in groups of eight lanes when runWidest picks that width, then four, then one
 * sample at a time. setParametersNow jumps the smoothers and filters to their values without
 * ramps.
 */
#include "fxnodes/nonlinear/Overdrive.h"

#include "dsp/Decibels.h"
#include "dsp/FastRounding.h"
#include "dsp/lanes/Lanes.h"

namespace mbfx::nodes::nonlinear
{

namespace
{
    using FastMath = juce::dsp::FastMathApproximations;
}

Overdrive::Overdrive()
{
    // The frame reads this node's own fade-in and level smoothers through these pointers, so they
    // point into this object.
    frame.fadeIn = &fadeIn;
    frame.outputGain = &level;
}

Overdrive::~Overdrive() = default;

// Out of line: inlined into the lane loops, its registers would push their constants out of
// registers (7 % of the overdrive's instructions per block).
__attribute__ ((noinline)) float Overdrive::wrappedFastSin (float x) noexcept
{
    // Only arguments outside -pi..pi are wrapped, by subtracting 2 pi times the rounded turn
    // count: x = 7 gives 1.114 turns, rounded to 1, leaving about 0.717.
    if (x > limit || x < -limit)
        x -= juce::MathConstants<float>::twoPi * dsp::roundHalfAway (x * (1.0f / juce::MathConstants<float>::twoPi));

    return FastMath::sin (x);
}

namespace
{
    // Groups of W samples from i on, wrapping only the lanes beyond +-pi as wrappedFastSin does;
    // a group with a lane too large for the lane rounding (or not a number) goes one by one.
    // Returns where the whole groups end.
    template<int W>
    int shapeLanes (float* data, int i, int numSamples, float k, float compensation) noexcept
    {
        using namespace dsp::lanes;
        using L = Lanes<W>;
        constexpr float twoPi = juce::MathConstants<float>::twoPi;

        const L kW = L::splat (k), compensationW = L::splat (compensation);
        const L upper = L::splat (Overdrive::limit), lower = L::splat (-Overdrive::limit);

        for (; i + W <= numSamples; i += W)
        {
            const L x = L::load (data + i) * L::splat (0.5f) * kW;
            const L turns = x * L::splat (1.0f / twoPi);

            // Lane rounding holds only below 2^22 in magnitude and fails for NaN, so such a group
            // goes through the scalar shaper, which keeps its results identical.
            if (! allRoundable (turns))
            {
                for (int j = i; j < i + W; ++j)
                    data[j] = Overdrive::wrappedFastSin (data[j] * 0.5f * k) * compensation;
                continue;
            }

            // Lanes inside -pi..pi keep x unwrapped, matching the scalar path's choice lane by
            // lane.
            const L outside = greaterThan (x, upper) | lessThan (x, lower);
            const L wrapped = x - L::splat (twoPi) * roundHalfAway (turns);
            (fastSin (select (outside, wrapped, x)) * compensationW).store (data + i);
        }

        // The first sample not covered by a whole group; the caller continues from here.
        return i;
    }
}

void Overdrive::shapeChannel (float* data, int numSamples, float k, float compensation, bool wideLanes) noexcept
{
    // The lambda shapes eight-sample groups only for width 8 and otherwise returns 0. With 21
    // samples at width 8, that gives 16 in groups of eight, 4 in one group of four, then 1 scalar.
    int i = dsp::lanes::runWidest (
        wideLanes, [] (auto width, float* d, int n, float kk, float c) {
            if constexpr (decltype (width)::value == 8)
                return shapeLanes<8> (d, 0, n, kk, c);
            else
                return 0;
        },
        data, numSamples, k, compensation);

    i = shapeLanes<4> (data, i, numSamples, k, compensation);

    for (; i < numSamples; ++i)
        data[i] = wrappedFastSin (data[i] * 0.5f * k) * compensation;
}

void Overdrive::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double fs = spec.sampleRate;

    maxBlock = anyBlockLength;
    filters.prepare (spec, dsp::FilterPair::Ranges::heldToNyquist (fs, kHighpassBottomHz, kHighpassTopHz, kLowpassBottomHz, kLowpassTopHz));
    filters.restAtTargets();
    drive.reset (fs, kDriveRampSeconds);
    level.reset (fs, kLevelRampSeconds);

    // The input fades in again after every prepare.
    restartFadeIn (fadeIn, fs);
}

void Overdrive::reset()
{
}

void Overdrive::updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                                  const bool laneActive[5], int numSamples)
{
    const float driveKnob = params.knobValue (Knob::drive);

    // A null laneActive counts as no active lanes. With the drive lane, v = 0.5 gives 1 + 29 x
    // 0.406, about 12.8. From the knob alone, 0.5 gives 10^0.725, about 5.31.
    if (laneActive != nullptr && laneActive[Knob::drive])
    {
        const float v = readKnobWithLane (driveKnob, lanes, laneActive, Knob::drive, numSamples, 0.0f, 1.0f);
        drive.setTargetValue (1.0f + kMaxLaneDrive * std::pow (v, 1.3f));
    }
    else
    {
        drive.setTargetValue (std::pow (10.0f, kMaxDriveDb * driveKnob / 20.0f));
    }

    filters.update (readKnobWithLane (params, lanes, laneActive, Knob::highpass, numSamples, 0.0f, 1.0f),
                    readKnobWithLane (params, lanes, laneActive, Knob::lowpass, numSamples, 0.0f, 1.0f),
                    coefficientsPending);
    // Only the first update after the flag is set passes true.
    coefficientsPending = false;

    const float v = readKnobWithLane (params, lanes, laneActive, Knob::level, numSamples, 0.0f, 1.0f);
    // 0..1 maps to -24..0 dB, so 0.5 gives -12 dB, about 0.251.
    level.setTargetValue (dsp::gainFromDecibels (24.0f * v - 24.0f));
}

void Overdrive::processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                                const bool[5], int numSamples)
{
    const float k = drive.getNextValue() * driveScale;
    // Drive 1 gives k = 0.314 and f of about 0.309, so compensation is about 6.47. Above pi/2, f
    // stays near 1.
    const float f = FastMath::sin (juce::jlimit (kMinShaperArgument, limit * 0.5f, k));

    // Scale, shaper and level compensation (small signals come out at k / sin (clamp (k, 0.01,
    // pi / 2))) in one pass: per sample the operations of the three passes, in their order.
    const float compensation = (float) (2.0 / (double) f);
    const int n = (int) block.getNumSamples();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* data = block.getChannelPointer (ch);
        // The scalar loop exists for tests comparing against the lane paths.
        if (referencePath)
            for (int i = 0; i < n; ++i)
                data[i] = wrappedFastSin (data[i] * 0.5f * k) * compensation;
        else
            shapeChannel (data, n, k, compensation);
    }

    filters.process (block, numSamples);
}

void Overdrive::setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues)
{
    // This node has no toggles.
    juce::ignoreUnused (toggleValues);

    // No lanes are given here, so the knob's decibel curve always applies.
    drive.setCurrentAndTargetValue (std::pow (10.0f, kMaxDriveDb * knobValues[Knob::drive] / 20.0f));
    filters.setPositionsNow (knobValues[Knob::highpass], knobValues[Knob::lowpass]);
    level.setCurrentAndTargetValue (dsp::gainFromDecibels (24.0f * knobValues[Knob::level] - 24.0f));
}

} // namespace mbfx::nodes::nonlinear
