#pragma once

#include "fxnodes/EffectNode.h"
#include "dsp/FilterPair.h"

namespace mbfx::nodes::nonlinear
{

// The clipper's fixed folding clip curve, in place on every channel of the block: with
// d = gain x sample, an arctangent-like rise blended into two rational sines that fold the
// curve over; the result is limited to -1..1. The curve is odd; it first crosses zero at
// d = 0.1167 and stays at -1 from d = 0.306 on. Eight samples at a time on processors with AVX
// (unless wideLanes is false), else four; every lane gives the one-by-one result to the bit.
void clipperCurve (const juce::dsp::AudioBlock<float>& block, float gain, int numSamples, bool wideLanes = true) noexcept;

// Clipper (effect type 18): clipperCurve after an input gain, then a high-pass, a low-pass and
// an output level of -12..0 dB. The input fades in over 0.3 s after every prepare.
class Clipper : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            gain,
            highpass,
            lowpass,
            level
        };
    };

    Clipper();
    ~Clipper() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Once per block: input gain, HP and LP positions, output level.
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;

    // For inspection.
    float getGainTarget() const noexcept { return gain.getTargetValue(); }
    float getLevelTarget() const noexcept { return level.getTargetValue(); }
    const dsp::FilterPair& getFilters() const noexcept { return filters; }

private:
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    dsp::FilterPair filters;

    juce::SmoothedValue<float> gain { 0.0f };  // linear input gain
    juce::SmoothedValue<float> level { 1.0f }; // linear output gain
    juce::SmoothedValue<float> fadeIn { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (Clipper)
};

} // namespace mbfx::nodes::nonlinear
