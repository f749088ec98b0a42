#pragma once

#include "fxnodes/EffectNode.h"

namespace mbfx::nodes::shifter
{

// Effect type 15: single-sideband frequency shifter by the phasing method. Two allpass chains
// give a pair of signals about 90 degrees apart, multiplied by the cosine and sine of an
// oscillator at the shift frequency. Knobs: F-Shift (-999..+999 Hz), NSB (amount of the
// opposite sideband), Gain.
class FrequencyShifter : public EffectNode
{
public:
    // The controls by name, in the order of knob1..knob4.
    struct Knob
    {
        enum : int
        {
            shift,
            sideband,
            gain
        };
    };

    FrequencyShifter();
    ~FrequencyShifter() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setParametersNow (std::array<float, 5> knobValues, std::array<float, 4> toggleValues) override;

    // Second-order allpass (a2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2), transposed direct
    // form II, one state pair per channel.
    struct AllpassSection
    {
        float a1 = 0.0f, a2 = 0.0f;
        float z1[2] = { 0.0f, 0.0f }, z2[2] = { 0.0f, 0.0f };

        void clear() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = 0.0f; }
        void process (float* data, int channel, int numSamples) noexcept;

        // One sample of process() on the channel's states.
        float step (float x, int channel) noexcept
        {
            const float y = a2 * x + z1[channel];
            z1[channel] = a1 * x - a1 * y + z2[channel];
            z2[channel] = x - a2 * y;
            return y;
        }
    };

    // F-Shift knob 0..1 to the signed shift in Hz: 0 at 0.5, about +-999 at the ends.
    static float shiftForKnob (float v) noexcept;

    static constexpr float knobLow = 0.0001f, knobHigh = 0.999999f;
    static constexpr float maxShiftHz = 1000.0f;
    static constexpr float sidebandGain = 0.7f;
    static constexpr float shiftRampSeconds = 0.0001f;
    static constexpr float sidebandRampSeconds = 0.0009f;
    static constexpr float gainRampSeconds = 0.001f;
    static constexpr float magnitudeRampSeconds = 0.01f;
    static constexpr float inputFactor = 0.25f, outputFactor = 4.0f;

    float getShiftHz() const noexcept { return shiftHz; }
    float getPhase() const noexcept { return phase; }

private:
    juce::SmoothedValue<float> shift { 0.5f };
    juce::SmoothedValue<float> oppositeSideband { 0.0f };
    juce::SmoothedValue<float> outputGain { 1.0f };
    float shiftHz = 0.0f;
    bool negative = false;
    juce::SmoothedValue<float> magnitude { 0.0f };
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float sampleRate = 44100.0f;
    float invRate = 1.0f / 44100.0f;

    AllpassSection chainA[2], chainB[2];
    juce::dsp::LookupTableTransform<float> cosineTable, sineTable;

    // The oscillator's phases, then its cosine (channel 0) and sine (channel 1), per sample.
    juce::AudioBuffer<float> oscillator;

    juce::HeapBlock<char> productStorage;
    juce::dsp::AudioBlock<float> blockA, blockB;

    void setControls (float shiftKnob, float sidebandKnob, float gainKnob);

    // The oscillator's next phase (one magnitude step while it ramps).
    float nextPhase() noexcept;

    // processSamples' block after the shift update, one sample at a time through every stage:
    // the reference its stage-by-stage passes are held to (referencePath).
    void processReference (const juce::dsp::AudioBlock<float>& block, int channels, int numSamples) noexcept;

    // The allpass states flushed at the end of a block.
    void flushStates() noexcept;
    void updateParameters (const juce::dsp::AudioBlock<float>& lanes, const FxNodeParams& params,
                           const bool laneActive[5], int numSamples) override;
    void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& lanes,
                         const bool laneActive[5], int numSamples) override;
};

} // namespace mbfx::nodes::shifter
