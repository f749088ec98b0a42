#pragma once

#include <juce_dsp/juce_dsp.h>

namespace mbfx::engine
{

// Controls of the three-band equaliser (positions 0..1; gains map to -16..+16 dB).
struct ThreeBandEqualiserParams
{
    float lowFrequency = 0.0f;
    float lowGain = 0.0f;
    float midFrequency = 0.0f;
    float midGain = 0.0f;
    float highFrequency = 0.0f;
    float highGain = 0.0f;
    bool on = false;
    juce::StringArray ids;
};

// Low shelf, mid peak and high peak with per-block gliding controls and an on/off fade.
// Built with the main engine, which never prepares or runs it.
class ThreeBandEqualiser : public juce::dsp::ProcessorBase
{
public:
    explicit ThreeBandEqualiser (ThreeBandEqualiserParams* params);
    ~ThreeBandEqualiser() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void updateCoefficients();

    bool isBandBypassed() const { return lowBypass; }
    float getHighMaximumHz() const { return ranges[5]; }

    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    const Filter& getLowFilter() const { return lowFilter; }
    const Filter& getMidFilter() const { return midFilter; }
    const Filter& getHighFilter() const { return highFilter; }

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static constexpr float kControlRampSeconds = 0.0004f;
    static constexpr float kFadeSeconds = 0.05f;

    float bandFrequency (const Ramp& position, float minHz, float maxHz) const;
    static float bandGain (const Ramp& position);

    juce::dsp::ProcessSpec spec { 44100.0, 32, 2 };
    bool wasOn = false;
    // Controls that already sit at their targets start no glide: the first update after
    // construction or prepare computes the coefficients anyway.
    bool coefficientsPending = true;
    Filter highFilter, midFilter, lowFilter;
    bool lowBypass = false, midBypass = false, highBypass = false;
    Ramp lowGain, midGain, highGain;
    Ramp lowFrequency, midFrequency, highFrequency;
    Ramp output;
    float ranges[6] { 20.0f, 300.0f, 160.0f, 10000.0f, 8000.0f, 20000.0f };
    ThreeBandEqualiserParams* params;
};

} // namespace mbfx::engine
