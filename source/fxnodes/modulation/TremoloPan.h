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
    struct Knob
    {
        enum : int
        {
            rate,
            width,
            highpass,
            lowpass
        };
    };
    struct Toggle
    {
        enum : int
        {
            sync,
            shape
        };
    };

    TremoloPan();
    ~TremoloPan() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    enum Shape
    {
        sinShape = 0,
        triShape = 1
    };

private:
    // The node's tuning, in class scope so that its room compiles as one unit.
    static constexpr float kInputFactor = 0.25f;
    static constexpr float kOutputFactor = 4.18f;
    static constexpr float kTriGain = 1.1f;

    static constexpr float kRateRampSeconds = 0.001f;
    static constexpr float kWidthRampSeconds = 0.0006f;

    static constexpr float kRateMinHz = 0.01f, kRateMaxHz = 20.0f;
    static constexpr float kHpMinHz = 25.0f, kHpMaxHz = 1000.0f;
    static constexpr float kLpMinHz = 100.0f, kLpTopHz = 18000.0f;

    // Host alignment: a phase error below the snap distance is taken over at once, a larger
    // one is reduced by the glide fraction per block. While lane 1 moves the rate, only a much
    // smaller error is snapped and nothing glides.
    static constexpr double kSnapDistance = 0.01;
    static constexpr double kSnapDistanceWithRateLane = 0.001;
    static constexpr double kGlideFraction = 0.03;

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    float rateFromPosition (float x) const noexcept;
    void alignWithHost() noexcept;

    juce::SmoothedValue<float> rateSmoother { 0.5f };  // rate in Hz, per block
    juce::SmoothedValue<float> widthSmoother { 0.0f }; // knob2 position, per block

    // The output's band limits: HP (knob3) and LP (knob4) positions, per block.
    dsp::FilterPair filters;

    bool syncToTempo = false;
    int shapeIndex = sinShape;
    bool rateLaneActive = false;

    juce::dsp::LookupTableTransform<float> curveTables[2];
};

} // namespace mbfx::nodes::modulation
