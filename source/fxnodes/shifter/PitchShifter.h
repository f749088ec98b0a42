#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::shifter
{

// Effect type 14: delay-line pitch shifter per channel. Two taps half a window apart travel
// through a 5000-sample window; a crossfade that follows the first tap's distance from the
// window centre hides the jumps at the window edges. Knobs: L-Shift, R-Shift, Gain; buttons 1
// and 2 switch the left and right channel to fine (Detune) range.
class PitchShifter : public EffectNode
{
public:
    PitchShifter();
    ~PitchShifter() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // One read tap: a ring of 5024 positions with first-order allpass interpolation.
    struct TapLine
    {
        static constexpr int bufferSamples = 5025;
        static constexpr int ringPositions = 5024;
        static constexpr int initialWritePos = 5023;

        juce::AudioBuffer<float> buffer;
        int writePos = initialWritePos;
        float y = 0.0f;

        // The sample written k samples before the latest one (k = 0 is the latest).
        float sampleBeforeLatest (int k) const noexcept;
    };

    static float readFractionalDelay (TapLine& line, float x, float position) noexcept;

    static constexpr int window = 5000;
    static constexpr int halfWindow = 2500;
    static constexpr float windowCentre = 2512.0f;   // half window + 12
    static constexpr float lowestPosition = 12.0f;
    static constexpr float highestPosition = 5012.0f;
    static constexpr float crossfadeRate = 0.693147f; // ln 2
    static constexpr float detuneScale = 0.011f;
    static constexpr float knobLow = 0.0001f, knobHigh = 0.9999f;
    static constexpr float speedRampSeconds = 0.007f;
    static constexpr float gainRampSeconds = 0.0006f;
    static constexpr float inputFactor = 0.25f, outputFactor = 4.0f;

    float getPosition1 (int channel) const noexcept  { return position1[channel]; }
    float getPosition2 (int channel) const noexcept  { return position2[channel]; }
    float getCrossfade (int channel) const noexcept  { return crossfade[channel]; }

private:
    TapLine lines[2][2]; // [channel][tap]
    float position1[2] = { windowCentre, lowestPosition };
    float position2[2] = { windowCentre, windowCentre };
    float crossfade[2] = { 0.0f, 0.0f };
    juce::SmoothedValue<float> speed[2] { juce::SmoothedValue<float> (0.0f), juce::SmoothedValue<float> (0.0f) };
    juce::SmoothedValue<float> outputGain { 1.0f };

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;
    void setChannelSpeed (int channel, float v, bool detune, bool laneActive);
    void reseedInterpolators (int channel) noexcept;
};

} // namespace mbfx::nodes::shifter
