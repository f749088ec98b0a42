#pragma once

#include "fxnodes/modulation/LfoNodeBase.h"
#include "dsp/FilterPair.h"

namespace mbfx::nodes::modulation
{

// Effect type 13, "Tremolo/Pan": multiplies each channel by a periodic gain curve between 0 and
// 1 (a smooth cosine sum, or a squared triangle with 10 % extra gain), the right channel's
// curve shifted by up to half a cycle (Width 0: tremolo, 1: auto-pan). The rate is free (0.01
// to 20 Hz) or tempo-synced; synced, the curve follows the host's musical position while the
// host plays. A high-pass (HP) and a low-pass (LP) shape the output.
class TremoloPan : public LfoNodeBase
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob { enum : int { rate, width, highpass, lowpass }; };
    struct Toggle { enum : int { sync, shape }; };

    TremoloPan();
    ~TremoloPan() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    enum Shape { sinShape = 0, triShape = 1 };

private:
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    float rateFromPosition (float x) const noexcept;
    void alignWithHost() noexcept;

    juce::SmoothedValue<float> rateSmoother { 0.5f };        // rate in Hz, per block
    juce::SmoothedValue<float> widthSmoother { 0.0f };       // knob2 position, per block

    // The output's band limits: HP (knob3) and LP (knob4) positions, per block.
    dsp::FilterPair filters;

    bool syncToTempo = false;
    int shapeIndex = sinShape;
    bool rateLaneActive = false;

    juce::dsp::LookupTableTransform<float> curveTables[2];
};

} // namespace mbfx::nodes::modulation
