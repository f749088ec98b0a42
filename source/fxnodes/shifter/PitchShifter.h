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
    // The controls by name, in the order of knob1..knob4 and button1..button4.
    struct Knob
    {
        enum : int
        {
            leftShift,
            rightShift,
            gain
        };
    };
    struct Toggle
    {
        enum : int
        {
            leftDetune,
            rightDetune
        };
    };

    PitchShifter();
    ~PitchShifter() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // One channel's delay line, read by both taps through first-order allpass interpolation.
    // The ring is stored twice, one copy right after the other, so that a read up to
    // ringLength places behind any place of the second copy needs no wrap. A block is written
    // into the ring in stretches of at most maxStretch samples before the stretch is read: the
    // longest read (longestRead places behind the newest sample) then still finds every
    // sample it needs, as no write of the stretch comes back round to it.
    struct ChannelLine
    {
        static constexpr int ringLength = 6144;
        static constexpr int longestRead = 5013;
        static constexpr int maxStretch = 1024;
        static_assert (maxStretch <= ringLength - longestRead, "a stretch must not overwrite what it reads");

        juce::AudioBuffer<float> buffer; // 2 x ringLength samples
        int writePos = 0;                // the ring place the next sample goes to
        float y1 = 0.0f, y2 = 0.0f;      // the taps' interpolator states

        // The sample written k samples before the latest one (k = 0 is the latest, k < ringLength).
        float sampleBeforeLatest (int k) const noexcept;
    };

    static constexpr int window = 5000;
    static constexpr int halfWindow = 2500;
    static constexpr float windowCentre = 2512.0f; // half window + 12
    static constexpr float lowestPosition = 12.0f;
    static constexpr float highestPosition = 5012.0f;
    static constexpr float crossfadeRate = 0.693147f; // ln 2
    static constexpr float detuneScale = 0.011f;
    static constexpr float knobLow = 0.0001f, knobHigh = 0.9999f;
    static constexpr float speedRampSeconds = 0.007f;
    static constexpr float gainRampSeconds = 0.0006f;
    static constexpr float inputFactor = 0.25f, outputFactor = 4.0f;

    float getPosition1 (int channel) const noexcept { return position1[channel]; }
    float getPosition2 (int channel) const noexcept { return position2[channel]; }
    float getCrossfade (int channel) const noexcept { return crossfade[channel]; }

private:
    ChannelLine lines[2];
    float position1[2] = { windowCentre, lowestPosition };
    float position2[2] = { windowCentre, windowCentre };
    float crossfade[2] = { 0.0f, 0.0f };
    juce::SmoothedValue<float> speed[2] { juce::SmoothedValue<float> (0.0f), juce::SmoothedValue<float> (0.0f) };
    juce::SmoothedValue<float> outputGain { 1.0f };

    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;
    void processChannel (int channel, float* samples, int numSamples) noexcept;
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void setChannelSpeed (int channel, float v, bool detune, bool laneActive);
    void reseedInterpolators (int channel) noexcept;
};

} // namespace mbfx::nodes::shifter
