#pragma once

#include "fxnodes/modulation/LfoNodeBase.h"
#include "dsp/FilterPair.h"
#include "dsp/OnePoleTpt.h"

namespace mbfx::nodes::modulation
{

// Effect type 10, "Chorus": one modulated delay per channel sweeping between 7 ms and at most
// 18.25 ms, driven by a slow phase clock through a squared-triangle curve. The input is
// band-limited by a high-pass (HP) and a low-pass (LP) first, and a little of each channel's
// delayed signal is fed, inverted and high-passed at 23 Hz, into the other channel's line.
// Width moves the right channel's sweep 0.45 of a cycle away from the left one (0.05 when off).
// Outputs the wet signal only.
class Chorus : public LfoNodeBase
{
public:
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            rate,
            depth,
            highpass,
            lowpass
        };
    };
    struct Toggle
    {
        enum : int
        {
            width = 1
        };
    };

    Chorus();
    ~Chorus() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Delay line: a ring of 8191 samples per channel.
    static constexpr int ringLength = 8191;

    // Taps move every 32 samples.
    static constexpr int tapInterval = 32;

private:
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;

    void clearLoopAfterBadSample() noexcept;

    juce::SmoothedValue<float> rateSmoother { 0.5f };  // knob1 position, per block
    juce::SmoothedValue<float> depthSmoother { 0.5f }; // mapped depth 0.15..0.75, per sample
    juce::SmoothedValue<float> widthSmoother { 0.0f }; // per block

    // The input band limits: HP (knob3) and LP (knob4) positions, per block.
    dsp::FilterPair filters;

    juce::dsp::LookupTableTransform<float> curveTable;

    // The rate reaches the clock on the first block even though the first parameter update
    // has already cleared the coefficients-pending flag.
    bool rateApplyPending = true;

    juce::AudioBuffer<float> line; // one ring per channel
    int writePosition = 0;

    // Delay in samples at full modulation and the shortest delay.
    float sweepSamples = 0.0f;
    float offsetSamples = 0.0f;

    // The taps, refreshed every tapInterval samples.
    int tapCountdown = 0;
    int tapWhole[2] = { 1, 1 };
    float tapFraction[2] = { 0.0f, 0.0f };

    // The 23 Hz high-pass of the cross-feedback path.
    dsp::OnePoleTpt crossFeedbackHighpass;
};

} // namespace mbfx::nodes::modulation
